#pragma once
// A UDP relay on 127.0.0.1 between one client and a server, for tests: what the client sends goes
// on to the server from the relay's own port, the server's answers go back to the client, and a
// test can have it drop datagrams. Before it starts relaying, a test can talk to the server
// from the relay's port itself, so that a client started later continues what the test began.

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include "socket_peer.h"

namespace socket_peer {

class Relay {
 public:
  // Whether to drop a datagram: its direction, and how many went that way before it.
  using Drop = std::function<bool(bool to_server, int before)>;

  explicit Relay(std::uint16_t server_port, Drop drop = {}) : server_(Loopback(server_port)), drop_(std::move(drop)) {}
  ~Relay() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::uint16_t Port() const { return socket_.Port(); }

  void SendToServer(const Bytes& datagram) {
    sendto(socket_.Fd(), datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&server_), sizeof server_);
  }
  std::optional<Bytes> ReceiveFromServer(std::chrono::milliseconds timeout = 1000ms) {
    if (!Readable(socket_.Fd(), timeout)) return std::nullopt;
    std::uint8_t datagram[2048];
    const auto got = recv(socket_.Fd(), datagram, sizeof datagram, 0);
    return Bytes(datagram, datagram + std::max<ssize_t>(got, 0));
  }

  void Start() {
    thread_ = std::thread([this] { Serve(); });
  }

 private:
  void Serve() {
    sockaddr_in client{};
    int counts[2] = {0, 0};
    while (!stop_) {
      if (!Readable(socket_.Fd(), 10ms)) continue;
      std::uint8_t datagram[65536];
      sockaddr_in from{};
      socklen_t size = sizeof from;
      const auto got = recvfrom(socket_.Fd(), datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&from), &size);
      if (got < 0) continue;
      const bool to_server = from.sin_port != server_.sin_port;
      if (to_server) client = from;
      const auto& to = to_server ? server_ : client;
      if (drop_ && drop_(to_server, counts[to_server]++)) continue;
      sendto(socket_.Fd(), datagram, static_cast<std::size_t>(got), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
  }

  Bound socket_{SOCK_DGRAM, false};
  sockaddr_in server_;
  Drop drop_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace socket_peer
