#pragma once
// A HART modem on a serial port: the FSK loop at 1200 bit/s, 8 data bits, odd parity, 1 stop
// bit. Whoever sends keys RTS while sending (for modems that key their carrier on it); a master
// then waits for the reply and tries again when none comes. The device side serves a tty the
// same way, so a pseudo-terminal pair can put a real line between host and device.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "host/hart/bytes.h"
#include "host/transport/transport.h"

namespace ddc::transport {

// A device starts its reply within 28 character times (about 256 ms); the master waits longer.
inline constexpr std::chrono::milliseconds kDefaultSerialReplyTimeout{500};
// Once a frame has begun, its characters follow each other within this time, else it is lost.
inline constexpr std::chrono::milliseconds kDefaultCharacterGap{100};

struct SerialOptions {
  std::chrono::milliseconds reply_timeout = kDefaultSerialReplyTimeout;
  std::chrono::milliseconds character_gap = kDefaultCharacterGap;
  int tries = kDefaultTries;
};

class Tty;

class SerialModem final : public Transport {
 public:
  // Opens and sets up the port; TransportError when it cannot.
  explicit SerialModem(const std::string& path, SerialOptions options = {});
  ~SerialModem() override;

  // Sends the request with its preambles and answers the reply frame, or nothing when the device
  // stays silent through every try. A reply that cannot be read is tried again too; if the last
  // try brings one, it is a FrameError.
  std::optional<hart::Bytes> Exchange(hart::ByteView request) override;

 private:
  std::optional<hart::Bytes> Receive(hart::ByteView request);

  std::unique_ptr<Tty> tty_;
  SerialOptions options_;
};

class SerialServer final : public Server {
 public:
  // Opens and sets up the port; TransportError when it cannot.
  SerialServer(FrameHandler& device, const std::string& path, SerialOptions options = {});
  // Takes over an open terminal as it is set up, such as the master side of a pseudo-terminal.
  SerialServer(FrameHandler& device, int fd, SerialOptions options = {});
  ~SerialServer() override;

  // Answers each frame the device answers; noise and preambles between frames are passed over.
  void Run() override;
  // Safe in a signal handler as well.
  void Stop() override;

 private:
  FrameHandler& device_;
  std::unique_ptr<Tty> tty_;
  SerialOptions options_;
  int wake_[2] = {-1, -1};  // a pipe: Stop writes, Run wakes
};

}  // namespace ddc::transport
