#pragma once
// Direct PDUs of HART-IP version 2: several commands in one message, without token-passing frames.
// The body is device status, extended device status, then each command as number (2 bytes), byte
// count and data; in a response each command's data starts with its response code. Decoding is
// a pure function over bytes, so a server and a fuzzer feed it alike.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "host/hart/bytes.h"
#include "host/hart/frame.h"
#include "host/transport/transport.h"

namespace ddc::transport::hartip {

struct DirectCommand {
  std::uint16_t number = 0;
  hart::Bytes data;
  bool operator==(const DirectCommand&) const = default;
};

struct DirectPdu {
  std::uint8_t device_status = 0;
  std::uint8_t extended_status = 0;
  std::vector<DirectCommand> commands;
  bool operator==(const DirectPdu&) const = default;
};

// CodecError for more than kMaxDirectCommands commands or data over 255 bytes.
hart::Bytes EncodeDirectPdu(const DirectPdu& pdu);
// CodecError for a body without a command, one cut short, or more than kMaxDirectCommands.
DirectPdu DecodeDirectPdu(hart::ByteView body);

// Performs each command of a request on a device that takes token-passing frames: each goes to
// the device's long address, learnt once by command 0 at polling address 0. A command the
// caller forbids gets response code 16 (access restricted) and never reaches the device; one
// the device does not answer, or one with a number beyond one byte, the communication-error
// flag alone. The response's device status is the last reply's.
class DirectDevice {
 public:
  using Allowed = std::function<bool(std::uint16_t command)>;
  explicit DirectDevice(FrameHandler& device) : device_(device) {}
  DirectPdu Perform(const DirectPdu& request, const Allowed& allowed);

 private:
  std::optional<hart::Frame> Exchange(const hart::Frame& request);
  std::optional<hart::Address> LongAddress();

  FrameHandler& device_;
  std::optional<hart::Address> address_;
};

}  // namespace ddc::transport::hartip
