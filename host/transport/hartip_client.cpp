#include "host/transport/hartip_client.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <asio/ssl.hpp>

#include "host/hart/frame.h"
#include "host/transport/asio_link.h"
#include "host/transport/dtls.h"
#include "host/transport/tls.h"

namespace ddc::transport {

namespace {

using asio::ip::tcp;
using asio::ip::udp;
using Clock = std::chrono::steady_clock;
using hartip::Message;
using hartip::MessageId;
using hartip::MessageType;

// Runs one asynchronous operation on this thread until it completes or `deadline` passes, when
// it is cancelled and the answer is timed_out.
template <typename Socket, typename Start>
std::error_code Await(asio::io_context& io, Socket& socket, Clock::time_point deadline, Start start) {
  std::optional<std::error_code> result;
  start([&result](std::error_code error, auto&&...) { result = error; });
  io.restart();
  io.run_until(deadline);
  if (result) return *result;
  std::error_code ignored;
  socket.cancel(ignored);
  io.restart();
  io.run();
  return asio::error::timed_out;
}

// TLS 1.2 with the PSK suites and the client's credential.
std::optional<asio::ssl::context> TlsContextOf(const HartIpOptions& options, hartip::Protocol protocol) {
  if (!options.psk || protocol == hartip::Protocol::kUdp) return std::nullopt;
  std::optional<asio::ssl::context> context(std::in_place, asio::ssl::context::tls_client);
  tls::UseTls12(context->native_handle());
  tls::PresentCredential(context->native_handle(), *options.psk);
  return context;
}

// A status that refuses a session, with what it means to this client.
std::string SessionRefusal(std::uint8_t status, bool udp) {
  const std::string on = udp ? "+udp://" : "://";
  if (status == hartip::kStatusSecurityNotInitialized)
    return "the server takes version 1 sessions only (security not initialized): use hartip" + on;
  if (status == hartip::kStatusVersionNotSupported)
    return "the server requires a secured session (version 2): use hartips" + on + " with a key";
  return hartip::StatusText(status);
}

std::string HandshakeFailure(const std::error_code& error) {
  if (error.category() == asio::error::get_ssl_category())
    return tls::HandshakeFailure(static_cast<unsigned long>(error.value()));
  if (error == asio::error::timed_out) return "no answer";
  return "the server ended the connection (" + error.message() + ")";
}

}  // namespace

struct HartIpClient::Impl {
  Impl(hartip::Endpoint at, hartip::Protocol p, HartIpOptions o)
      : server(std::move(at)),
        use_udp(p == hartip::Protocol::kUdp),
        options(o),
        version(o.psk ? hartip::kSecureVersion : hartip::kVersion),
        tls_context(TlsContextOf(o, p)),
        keep_interval(KeepInterval(o.inactivity_timer)) {
    keeper = std::thread([this] { Keep(); });
  }

  ~Impl() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    keeper.join();
    if (open) {
      try {
        Ask(MessageId::kSessionClose, ++sequence, {});
      } catch (const TransportError&) {
        // the session ends with the connection all the same
      }
    }
    Drop();
  }

  std::optional<hart::Bytes> Exchange(hart::ByteView request) {
    auto body = Call(MessageId::kPdu, hart::WithoutPreambles(request));
    if (body.empty()) return std::nullopt;
    return body;
  }

  // The body of the response to a request in a session; every try repeats the sequence number.
  hart::Bytes Call(MessageId id, hart::ByteView body) {
    std::lock_guard lock(mutex);
    const auto number = ++sequence;
    for (int n = 0; n < options.tries; ++n) {
      if (!open && !Initiate()) continue;
      const auto answer = Ask(id, number, body);
      if (!answer || answer->header.status == hartip::kStatusAccessRestricted) {  // silence, or the session is gone
        Drop();
        continue;
      }
      if (!Accepted(*answer)) Refused(*answer, "the request");
      return answer->body;
    }
    throw TransportError("no answer from " + server.ToString() + " after " + std::to_string(options.tries) + " tries");
  }

  static std::chrono::milliseconds KeepInterval(std::chrono::milliseconds timer) {
    return std::max(timer / 3, std::chrono::milliseconds(1));
  }

  static bool Accepted(const Message& answer) {
    return answer.header.Is(MessageType::kResponse) && answer.header.status == hartip::kStatusOk;
  }

  [[noreturn]] void Refused(const Message& answer, const std::string& what) {
    throw TransportError("HART-IP server " + server.ToString() + " refused " + what + ": " +
                         SessionRefusal(answer.header.status, use_udp));
  }

  // A session initiate's answer: success, or a warning that grants it (a timer adjusted, an
  // insecure session beside a secured one).
  static bool Granted(const Message& answer) {
    const auto status = answer.header.status;
    return answer.header.Is(MessageType::kResponse) &&
           (status == hartip::kStatusOk || status == hartip::kStatusSetToNearest ||
            status == hartip::kStatusInsecureSessionExists);
  }

