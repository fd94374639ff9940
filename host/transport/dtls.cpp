/*
 * Wraps OpenSSL's DTLS 1.2 in memory BIOs so a channel works on bytes alone: Receive writes a
 * datagram into the read BIO and Advance drives the handshake or drains decrypted records into a
 * queue that Read pops, while handshake flights and SSL_write records pile up in the write BIO
 * until Outgoing empties it. A server's channels share one ServerContext, whose random secret keys
 * the cookie MAC; a client channel owns its own context. Each SSL's app data points at its
 * channel's Link, which is how the cookie and timer callbacks reach the peer text, the secret and
 * the first wait. Handshake drives a client channel to completion over a caller's DatagramLink.
 */
#include "host/transport/dtls.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/hmac.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <array>
#include <deque>
#include <stdexcept>

#include "host/transport/random.h"
#include "host/transport/tls.h"
#include "host/transport/transport.h"

namespace ddc::transport::dtls {

namespace {

// Records are cut to fit any IPv4 or IPv6 path; HART-IP messages are far smaller.
constexpr long kMtu = 1200;
// Matches the 32-byte output of the SHA-256 MAC the cookies are made with.
constexpr std::size_t kSecretBytes = 32;
// Ceiling for NextRetransmit's doubling: from the default first wait the waits go 1, 2, 4, 8, 16,
// 32 seconds, then stay at 60.
constexpr std::chrono::milliseconds kLongestRetransmit{60'000};
// A server sends its flight again when the client repeats its own once this has passed (OpenSSL
// checks the timer as it reads); the client's timer sets the pace.
constexpr std::chrono::milliseconds kServerRetransmit{10};
// The largest record a peer may send; a smaller buffer would split its message.
constexpr std::size_t kLargestRecord = 16'384;

// Deleters so SslPtr and ContextPtr free with OpenSSL's own functions.
struct SslFree {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};
struct ContextFree {
  void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
using SslPtr = std::unique_ptr<SSL, SslFree>;
using ContextPtr = std::unique_ptr<SSL_CTX, ContextFree>;

using Secret = std::array<unsigned char, kSecretBytes>;

// What the callbacks of one association need; its SSL's app data.
struct Link {
  // The wait before the first resend; NextRetransmit doubles from it.
  std::chrono::milliseconds first_retransmit;
  // The server's side: whom the cookie is for, and the server's secret it is made with.
  std::string peer;
  // Left nullptr on the client, whose context sets no cookie callbacks, so only a server's
  // MakeCookie dereferences it.
  const Secret* secret = nullptr;
};

// Precondition: Start has set the app data to the channel's Link, which lives in the heap-held
// Impl and so keeps its address for the SSL's life.
const Link& LinkOf(SSL* ssl) { return *static_cast<const Link*>(SSL_get_app_data(ssl)); }

// Why the handshake failed, from the first error OpenSSL queued on this thread.
std::string Reason() {
  // Peeked, not popped, so the error stays queued until Fail clears it.
  const auto code = ERR_peek_error();
  return code ? tls::HandshakeFailure(code) : "the peer ended the session";
}

ContextPtr NewContext(const SSL_METHOD* method) {
  // Cleared first so a failure below reports an error from these calls, not an older one.
  ERR_clear_error();
  ContextPtr context(SSL_CTX_new(method));
  if (!context || !SSL_CTX_set_min_proto_version(context.get(), DTLS1_2_VERSION) ||
      !SSL_CTX_set_max_proto_version(context.get(), DTLS1_2_VERSION))
    throw TransportError("cannot set up DTLS: " + Reason());
  // The MTU is set by hand in Start because a memory BIO has no socket to query; session tickets
  // are turned off.
  SSL_CTX_set_options(context.get(), SSL_OP_NO_QUERY_MTU | SSL_OP_NO_TICKET);
  return context;
}

// The cookie is a MAC of the peer's address and port under the server's secret: only a peer that
// receives at that address can return it.
int MakeCookie(SSL* ssl, unsigned char* cookie, unsigned int* length) {
  const auto& secret = *LinkOf(ssl).secret;
  const auto& peer = LinkOf(ssl).peer;
  // HMAC returns nullptr on failure, which becomes the 0 OpenSSL reads as "no cookie"; on success
  // `length` receives the 32-byte MAC size.
  return HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
              reinterpret_cast<const unsigned char*>(peer.data()), peer.size(), cookie, length) != nullptr;
}

int CheckCookie(SSL* ssl, const unsigned char* cookie, unsigned int length) {
  // Recomputes the cookie for this peer and compares the length first, then the bytes in constant
  // time.
  std::array<unsigned char, EVP_MAX_MD_SIZE> expected{};
  unsigned int size = 0;
  return MakeCookie(ssl, expected.data(), &size) && size == length && CRYPTO_memcmp(expected.data(), cookie, size) == 0;
}

// The first wait, then twice the last, up to a minute.
unsigned int NextRetransmit(SSL* ssl, unsigned int last_us) {
  // OpenSSL passes 0 for the first wait; with a 1,000 ms start: 0 → 1,000,000 µs, 1,000,000 →
  // 2,000,000, and 32,000,000 → 60,000,000 by the cap.
  const auto first = std::chrono::microseconds(LinkOf(ssl).first_retransmit);
  const auto next = last_us == 0 ? first : std::min<std::chrono::microseconds>(2 * std::chrono::microseconds(last_us),
                                                                                kLongestRetransmit);
  // The result is in microseconds; 60,000,000 fits an unsigned int.
  return static_cast<unsigned int>(next.count());
}

BIO* MemoryBio() {
  BIO* bio = BIO_new(BIO_s_mem());
  if (!bio) throw TransportError("cannot set up DTLS: out of memory");
  // Makes an empty read retryable, so SSL_do_handshake and SSL_read report SSL_ERROR_WANT_READ
  // instead of end of data.
  BIO_set_mem_eof_return(bio, -1);  // no data yet, not the end
  return bio;
}

}  // namespace

struct ServerContext::Impl {
  Secret secret{};
  ContextPtr context;
};

ServerContext::ServerContext(const PskSlots& slots) : impl_(std::make_unique<Impl>()) {
  // The secret is drawn before any channel can make a cookie with it.
  FillRandom<TransportError>(impl_->secret, "cannot set up DTLS: no random bytes for the cookie secret");
  impl_->context = NewContext(DTLS_server_method());
  tls::ServeSlots(impl_->context.get(), slots);
  // With cookie exchange the server answers a first ClientHello with a HelloVerifyRequest carrying
  // the cookie, and goes on only when the hello comes back with it.
  SSL_CTX_set_options(impl_->context.get(), SSL_OP_COOKIE_EXCHANGE);
  SSL_CTX_set_cookie_generate_cb(impl_->context.get(), MakeCookie);
  SSL_CTX_set_cookie_verify_cb(impl_->context.get(), CheckCookie);
}

ServerContext::~ServerContext() = default;

struct Channel::Impl {
  Link link;
  // Declared before own_context and ssl, so it is destroyed after both.
  std::optional<PskCredential> credential;  // the client's, for its own context
  ContextPtr own_context;  // the client's; a server's channels share the server's
  SslPtr ssl;
  State state = State::kHandshaking;
  std::string failure;
  // Decrypted messages in arrival order, waiting for Read.
  std::deque<hart::Bytes> received;

