#pragma once
// The method services of one run on the reference host. A run holds the values it assigns over
// the host's until SaveValues makes them current there; the commands it sends are computed with
// those values, saved or not. What a reply brings is the device's and becomes current in the
// host at once; the post-read actions of what a read command brought follow, as after any read.
//
// A nested run (an abort method, or such a post-read action) is a run of its own, with default
// failure handling and its own values over the host's: what the run that started it assigned
// and did not save stays with that run, and an aborted run's unsaved values go with it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ddc/host/services.h"
#include "host/methods/exchange_handling.h"
#include "host/reference_host.h"

namespace ddc::refhost {

class RunServices final : public host::DDMethodServices {
 public:
  // A run that heeds the host's abort request is aborted by it (see ReferenceHost::RequestAbort).
  RunServices(ReferenceHost& host, std::string method, bool heeds_abort_request = false)
      : host_(host), method_(std::move(method)), heeds_abort_request_(heeds_abort_request) {}

  bool IsAborted() override;
  // Whether the run has been aborted, asking nothing.
  bool Aborted() const { return aborted_; }
  const host::DDItemIdList& AbortMethods() override { return abort_methods_; }
  // HostError for a name that is no method.
  bool AddAbortMethod(const std::string& name) override;
  void Abort() override { aborted_ = true; }

  void SetCommErrorHandling(std::uint8_t mask, std::int16_t action) override { handling_.CommErrors(mask, action); }
  void SetDeviceStatusHandling(std::uint8_t mask, std::int16_t action) override {
    handling_.DeviceStatus(mask, action);
  }
  void SetResponseCodeHandling(std::int16_t action) override { handling_.ResponseCodes(action); }
  void SetNoDeviceHandling(std::int16_t action) override { handling_.NoDevice(action); }
  void SetXmtrDeviceStatusHandling(std::uint8_t mask, std::int16_t action) override {
    handling_.XmtrDeviceStatus(mask, action);
  }
  void SetXmtrResponseCodeHandling(std::int16_t action) override { handling_.XmtrResponseCodes(action); }

  // Each returns the first status byte received (the response code, or the communication-error
  // byte), -1 when none came.
  std::int32_t SendCommandTrans(std::int16_t command, std::int16_t transaction) override;
  std::int32_t SendCommand(std::int16_t command) override;
  // Status bytes: 0 the response code, 1 the communication errors, 2 the device status; all 0
  // when nothing came.
  std::int32_t SendWithStatus(std::int16_t command, host::DDByteArray& status) override;
  // Shows the command's text for that code, whole; "response code N" for a code it does not declare.
  void DisplayResponseStatus(std::int16_t command, std::int16_t code) override;

  // HostError for an unknown name, or a value that is no whole number of that width.
  std::int16_t GetInt16(const std::string& name) override;
  std::int32_t GetInt32(const std::string& name) override;
  // HostError for an unknown name; true otherwise.
  bool AssignInt16(const std::string& name, std::int16_t value) override { return Assign(name, value); }
  bool AssignInt32(const std::string& name, std::int32_t value) override { return Assign(name, value); }
  bool CopyValue(const std::string& destination, const std::string& source) override {
    return Assign(destination, Current(source));
  }
  // Returns how many values it made current.
  std::int32_t SaveValues() override;

 private:
  // The run's value, else the host's, fetched when the host does not hold it.
  const host::DDValue& Current(const std::string& name);
  bool Assign(const std::string& name, host::DDValue value);
  template <class Int>
  Int Whole(const std::string& name);
  Exchanged Send(std::int16_t command, std::optional<std::int16_t> transaction);
  // Fetches what the request carries; the exchange that cannot be made when a value cannot be read.
  std::optional<Exchanged> Unfetched(std::int16_t command, std::optional<std::int16_t> transaction);
  void Record(const Exchanged& exchanged, std::optional<std::int16_t> transaction);

  ReferenceHost& host_;
  std::string method_;
  bool heeds_abort_request_;
  ValueLayer unsaved_;
  std::vector<std::string> unsaved_order_;
  ExchangeHandling handling_;
  host::DDItemIdList abort_methods_;
  bool aborted_ = false;
};

}  // namespace ddc::refhost
