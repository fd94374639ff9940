#include "host/transport/hartip_server.h"

#include <algorithm>
#include <array>
#include <functional>
#include <list>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "host/transport/asio_link.h"
#include "host/transport/hartip_session.h"

namespace ddc::transport {

namespace {

using asio::ip::tcp;
using asio::ip::udp;
using hartip::Parsed;
using hartip::ServerSession;
using hartip::SessionSlots;

// How long the server waits to accept again after accepting failed (out of descriptors): at
// once, it would fail again, as often as it can.
constexpr std::chrono::milliseconds kAcceptBackOff{100};

void CheckRange(const char* name, std::size_t value, std::size_t lowest, std::size_t highest) {
  if (value < lowest || value > highest)
    throw std::invalid_argument(std::string(name) + " " + std::to_string(value) + " is not within " +
                                std::to_string(lowest) + " to " + std::to_string(highest));
}

void Check(const HartIpServerOptions& options) {
  CheckRange("max_sessions", options.max_sessions, 1, kMostSessions);
  CheckRange("max_uninitiated", options.max_uninitiated, 1, kMostUninitiated);
  if (options.max_per_address) CheckRange("max_per_address", *options.max_per_address, 1, SIZE_MAX);
  const auto& timers = options.inactivity_timers;
  if (timers.shortest <= std::chrono::milliseconds(0) || timers.longest < timers.shortest ||
      timers.longest.count() > UINT32_MAX)
    throw std::invalid_argument("inactivity_timers must lie within 1 to 4294967295 ms, the shortest first");
  if (options.answer_delay.count() < 0) throw std::invalid_argument("answer_delay must not be negative");
}

// One kind of listening socket and the sessions behind it.
class Listener {
 public:
  virtual ~Listener() = default;
  virtual void Shutdown() = 0;
  std::uint16_t Port() const { return port_; }

 protected:
  std::uint16_t port_ = 0;  // kept: it is still asked for once the socket is closed
};

asio::ip::address PeerOf(const tcp::socket& socket) {
  std::error_code error;
  return socket.remote_endpoint(error).address();
}

// A TCP connection: one request read whole (header, then exactly the byte count), answered, then
// the next. Its timer closes it when it has initiated no session in time, or when the master of
// its session goes quiet.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, FrameHandler& device, SessionSlots& slots, const HartIpServerOptions& options,
             std::function<void(Connection*)> closed)
      : socket_(std::move(socket)),
        peer_(PeerOf(socket_)),
        timer_(socket_.get_executor()),
        delay_(socket_.get_executor()),
        session_(std::in_place, device, slots, options.inactivity_timers),
        answer_delay_(options.answer_delay),
        initiate_timeout_(options.initiate_timeout),
        closed_(std::move(closed)) {}

  void Start() {
    Arm(initiate_timeout_);
    ReadHeader();
  }

  bool Initiated() const { return session_ && session_->Open(); }
  const asio::ip::address& Peer() const { return peer_; }

  void Close() {
    if (!session_) return;
    session_.reset();  // its slot is free from now on
    timer_.cancel();
    delay_.cancel();
    std::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    closed_(this);
  }

 private:
  void ReadHeader() {
    buffer_.resize(hartip::kHeaderBytes);
    asio::async_read(socket_, asio::buffer(buffer_), [self = shared_from_this()](std::error_code error, std::size_t) {
      if (error) return self->Close();
      self->ReadBody();
    });
  }

  void ReadBody() {
    const auto parsed = hartip::Parse(buffer_);
    if (parsed.kind == Parsed::Kind::kUnframed) return Answer(parsed);
    buffer_.resize(parsed.message.header.byte_count);
    auto body = asio::buffer(buffer_.data() + hartip::kHeaderBytes, buffer_.size() - hartip::kHeaderBytes);
    asio::async_read(socket_, body, [self = shared_from_this()](std::error_code error, std::size_t) {
      if (error) return self->Close();
      self->Answer(hartip::Parse(self->buffer_));
    });
  }