  // Opens a session; false when the server does not answer in time.
  bool Initiate() {
    if (!Connect()) return false;
    const auto answer = Ask(MessageId::kSessionInitiate, ++sequence, hartip::SessionInitiateBody(options.inactivity_timer));
    if (!answer) {
      Drop();
      return false;
    }
    if (!Granted(*answer)) {
      Drop();
      Refused(*answer, "the session");
    }
    if (answer->body.size() >= hartip::kSessionInitiateBytes)
      keep_interval = KeepInterval(hartip::InactivityTimerOf(answer->body));
    if (use_udp) udp_peer = udp_from;  // a server may answer from the port it gives the session
    if (tls_context) Handshake();
    if (use_udp && options.psk) DtlsHandshake();
    open = true;
    wake.notify_all();
    return true;
  }

  void Handshake() {
    tls.emplace(tcp_socket, *tls_context);
    const auto error = Await(io, tcp_socket, Clock::now() + options.reply_timeout, [&](auto done) {
      tls->async_handshake(asio::ssl::stream_base::client, done);
    });
    if (error) HandshakeFailed(HandshakeFailure(error));
  }

  // DTLS from the session's port: a flight unanswered for half the reply time-out goes out again,
  // and the handshake may take the time of every try.
  void DtlsHandshake() {
    dtls_channel = std::make_unique<dtls::Channel>(*options.psk, std::max(options.reply_timeout / 2, std::chrono::milliseconds(1)));
    const dtls::DatagramLink link{[this](hart::ByteView records) { SendDatagram(records); },
                                  [this](Clock::time_point until) { return ReceiveFromServer(until); }};
    if (const auto failure = dtls::Handshake(*dtls_channel, link, Clock::now() + options.reply_timeout * options.tries))
      HandshakeFailed(*failure);
  }

  [[noreturn]] void HandshakeFailed(const std::string& why) {
    Drop();
    throw TransportError("secured HART-IP session with " + server.ToString() + " failed: " + why);
  }

  // Runs an operation on the session's stream: TLS once secured, the socket before.
  template <typename Operation>
  auto OnStream(Operation operation) {
    return tls ? operation(*tls) : operation(tcp_socket);
  }

  bool Connect() {
    if (use_udp) {
      if (!udp_socket.is_open()) {
        udp_peer = Resolve<udp>(io, server, "reach");
        udp_socket.open(udp_peer.protocol());
      }
      return true;
    }
    if (tcp_socket.is_open()) return true;
    const auto at = Resolve<tcp>(io, server, "reach");
    const auto error = Await(io, tcp_socket, Clock::now() + options.reply_timeout,
                             [&](auto done) { tcp_socket.async_connect(at, done); });
    if (error == asio::error::timed_out) {
      Drop();
      return false;
    }
    if (error) {
      Drop();
      throw TransportError("cannot connect to " + server.ToString() + ": " + error.message());
    }
    return true;
  }

  void Drop() {
    std::error_code ignored;
    tls.reset();
    dtls_channel.reset();
    tcp_socket.close(ignored);
    udp_socket.close(ignored);
    open = false;
  }

  // A request and the response that carries its sequence number; responses to earlier tries are
  // passed over. Nothing within the reply time-out.
  std::optional<Message> Ask(MessageId id, std::uint16_t number, hart::ByteView body) {
    Send(hartip::Encode(MessageType::kRequest, id, hartip::kStatusOk, number, body, version));
    const auto deadline = Clock::now() + options.reply_timeout;
    while (auto answer = use_udp ? ReceiveDatagram(deadline) : ReceiveStream(deadline))
      if (answer->header.sequence == number) return answer;
    return std::nullopt;
  }

  void Send(const hart::Bytes& message) {
    last_traffic = Clock::now();
    std::error_code failed;  // shows as no answer
    if (use_udp)
      SendDatagram(dtls_channel ? Sealed(message) : message);
    else
      OnStream([&](auto& stream) { return asio::write(stream, asio::buffer(message), failed); });
  }

  std::optional<Message> ReceiveStream(Clock::time_point deadline) {
    hart::Bytes bytes(hartip::kHeaderBytes);
    if (Read(asio::buffer(bytes), deadline)) return std::nullopt;
    const auto header = hartip::Parse(bytes);
    if (header.kind == hartip::Parsed::Kind::kUnframed) {
      Drop();
      throw TransportError("HART-IP server " + server.ToString() + " sent a message of " +
                           std::to_string(header.message.header.byte_count) + " bytes");
    }
    bytes.resize(header.message.header.byte_count);
    auto rest = asio::buffer(bytes.data() + hartip::kHeaderBytes, bytes.size() - hartip::kHeaderBytes);
    if (Read(rest, deadline)) return std::nullopt;
    return hartip::Parse(bytes).message;
  }

