#pragma once
// Serves a device over HART-IP, on TCP or UDP, to several masters at once. All sessions share one
// thread (the caller's, in Run), so the device sees one request at a time.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "host/transport/hartip.h"
#include "host/transport/transport.h"

namespace ddc::transport {

inline constexpr std::size_t kDefaultMaxSessions = 4;
// A TCP connection that initiates no session within this time is closed.
inline constexpr std::chrono::milliseconds kDefaultInitiateTimeout{10'000};

struct HartIpServerOptions {
  hartip::Endpoint listen{"127.0.0.1", hartip::kDefaultPort};  // port 0: any free one, see Port()
  hartip::Protocol protocol = hartip::Protocol::kTcp;
  std::size_t max_sessions = kDefaultMaxSessions;
  std::chrono::milliseconds initiate_timeout = kDefaultInitiateTimeout;
};

class HartIpServer final : public Server {
 public:
  // Listens at once; TransportError when it cannot.
  HartIpServer(FrameHandler& device, HartIpServerOptions options = {});
  ~HartIpServer() override;

  std::uint16_t Port() const;
  // Serves until Stop, then closes every session and the listening socket.
  void Run() override;
  void Stop() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ddc::transport