  void Answer(const Parsed& parsed) {
    if (!session_) return;
    auto answer = session_->Handle(parsed);
    // Only a session's traffic keeps a connection: the time to initiate one runs from the start.
    if (session_->Open()) Arm(session_->InactivityTimer());
    reply_ = std::move(answer.reply).value_or(hart::Bytes{});
    const bool pdu = parsed.kind == Parsed::Kind::kMessage && parsed.message.header.Is(hartip::MessageId::kPdu);
    if (!pdu || answer_delay_.count() == 0) return Send(answer.close);
    delay_.expires_after(answer_delay_);
    delay_.async_wait([self = shared_from_this(), close = answer.close](std::error_code error) {
      if (!error) self->Send(close);
    });
  }

  void Send(bool close) {
    asio::async_write(socket_, asio::buffer(reply_), [self = shared_from_this(), close](std::error_code error, std::size_t) {
      if (error || close) return self->Close();
      self->ReadHeader();
    });
  }

  void Arm(std::chrono::milliseconds after) {
    timer_.expires_after(after);
    timer_.async_wait([self = weak_from_this()](std::error_code error) {
      if (auto connection = self.lock(); connection && !error) connection->Close();
    });
  }

  tcp::socket socket_;
  asio::ip::address peer_;
  asio::steady_timer timer_;
  asio::steady_timer delay_;
  std::optional<ServerSession> session_;  // empty once closed
  std::chrono::milliseconds answer_delay_;
  std::chrono::milliseconds initiate_timeout_;
  std::function<void(Connection*)> closed_;
  hart::Bytes buffer_;
  hart::Bytes reply_;
};

// Connections are kept oldest first. Over a bound, the oldest that has not initiated a session
// is closed: the others may be masters waiting for their session to start.
class TcpListener final : public Listener {
 public:
  TcpListener(asio::io_context& io, FrameHandler& device, const HartIpServerOptions& options)
      : acceptor_(io), retry_(io), device_(device), slots_(options.max_sessions), options_(options) {
    const auto at = Resolve<tcp>(io, options.listen, "listen on");
    std::error_code error;
    acceptor_.open(at.protocol(), error);
    if (!error) acceptor_.set_option(tcp::acceptor::reuse_address(true), error);
    if (!error) acceptor_.bind(at, error);
    if (!error) acceptor_.listen(asio::socket_base::max_listen_connections, error);
    if (error) throw TransportError("cannot listen on " + options.listen.ToString() + ": " + error.message());
    port_ = acceptor_.local_endpoint().port();
    Accept();
  }

  void Shutdown() override {
    acceptor_.close();
    retry_.cancel();
    const auto open = connections_;  // closing removes them
    for (const auto& connection : open) connection->Close();
  }

 private:
  using Which = std::function<bool(const std::shared_ptr<Connection>&)>;

  void Accept() {
    acceptor_.async_accept([this](std::error_code error, tcp::socket socket) {
      if (error == asio::error::operation_aborted || !acceptor_.is_open()) return;
      if (error) return BackOff();
      Serve(std::move(socket));
      Accept();
    });
  }

  void BackOff() {
    retry_.expires_after(kAcceptBackOff);
    retry_.async_wait([this](std::error_code error) {
      if (!error) Accept();
    });
  }

  void Serve(tcp::socket socket) {
    auto connection = std::make_shared<Connection>(std::move(socket), device_, slots_, options_,
                                                   [this](Connection* closed) { Forget(closed); });
    connections_.push_back(connection);
    connection->Start();
    Bound(connection->Peer());
  }

  void Bound(const asio::ip::address& peer) {
    const Which uninitiated = [](const auto& c) { return !c->Initiated(); };
    if (Count(uninitiated) > options_.max_uninitiated) CloseOldest(uninitiated);
    if (!options_.max_per_address) return;
    const Which from_peer = [&](const auto& c) { return c->Peer() == peer; };
    if (Count(from_peer) > *options_.max_per_address)
      CloseOldest([&](const auto& c) { return from_peer(c) && uninitiated(c); });
  }

  std::size_t Count(const Which& which) const {
    return static_cast<std::size_t>(std::count_if(connections_.begin(), connections_.end(), which));
  }

  // There is one: the newest connection has not initiated yet.
  void CloseOldest(const Which& which) {
    const auto oldest = *std::find_if(connections_.begin(), connections_.end(), which);
    oldest->Close();
  }

