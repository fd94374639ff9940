#pragma once
// Plain sockets on the loopback address for tests: a peer that sends whatever bytes a test
// writes to a HART-IP server, and a scripted UDP server that answers a client as a test says.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/transport/hartip.h"

namespace socket_peer {

using ddc::hart::Bytes;
using namespace std::chrono_literals;

inline sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(port);
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return at;
}

inline bool Readable(int fd, std::chrono::milliseconds timeout) {
  pollfd in{fd, POLLIN, 0};
  return poll(&in, 1, static_cast<int>(timeout.count())) > 0;
}

// A socket bound to 127.0.0.1 on a port of its own; `listening` for TCP.
class Bound {
 public:
  Bound(int type, bool listening) : fd_(socket(AF_INET, type, 0)) {
    auto at = Loopback(0);
    socklen_t size = sizeof at;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&at), size) != 0 || (listening && listen(fd_, 4) != 0) ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &size) != 0)
      throw std::runtime_error("cannot bind a test socket");
    port_ = ntohs(at.sin_port);
  }
  ~Bound() { close(fd_); }
  Bound(const Bound&) = delete;
  Bound& operator=(const Bound&) = delete;
  int Fd() const { return fd_; }
  std::uint16_t Port() const { return port_; }

 private:
  int fd_;
  std::uint16_t port_ = 0;
};

// A peer of a server on 127.0.0.1, connected at once or by Connect.
class Peer {
 public:
  // Not connected yet: its socket is there, for Connect.
  explicit Peer(int type) : fd_(socket(AF_INET, type, 0)), stream_(type == SOCK_STREAM) {
    if (fd_ < 0) throw std::runtime_error("cannot open a test socket");
  }
  Peer(int type, std::uint16_t port) : Peer(type) { Connect(port); }

  // From 127.0.0.1, or from another loopback address such as "127.0.0.2".
  void Connect(std::uint16_t port, const char* from = nullptr) {
    sockaddr_in source = Loopback(0);
    if (from && (inet_pton(AF_INET, from, &source.sin_addr) != 1 ||
                 bind(fd_, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0))
      throw std::runtime_error(std::string("cannot bind a test socket to ") + from);
    const auto at = Loopback(port);
    if (connect(fd_, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0)
      throw std::runtime_error("cannot connect a test socket");
  }
  ~Peer() { close(fd_); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  int Fd() const { return fd_; }

  void Send(const Bytes& bytes) { ASSERT_EQ(send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size())); }

  // One message, or nothing when none comes in time or the server closed the connection. A stream
  // is read no further than the message; a datagram is one message.
  std::optional<ddc::transport::hartip::Message> Receive(std::chrono::milliseconds timeout = 1000ms) {
    using ddc::transport::hartip::Parsed;
    Bytes bytes;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
      const auto parsed = ddc::transport::hartip::Parse(bytes);
      if (parsed.kind == Parsed::Kind::kMessage) return parsed.message;
      if (parsed.kind == Parsed::Kind::kUnframed || (!stream_ && !bytes.empty())) return std::nullopt;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left <= 0ms || !Readable(fd_, left)) return std::nullopt;
      std::uint8_t chunk[512];
      const std::size_t want = !stream_ ? sizeof chunk
                               : bytes.size() < 8 ? 8 - bytes.size()
                                                  : parsed.message.header.byte_count - bytes.size();
      const auto got = recv(fd_, chunk, want, 0);
      if (got <= 0) return std::nullopt;
      bytes.insert(bytes.end(), chunk, chunk + got);
    }
  }

  // The server closed the connection within `timeout`.
  bool ClosedWithin(std::chrono::milliseconds timeout) {
    std::uint8_t byte;
    while (Readable(fd_, timeout))
      if (recv(fd_, &byte, 1, 0) <= 0) return true;
    return false;
  }

 private:
  int fd_;
  bool stream_;
};

// A UDP server whose answers a test writes: each request gets the datagrams `answer` returns.
// It records the message id of every request.
class ScriptedServer {
 public:
  using Answer = std::function<std::vector<Bytes>(const ddc::transport::hartip::Message&)>;

  explicit ScriptedServer(Answer answer) : answer_(std::move(answer)), thread_([this] { Serve(); }) {}
  ~ScriptedServer() {
    stop_ = true;
    thread_.join();
  }
  std::uint16_t Port() const { return socket_.Port(); }
  std::vector<std::uint8_t> Ids() {
    std::lock_guard lock(mutex_);
    return ids_;
  }

 private:
  void Serve() {
    while (!stop_) {
      if (!Readable(socket_.Fd(), 10ms)) continue;
      std::uint8_t datagram[512];
      sockaddr_in from{};
      socklen_t size = sizeof from;
      const auto got = recvfrom(socket_.Fd(), datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&from), &size);
      const auto parsed = ddc::transport::hartip::Parse(Bytes(datagram, datagram + std::max<ssize_t>(got, 0)));
      if (parsed.kind != ddc::transport::hartip::Parsed::Kind::kMessage) continue;
      {
        std::lock_guard lock(mutex_);
        ids_.push_back(parsed.message.header.id);
      }
      for (const auto& reply : answer_(parsed.message))
        sendto(socket_.Fd(), reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), size);
    }
  }

  Bound socket_{SOCK_DGRAM, false};
  Answer answer_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::uint8_t> ids_;
  std::thread thread_;  // last: it starts once everything else is there
};

}  // namespace socket_peer