  void Start(SSL_CTX* context, bool server) {
    ssl.reset(SSL_new(context));
    if (!ssl) throw TransportError("cannot set up DTLS: " + Reason());
    // Gives the callbacks this channel's Link through LinkOf.
    SSL_set_app_data(ssl.get(), &link);
    // The SSL takes both BIOs: datagrams are written into the first, records are taken from the
    // second.
    SSL_set_bio(ssl.get(), MemoryBio(), MemoryBio());
    SSL_set_mtu(ssl.get(), kMtu);
    // Replaces OpenSSL's own retransmission schedule with NextRetransmit.
    DTLS_set_timer_cb(ssl.get(), NextRetransmit);
    if (server)
      SSL_set_accept_state(ssl.get());
    else
      SSL_set_connect_state(ssl.get());
  }

  // One datagram may finish the handshake and carry application data as well, so ReadAll runs
  // right after Handshake succeeds.
  void Advance() {
    if (state == State::kHandshaking) Handshake();
    if (state == State::kEstablished) ReadAll();
  }

  void Handshake() {
    ERR_clear_error();
    // 1 means established; SSL_ERROR_WANT_READ only means the peer's next flight is awaited, every
    // other outcome fails the channel.
    const int done = SSL_do_handshake(ssl.get());
    if (done == 1)
      state = State::kEstablished;
    else if (SSL_get_error(ssl.get(), done) != SSL_ERROR_WANT_READ)
      Fail();
  }

  // Reads until OpenSSL wants more input; each SSL_read result becomes one queued message.
  void ReadAll() {
    std::array<std::uint8_t, kLargestRecord> record;
    while (true) {
      ERR_clear_error();
      const int size = SSL_read(ssl.get(), record.data(), static_cast<int>(record.size()));
      if (size > 0) {
        received.emplace_back(record.begin(), record.begin() + size);
        continue;
      }
      const int error = SSL_get_error(ssl.get(), size);
      // The peer's close_notify ends the association without a failure.
      if (error == SSL_ERROR_ZERO_RETURN) state = State::kClosed;
      if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_ZERO_RETURN) Fail();
      return;
    }
  }

