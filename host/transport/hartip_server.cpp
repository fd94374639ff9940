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

#include <asio/ssl.hpp>

#include "host/transport/asio_link.h"
#include "host/transport/dtls.h"
#include "host/transport/hartip_session.h"
#include "host/transport/tls.h"

namespace ddc::transport {

namespace {

using asio::ip::tcp;
using asio::ip::udp;
using hartip::Parsed;
using hartip::ServerSession;
using hartip::ServerShared;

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

ServerShared SharedOf(FrameHandler& device, const HartIpServerOptions& options) {
  return {device, options.max_sessions, options.inactivity_timers, options.security, options.change_counter};
}

// How a client appears in the audit log.
template <typename Endpoint>
hartip::AuditRecord PeerRecord(const Endpoint& client, std::uint16_t server_port) {
  hartip::AuditRecord record;
  if (client.address().is_v4())
    record.ipv4 = client.address().to_v4().to_bytes();
  else
    record.ipv6 = client.address().to_v6().to_bytes();
  record.client_port = client.port();
  record.server_port = server_port;
  return record;
}

// Secured sessions: TLS 1.2 with the PSK suites, the keys of the client slots.
std::optional<asio::ssl::context> TlsContextOf(const hartip::SecurityPolicy& security) {
  if (!security.slots) return std::nullopt;
  std::optional<asio::ssl::context> context(std::in_place, asio::ssl::context::tls_server);
  tls::UseTls12(context->native_handle());
  tls::ServeSlots(context->native_handle(), *security.slots);
  return context;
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

tcp::endpoint PeerOf(const tcp::socket& socket) {
  std::error_code error;
  return socket.remote_endpoint(error);
}

std::uint16_t LocalPortOf(const tcp::socket& socket) {
  std::error_code error;
  return socket.local_endpoint(error).port();
}

// A TCP connection: one request read whole (header, then exactly the byte count), answered, then
// the next. Its timer closes it when it has initiated no session in time, or when the master of
// its session goes quiet. After a secured initiate's answer it runs the TLS handshake, and
// everything after it goes through TLS.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, ServerShared& shared, asio::ssl::context* tls_context,
             const HartIpServerOptions& options, std::function<void(Connection*)> closed)
      : socket_(std::move(socket)),
        peer_(PeerOf(socket_).address()),
        timer_(socket_.get_executor()),
        shared_(shared),
        tls_context_(tls_context),
        delay_(socket_.get_executor()),
        session_(std::in_place, shared, PeerRecord(PeerOf(socket_), LocalPortOf(socket_))),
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
  // Runs an operation on the connection's stream: TLS once secured, the socket before.
  template <typename Operation>
  void OnStream(Operation operation) {
    if (tls_)
      operation(*tls_);
    else
      operation(socket_);
  }

  void ReadHeader() {
    buffer_.resize(hartip::kHeaderBytes);
    OnStream([&](auto& stream) {
      asio::async_read(stream, asio::buffer(buffer_), [self = shared_from_this()](std::error_code error, std::size_t) {
        if (error) return self->Close();
        self->ReadBody();
      });
    });
  }

  void ReadBody() {
    const auto parsed = hartip::Parse(buffer_);
    if (parsed.kind == Parsed::Kind::kUnframed) return Answer(parsed);
    buffer_.resize(parsed.message.header.byte_count);
    auto body = asio::buffer(buffer_.data() + hartip::kHeaderBytes, buffer_.size() - hartip::kHeaderBytes);
    OnStream([&](auto& stream) {
      asio::async_read(stream, body, [self = shared_from_this()](std::error_code error, std::size_t) {
        if (error) return self->Close();
        self->Answer(hartip::Parse(self->buffer_));
      });
    });
  }

  void Answer(const Parsed& parsed) {
    if (!session_) return;
    auto answer = session_->Handle(parsed);
    // Only a session's traffic keeps a connection: the time to initiate one runs from the start.
    if (session_->Open()) Arm(session_->InactivityTimer());
    reply_ = std::move(answer.reply).value_or(hart::Bytes{});
    const bool pdu = parsed.kind == Parsed::Kind::kMessage && parsed.message.header.Is(hartip::MessageId::kPdu);
    if (!pdu || answer_delay_.count() == 0) return Send(answer.close, answer.start_tls);
    delay_.expires_after(answer_delay_);
    delay_.async_wait([self = shared_from_this(), close = answer.close, start_tls = answer.start_tls](std::error_code error) {
      if (!error) self->Send(close, start_tls);
    });
  }

