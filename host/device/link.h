#pragma once
// The field device as the reference host reaches it: a HART master on a transport, the device's
// long address, and the exchange of one command transaction, computed by the description at
// that moment, its request taken from the host's values and its reply stored back into them.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ddc/host/command.h"
#include "host/device/addressing.h"
#include "host/hart/frame.h"
#include "host/reference_host.h"
#include "host/transport/master.h"

namespace ddc::refhost {

// A failure of the host's dealings with the device, by what went wrong, so that a caller can tell
// a device that said no from one that did not answer and from a request the host did not send.
class DeviceError : public host::HostError {
 public:
  enum class Kind {
    kRefused,        // the device answered with a response code it declares an error
    kCommunication,  // no answer, the link lost, communication errors, a reply that cannot be read
    kNotSent,        // the request could not be built: a value the host does not hold, say
  };
  DeviceError(Kind kind, const std::string& what) : HostError(what), kind_(kind) {}
  Kind GetKind() const { return kind_; }

 private:
  Kind kind_;
};

// What one exchange came to.
struct Exchanged {
  enum class Result {
    kAnswered,   // a reply with a response code
    kCommError,  // a reply reporting communication errors in the request
    kNoAnswer,   // the device stayed silent, or the link failed (failure says how)
    kFailed,     // the request could not be built (nothing was sent) or the reply not read
  };
  Result result = Result::kNoAnswer;
  std::uint8_t response_code = 0;
  std::uint8_t device_status = 0;
  std::uint8_t comm_status = 0;  // the error bits of a communication error
  std::string failure;           // what could not be built or read, or how the link failed
  bool sent = false;             // the request went out
  std::shared_ptr<host::DDCommand> command;  // as computed for the exchange
  std::vector<std::string> stored;           // the variables the reply brought, now current in the host

  bool IsRead() const;
  // "command NAME (NUMBER)".
  std::string Command() const;
  // Answered with a success or a warning (see hart::CarriesData).
  bool Succeeded() const;
  // What the exchange came to, in English, for the user, warnings included; empty for a plain
  // success.
  std::string Problem() const;
  // The failure of an exchange that did not succeed, as the kind of error it makes, its text
  // starting with `about`.
  DeviceError Error(const std::string& about) const;
};

// The command's transaction of that number, else its first; HostError when it has none such.
const host::DDTransaction& TransactionOf(const host::DDCommand& command, std::optional<std::int32_t> number);

// The command's text for that response code, whole, as it declares it; nothing for a code it
// does not declare.
std::optional<std::string> ResponseText(const host::DDCommand& command, int code);

class DeviceLink {
 public:
  // Learns the identity and long address of the device chosen (see DeviceChoice) by the command
  // that finds it; DeviceError "no device answers at polling address 3: ..." when none answers it
  // successfully.
  DeviceLink(ReferenceHost& host, transport::Transport& link, DeviceChoice choice = {});

  const hart::Address& Address() const { return address_; }
  // How to find the device again: the choice it was found by, following the polling address or
  // tag it was found by when the device has taken a new one since.
  const DeviceChoice& Choice() const { return choice_; }
  // The name of the command of that number; HostError when the description declares none.
  const std::string& CommandName(std::int16_t number) const;

  // The command of that number, computed now with `layer` over the host's values, exchanged by
  // its transaction of that number, else its first. The request takes the layer's and the host's
  // values; a request item whose variable holds no value in either is not sent as zeros or blanks:
  // the exchange fails unsent. The reply's values become current in the host. Its data count only
  // when the command declares the response code a success or a warning; otherwise only the status
  // is kept. A link that fails (no connection, no answer from the gateway, a port gone) is no
  // answer. HostError for a transaction the command lacks.
  Exchanged Exchange(std::int16_t command, std::optional<std::int16_t> transaction, const ValueLayer& layer);

 private:
  void Identify();
  void Transact(const host::DDTransaction& transaction, const ValueLayer& layer, Exchanged& out);
  void Follow(const Exchanged& exchanged);

  ReferenceHost& host_;
  transport::Master master_;
  hart::Address address_ = hart::Address::Short(0);
  DeviceChoice choice_;
  std::map<std::int16_t, std::string> commands_;  // by number
};

}  // namespace ddc::refhost