  // The reason is taken before the queue is cleared.
  void Fail() {
    state = State::kFailed;
    failure = Reason();
    ERR_clear_error();
  }
};

Channel::Channel(const ServerContext& context, std::string peer) : impl_(std::make_unique<Impl>()) {
  // The channel keeps a pointer to the context's secret, so the ServerContext must outlive it.
  impl_->link = {kServerRetransmit, std::move(peer), &context.impl_->secret};
  impl_->Start(context.impl_->context.get(), true);
}

Channel::Channel(PskCredential credential, std::chrono::milliseconds first_retransmit)
    : impl_(std::make_unique<Impl>()) {
  // A client needs neither peer text nor secret: it makes no cookies.
  impl_->link = {first_retransmit, {}, nullptr};
  impl_->credential = std::move(credential);
  impl_->own_context = NewContext(DTLS_client_method());
  tls::PresentCredential(impl_->own_context.get(), *impl_->credential);
  impl_->Start(impl_->own_context.get(), false);
  // Runs the handshake once so the ClientHello is already in the write BIO for Outgoing.
  impl_->Advance();
}

Channel::~Channel() = default;

void Channel::Receive(hart::ByteView datagram) {
  // A failed or closed channel ignores all further datagrams, as does an empty one.
  if (impl_->state == State::kFailed || impl_->state == State::kClosed || datagram.empty()) return;
  BIO_write(SSL_get_rbio(impl_->ssl.get()), datagram.data(), static_cast<int>(datagram.size()));
  impl_->Advance();
}

void Channel::Send(hart::ByteView message) {
  if (impl_->state != State::kEstablished) return;
  ERR_clear_error();
  // The encrypted record lands in the write BIO, to leave with the next Outgoing.
  if (SSL_write(impl_->ssl.get(), message.data(), static_cast<int>(message.size())) <= 0) impl_->Fail();
}

std::optional<hart::Bytes> Channel::Read() {
  if (impl_->received.empty()) return std::nullopt;
  auto message = std::move(impl_->received.front());
  impl_->received.pop_front();
  return message;
}

hart::Bytes Channel::Outgoing() {
  BIO* out = SSL_get_wbio(impl_->ssl.get());
  char* data = nullptr;
  // The BIO's whole contents, possibly several records, go out as one datagram; std::max turns a
  // negative size into an empty result.
  const long size = BIO_get_mem_data(out, &data);
  hart::Bytes datagram(data, data + std::max(size, 0L));
  (void)BIO_reset(out);
  return datagram;
}

std::optional<std::chrono::milliseconds> Channel::TimerLeft() const {
  timeval left{};
  if (DTLSv1_get_timeout(impl_->ssl.get(), &left) != 1) return std::nullopt;
  // Rounds microseconds up, so 1 s and 1 µs gives 1,001 ms and a wait on it never ends before the
  // timer.
  return std::chrono::milliseconds(left.tv_sec * 1000 + (left.tv_usec + 999) / 1000);
}

void Channel::Expire() {
  ERR_clear_error();
  // Resends the pending flight once the timer has run out; only a negative result counts as
  // failure.
  if (DTLSv1_handle_timeout(impl_->ssl.get()) < 0) impl_->Fail();
}

void Channel::Close() {
  // Only an established channel writes a close_notify, which lands in Outgoing; the state turns
  // closed without waiting for the peer's.
  if (impl_->state != State::kEstablished) return;
  ERR_clear_error();
  SSL_shutdown(impl_->ssl.get());
  impl_->state = State::kClosed;
}

Channel::State Channel::GetState() const { return impl_->state; }

std::string Channel::Failure() const { return impl_->failure; }

const PskSlot* Channel::Client(const PskSlots& slots) const {
  if (impl_->state != State::kEstablished) return nullptr;
  return tls::ClientSlot(impl_->ssl.get(), slots);
}

// These states run from writing the client key exchange to waiting for the server's
// ChangeCipherSpec.
bool Channel::AwaitingServerFinished() const {
  if (impl_->state != State::kHandshaking) return false;
  switch (SSL_get_state(impl_->ssl.get())) {
    case TLS_ST_CW_KEY_EXCH:
    case TLS_ST_CW_CHANGE:
    case TLS_ST_CW_FINISHED:
    case TLS_ST_CR_CHANGE: return true;
    default: return false;
  }
}

std::optional<std::string> Handshake(Channel& client, const DatagramLink& link, Clock::time_point deadline) {
  while (client.GetState() == Channel::State::kHandshaking) {
    // Each pass sends whatever the channel has written, the first flight or a resend after Expire.
    if (auto flight = client.Outgoing(); !flight.empty()) link.send(flight);
    const auto now = Clock::now();
    // The server drops a Finished it cannot decrypt without a word.
    if (now >= deadline) return client.AwaitingServerFinished() ? "wrong pre-shared key" : "no answer";
    const auto timer = client.TimerLeft();
    // Waits until the earlier of the deadline and the retransmission timer.
    const auto until = timer ? std::min(deadline, now + *timer) : deadline;
    if (auto datagram = link.receive(until))
      client.Receive(*datagram);
    else if (timer && Clock::now() < deadline)
      client.Expire();
  }
  // A failed or closed channel reports why.
  if (client.GetState() != Channel::State::kEstablished) return client.Failure();
  // Anything the last step wrote still goes out.
  if (auto rest = client.Outgoing(); !rest.empty()) link.send(rest);
  return std::nullopt;
}

}  // namespace ddc::transport::dtls