  void Send(bool close, bool start_tls) {
    OnStream([&](auto& stream) {
      asio::async_write(stream, asio::buffer(reply_),
                        [self = shared_from_this(), close, start_tls](std::error_code error, std::size_t) {
                          if (error || close) return self->Close();
                          if (start_tls) return self->Handshake();
                          self->ReadHeader();
                        });
    });
  }

  void Handshake() {
    tls_.emplace(socket_, *tls_context_);
    tls_->async_handshake(asio::ssl::stream_base::server, [self = shared_from_this()](std::error_code error) {
      if (!self->session_) return;
      const auto& slots = *self->shared_.security.slots;
      self->session_->Secured(error ? nullptr : tls::ClientSlot(self->tls_->native_handle(), slots));
      if (!self->session_->Open()) return self->Close();
      self->ReadHeader();
    });
  }

  void Arm(std::chrono::milliseconds after) {
    timer_.expires_after(after);
    timer_.async_wait([self = weak_from_this()](std::error_code error) {
      auto connection = self.lock();
      if (!connection || error || !connection->session_) return;
      connection->session_->TimedOut();
      connection->Close();
    });
  }

  tcp::socket socket_;
  asio::ip::address peer_;
  asio::steady_timer timer_;
  ServerShared& shared_;
  asio::ssl::context* tls_context_;  // none: the server takes no secured sessions
  std::optional<asio::ssl::stream<tcp::socket&>> tls_;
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
      : acceptor_(io),
        retry_(io),
        shared_(SharedOf(device, options)),
        tls_context_(TlsContextOf(options.security)),
        options_(options) {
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
    auto connection = std::make_shared<Connection>(std::move(socket), shared_, tls_context_ ? &*tls_context_ : nullptr,
                                                   options_, [this](Connection* closed) { Forget(closed); });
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
  ServerShared shared_;
  std::optional<asio::ssl::context> tls_context_;
  HartIpServerOptions options_;
  std::list<std::shared_ptr<Connection>> connections_;
};

// One socket; a session per master address, ended by its inactivity timer. A secured session's
// master runs the DTLS handshake from the same address and port once its plain-text initiate is
// answered; from then on every datagram of it is a DTLS record, and one that is none is dropped.
class UdpListener final : public Listener {
 public:
  UdpListener(asio::io_context& io, FrameHandler& device, const HartIpServerOptions& options)
      : io_(io), socket_(io), shared_(SharedOf(device, options)), handshake_time_(options.initiate_timeout) {
    if (shared_.Secured()) dtls_.emplace(*shared_.security.slots);
    const auto at = Resolve<udp>(io, options.listen, "listen on");
    std::error_code error;
    socket_.open(at.protocol(), error);
    if (!error) socket_.bind(at, error);
    if (error) throw TransportError("cannot listen on " + options.listen.ToString() + ": " + error.message());
    port_ = socket_.local_endpoint().port();
    Receive();
  }

  void Shutdown() override {
    for (auto& [master, entry] : sessions_) CloseSecured(*entry, master);
    sessions_.clear();
    socket_.close();
  }

 private:
  struct Entry {
    Entry(asio::io_context& io, ServerShared& shared, const hartip::AuditRecord& peer)
        : session(shared, peer), timer(io) {}
    ServerSession session;
    asio::steady_timer timer;
    std::unique_ptr<dtls::Channel> dtls;  // from the answer to a secured initiate on
  };

  void Receive() {
    socket_.async_receive_from(asio::buffer(datagram_), from_, [this](std::error_code error, std::size_t size) {
      if (error == asio::error::operation_aborted) return;
      if (!error) Answer(hart::ByteView(datagram_.data(), size));
      Receive();
    });
  }

  void Answer(hart::ByteView datagram) {
    const auto found = sessions_.find(from_);
    if (found != sessions_.end() && found->second->dtls) return AnswerSecured(*found->second, datagram);
    AnswerPlain(datagram);
  }

