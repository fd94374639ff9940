#include "host/transport/hartip_server.h"

#include <array>
#include <functional>
#include <map>
#include <set>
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

// One kind of listening socket and the sessions behind it.
class Listener {
 public:
  virtual ~Listener() = default;
  virtual void Shutdown() = 0;
  std::uint16_t Port() const { return port_; }

 protected:
  std::uint16_t port_ = 0;  // kept: it is still asked for once the socket is closed
};

// A TCP connection: one request read whole (header, then exactly the byte count), answered, then
// the next. Its timer closes it when the master goes quiet.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, FrameHandler& device, SessionSlots& slots, std::chrono::milliseconds initiate_timeout,
             std::function<void(Connection*)> closed)
      : socket_(std::move(socket)),
        timer_(socket_.get_executor()),
        session_(std::in_place, device, slots),
        initiate_timeout_(initiate_timeout),
        closed_(std::move(closed)) {}

  void Start() {
    Arm(initiate_timeout_);
    ReadHeader();
  }

  void Close() {
    if (!session_) return;
    session_.reset();  // its slot is free from now on
    timer_.cancel();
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
    Arm(session_->Open() ? session_->InactivityTimer() : initiate_timeout_);
    reply_ = std::move(answer.reply).value_or(hart::Bytes{});
    asio::async_write(socket_, asio::buffer(reply_),
                      [self = shared_from_this(), close = answer.close](std::error_code error, std::size_t) {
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
  asio::steady_timer timer_;
  std::optional<ServerSession> session_;  // empty once closed
  std::chrono::milliseconds initiate_timeout_;
  std::function<void(Connection*)> closed_;
  hart::Bytes buffer_;
  hart::Bytes reply_;
};

class TcpListener final : public Listener {
 public:
  TcpListener(asio::io_context& io, FrameHandler& device, const HartIpServerOptions& options)
      : acceptor_(io), device_(device), slots_(options.max_sessions), initiate_timeout_(options.initiate_timeout) {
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
    const auto open = connections_;  // closing removes them
    for (const auto& connection : open) connection->Close();
  }

 private:
  void Accept() {
    acceptor_.async_accept([this](std::error_code error, tcp::socket socket) {
      if (error == asio::error::operation_aborted) return;
      if (!error) Serve(std::move(socket));
      Accept();
    });
  }

  void Serve(tcp::socket socket) {
    auto connection = std::make_shared<Connection>(std::move(socket), device_, slots_, initiate_timeout_,
                                                   [this](Connection* closed) { Forget(closed); });
    connections_.insert(connection);
    connection->Start();
  }

  void Forget(Connection* closed) {
    std::erase_if(connections_, [closed](const auto& c) { return c.get() == closed; });
  }

  tcp::acceptor acceptor_;
  FrameHandler& device_;
  SessionSlots slots_;
  std::chrono::milliseconds initiate_timeout_;
  std::set<std::shared_ptr<Connection>> connections_;
};

// One socket; a session per master address, ended by its inactivity timer.
class UdpListener final : public Listener {
 public:
  UdpListener(asio::io_context& io, FrameHandler& device, const HartIpServerOptions& options)
      : io_(io), socket_(io), device_(device), slots_(options.max_sessions) {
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
    Entry(asio::io_context& io, FrameHandler& device, SessionSlots& slots) : session(device, slots), timer(io) {}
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

  // Only the first message of a datagram counts; bytes after it are never looked at.
  void Answer(std::size_t size) {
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
      found = sessions_.emplace(master, std::make_unique<Entry>(io_, device_, slots_)).first;
    return *found->second;
  }

  asio::io_context& io_;
  udp::socket socket_;
  FrameHandler& device_;
  SessionSlots slots_;
  std::array<std::uint8_t, hartip::kMaxMessageBytes> datagram_{};
  udp::endpoint from_;
  std::map<udp::endpoint, std::unique_ptr<Entry>> sessions_;
};

std::unique_ptr<Listener> MakeListener(asio::io_context& io, FrameHandler& device, const HartIpServerOptions& options) {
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