  std::error_code Read(asio::mutable_buffer into, Clock::time_point deadline) {
    return Await(io, tcp_socket, deadline,
                 [&](auto done) { OnStream([&](auto& stream) { asio::async_read(stream, into, done); }); });
  }

  // The next message from the server; what is no message is passed over.
  std::optional<Message> ReceiveDatagram(Clock::time_point deadline) {
    while (auto bytes = dtls_channel ? ReceiveRecord(deadline) : ReceiveFromServer(deadline)) {
      auto parsed = hartip::Parse(*bytes);
      if (parsed.kind == hartip::Parsed::Kind::kMessage) return std::move(parsed.message);
    }
    return std::nullopt;
  }

  // What the next record of the secured session carries; datagrams that hold none are passed over.
  std::optional<hart::Bytes> ReceiveRecord(Clock::time_point deadline) {
    while (true) {
      if (auto record = dtls_channel->Read()) return record;
      const auto records = ReceiveFromServer(deadline);
      if (!records) return std::nullopt;
      dtls_channel->Receive(*records);
    }
  }

  // The next datagram from the server's address; others are passed over.
  std::optional<hart::Bytes> ReceiveFromServer(Clock::time_point deadline) {
    while (true) {
      std::size_t size = 0;
      const auto error = Await(io, udp_socket, deadline, [&](auto done) {
        udp_socket.async_receive_from(asio::buffer(datagram), udp_from, [&size, done](std::error_code e, std::size_t n) {
          size = n;
          done(e);
        });
      });
      if (error) return std::nullopt;
      if (udp_from.address() == udp_peer.address()) return hart::Bytes(datagram.begin(), datagram.begin() + size);
    }
  }

  void SendDatagram(hart::ByteView bytes) {
    std::error_code failed;  // shows as no answer
    udp_socket.send_to(asio::buffer(bytes.data(), bytes.size()), udp_peer, 0, failed);
  }

  // A message in the secured session's record.
  hart::Bytes Sealed(hart::ByteView message) {
    dtls_channel->Send(message);
    return dtls_channel->Outgoing();
  }

  // The keep-alive thread: after a third of the inactivity timer without traffic, a keep-alive;
  // when it goes unanswered the session is dropped and the next exchange opens a new one.
  void Keep() {
    std::unique_lock lock(mutex);
    while (true) {
      wake.wait(lock, [&] { return stopping || open; });
      if (wake.wait_until(lock, last_traffic + keep_interval, [&] { return stopping; })) return;
      if (!open || Clock::now() < last_traffic + keep_interval) continue;
      try {
        const auto answer = Ask(MessageId::kKeepAlive, ++sequence, {});
        if (!answer || !Accepted(*answer)) Drop();
      } catch (const TransportError&) {
        Drop();
      }
    }
  }

  const hartip::Endpoint server;
  const bool use_udp;
  const HartIpOptions options;
  const std::uint8_t version;
  std::optional<asio::ssl::context> tls_context;
  std::chrono::milliseconds keep_interval;
  asio::io_context io;
  tcp::socket tcp_socket{io};
  std::optional<asio::ssl::stream<tcp::socket&>> tls;
  udp::socket udp_socket{io};
  udp::endpoint udp_peer;
  udp::endpoint udp_from;
  std::unique_ptr<dtls::Channel> dtls_channel;  // a secured UDP session's, from its initiate on
  std::array<std::uint8_t, dtls::kLargestDatagram> datagram{};
  std::mutex mutex;  // one exchange at a time, keep-alives included
  std::condition_variable wake;
  bool open = false;
  bool stopping = false;
  std::uint16_t sequence = 0;
  Clock::time_point last_traffic = Clock::now();
  std::thread keeper;  // last: it starts once everything else is there
};

HartIpClient::HartIpClient(hartip::Endpoint server, hartip::Protocol protocol, HartIpOptions options)
    : impl_(std::make_unique<Impl>(std::move(server), protocol, options)) {}

HartIpClient::~HartIpClient() = default;

std::optional<hart::Bytes> HartIpClient::Exchange(hart::ByteView request) { return impl_->Exchange(request); }

hartip::AuditLogPage HartIpClient::ReadAuditLog(std::uint8_t start, std::uint8_t count) {
  return hartip::DecodeAuditLog(impl_->Call(MessageId::kReadAuditLog, hartip::AuditLogRequest(start, count)));
}

hartip::DirectPdu HartIpClient::Direct(const hartip::DirectPdu& request) {
  return hartip::DecodeDirectPdu(impl_->Call(MessageId::kDirectPdu, hartip::EncodeDirectPdu(request)));
}

}  // namespace ddc::transport