  // Only the first message of a datagram counts; bytes after it are never looked at. A datagram
  // too short for a header gets nothing: an answer would be larger than what it answers.
  void AnswerPlain(hart::ByteView datagram) {
    if (datagram.size() < hartip::kHeaderBytes) return;
    auto& entry = EntryOf(from_);
    const auto answer = entry.session.Handle(hartip::Parse(datagram));
    std::error_code ignored;
    if (answer.reply) socket_.send_to(asio::buffer(*answer.reply), from_, 0, ignored);
    if (answer.close || !entry.session.Open()) return void(sessions_.erase(from_));
    if (answer.start_tls) entry.dtls = std::make_unique<dtls::Channel>(*dtls_, PeerText(from_));
    Arm(entry);
  }

  // The handshake's end tells the session who the client is (nobody, when it failed); then each
  // message a record carries is answered in a record.
  void AnswerSecured(Entry& entry, hart::ByteView datagram) {
    auto& channel = *entry.dtls;
    const bool handshaking = Handshaking(channel);
    channel.Receive(datagram);
    if (handshaking && !Handshaking(channel)) entry.session.Secured(channel.Client(*shared_.security.slots));
    bool ends = !entry.session.Open();
    for (auto message = channel.Read(); message && !ends; message = channel.Read()) {
      const auto answer = entry.session.Handle(hartip::Parse(*message));
      if (answer.reply) channel.Send(*answer.reply);
      ends = answer.close;
    }
    ends = ends || !(Handshaking(channel) || channel.GetState() == dtls::Channel::State::kEstablished);
    if (!ends) {
      Flush(entry, from_);
      return Arm(entry);
    }
    CloseSecured(entry, from_);
    sessions_.erase(from_);
  }

  static bool Handshaking(const dtls::Channel& channel) {
    return channel.GetState() == dtls::Channel::State::kHandshaking;
  }

  // Sends the records a secured entry's channel has written.
  void Flush(Entry& entry, const udp::endpoint& master) {
    const auto records = entry.dtls->Outgoing();
    std::error_code ignored;
    if (!records.empty()) socket_.send_to(asio::buffer(records), master, 0, ignored);
  }

  // Tells a secured master its session ends, with what else it has to hear.
  void CloseSecured(Entry& entry, const udp::endpoint& master) {
    if (!entry.dtls) return;
    entry.dtls->Close();
    Flush(entry, master);
  }

  // A master gone quiet, or one whose handshake takes too long: that one never initiated its
  // session well.
  void Arm(Entry& entry) {
    entry.timer.expires_after(entry.dtls && Handshaking(*entry.dtls) ? handshake_time_ : entry.session.InactivityTimer());
    entry.timer.async_wait([this, master = from_](std::error_code error) {
      if (error) return;
      auto& quiet = *sessions_.at(master);
      if (quiet.dtls && Handshaking(*quiet.dtls))
        quiet.session.Secured(nullptr);
      else
        quiet.session.TimedOut();
      CloseSecured(quiet, master);
      sessions_.erase(master);
    });
  }

  Entry& EntryOf(const udp::endpoint& master) {
    auto found = sessions_.find(master);
    if (found == sessions_.end())
      found = sessions_.emplace(master, std::make_unique<Entry>(io_, shared_, PeerRecord(master, port_))).first;
    return *found->second;
  }

  static std::string PeerText(const udp::endpoint& master) {
    return master.address().to_string() + ":" + std::to_string(master.port());
  }

  asio::io_context& io_;
  udp::socket socket_;
  ServerShared shared_;
  std::chrono::milliseconds handshake_time_;
  std::optional<dtls::ServerContext> dtls_;  // with client slots only
  std::array<std::uint8_t, dtls::kLargestDatagram> datagram_{};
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

bool ListensOnLoopback(const hartip::Endpoint& listen, hartip::Protocol protocol) {
  asio::io_context io;
  return protocol == hartip::Protocol::kTcp ? Resolve<tcp>(io, listen, "listen on").address().is_loopback()
                                            : Resolve<udp>(io, listen, "listen on").address().is_loopback();
}

void HartIpServer::Run() { impl_->io.run(); }

void HartIpServer::Stop() {
  asio::post(impl_->io, [impl = impl_.get()] { impl->listener->Shutdown(); });
}

}  // namespace ddc::transport