  void Forget(Connection* closed) {
    std::erase_if(connections_, [closed](const auto& c) { return c.get() == closed; });
  }

  tcp::acceptor acceptor_;
  asio::steady_timer retry_;
  FrameHandler& device_;
  SessionSlots slots_;
  HartIpServerOptions options_;
  std::list<std::shared_ptr<Connection>> connections_;
};

// One socket; a session per master address, ended by its inactivity timer.
class UdpListener final : public Listener {
 public:
  UdpListener(asio::io_context& io, FrameHandler& device, const HartIpServerOptions& options)
      : io_(io), socket_(io), device_(device), slots_(options.max_sessions), timers_(options.inactivity_timers) {
    const auto at = Resolve<udp>(io, options.listen, "listen on");
    std::error_code error;
    socket_.open(at.protocol(), error);
    if (!error) socket_.bind(at, error);
    if (error) throw TransportError("cannot listen on " + options.listen.ToString() + ": " + error.message());
    port_ = socket_.local_endpoint().port();
    Receive();
  }

  void Shutdown() override {
    sessions_.clear();
    socket_.close();
  }

 private:
  struct Entry {
    Entry(asio::io_context& io, FrameHandler& device, SessionSlots& slots, hartip::TimerRange timers)
        : session(device, slots, timers), timer(io) {}
    ServerSession session;
    asio::steady_timer timer;
  };

  void Receive() {
    socket_.async_receive_from(asio::buffer(datagram_), from_, [this](std::error_code error, std::size_t size) {
      if (error == asio::error::operation_aborted) return;
      if (!error) Answer(size);
      Receive();
    });
  }

  // Only the first message of a datagram counts; bytes after it are never looked at. A datagram
  // too short for a header gets nothing: an answer would be larger than what it answers.
  void Answer(std::size_t size) {
    if (size < hartip::kHeaderBytes) return;
    auto& entry = EntryOf(from_);
    const auto answer = entry.session.Handle(hartip::Parse(hart::ByteView(datagram_.data(), size)));
    std::error_code ignored;
    if (answer.reply) socket_.send_to(asio::buffer(*answer.reply), from_, 0, ignored);
    if (answer.close || !entry.session.Open()) return void(sessions_.erase(from_));
    entry.timer.expires_after(entry.session.InactivityTimer());
    entry.timer.async_wait([this, master = from_](std::error_code error) {
      if (!error) sessions_.erase(master);
    });
  }

  Entry& EntryOf(const udp::endpoint& master) {
    auto found = sessions_.find(master);
    if (found == sessions_.end())
      found = sessions_.emplace(master, std::make_unique<Entry>(io_, device_, slots_, timers_)).first;
    return *found->second;
  }

  asio::io_context& io_;
  udp::socket socket_;
  FrameHandler& device_;
  SessionSlots slots_;
  hartip::TimerRange timers_;
  std::array<std::uint8_t, hartip::kMaxMessageBytes> datagram_{};
  udp::endpoint from_;
  std::map<udp::endpoint, std::unique_ptr<Entry>> sessions_;
};

std::unique_ptr<Listener> MakeListener(asio::io_context& io, FrameHandler& device, const HartIpServerOptions& options) {
  Check(options);
  if (options.protocol == hartip::Protocol::kUdp) return std::make_unique<UdpListener>(io, device, options);
  return std::make_unique<TcpListener>(io, device, options);
}

}  // namespace

struct HartIpServer::Impl {
  Impl(FrameHandler& device, const HartIpServerOptions& options) : listener(MakeListener(io, device, options)) {}
  // Sessions end before the listener that counts them, also when the server never ran.
  ~Impl() { listener->Shutdown(); }
  asio::io_context io;
  std::unique_ptr<Listener> listener;
};

HartIpServer::HartIpServer(FrameHandler& device, HartIpServerOptions options)
    : impl_(std::make_unique<Impl>(device, options)) {}

HartIpServer::~HartIpServer() = default;

std::uint16_t HartIpServer::Port() const { return impl_->listener->Port(); }

void HartIpServer::Run() { impl_->io.run(); }

void HartIpServer::Stop() {
  asio::post(impl_->io, [impl = impl_.get()] { impl->listener->Shutdown(); });
}

}  // namespace ddc::transport
