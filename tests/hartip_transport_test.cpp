// HART-IP: the message codec, the simulated transmitter served over TCP and UDP on the loopback
// address as any HART-IP client sees it, the server's answers to what a bad or idle peer sends,
// and the client against dead and odd servers.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>

#include "host/transport/hartip.h"
#include "host/transport/hartip_client.h"
#include "host/transport/hartip_server.h"
#include "host/transport/open.h"
#include "socket_peer.h"
#include "transport_script.h"

namespace hartip_transport_test {

namespace {

using namespace std::chrono_literals;
using ddc::hart::Bytes;
using ddc::transport::HartIpClient;
using ddc::transport::HartIpOptions;
using ddc::transport::HartIpServer;
using ddc::transport::HartIpServerOptions;
using ddc::transport::TransportError;
using socket_peer::Peer;
namespace hartip = ddc::transport::hartip;
using hartip::MessageId;
using hartip::MessageType;
using hartip::Protocol;

// For the tests of silence: a dead server is reported within a fraction of a second. Elsewhere
// the defaults leave a loaded machine time to answer.
const HartIpOptions kQuick{100ms, 3, 2000ms};

// Builds a session-initiate request with status 0 and the given sequence number, whose body asks
// for `inactivity_timer`; tests send it first so that what follows runs inside a session.
Bytes InitiateRequest(std::chrono::milliseconds inactivity_timer, std::uint16_t sequence = 1) {
  return hartip::Encode(MessageType::kRequest, MessageId::kSessionInitiate, 0, sequence,
                        hartip::SessionInitiateBody(inactivity_timer));
}

// A HART command 0 request to short address 0 with no data, encoded once for the tests that send a
// PDU of their own.
const auto kCommand0 = ddc::hart::EncodeFrame({ddc::hart::FrameType::kRequest, ddc::hart::Address::Short(0), 0, {}}, 0);

// A master's exchange, which must be answered within `most`.
void ExpectServedWithin(ddc::transport::Master& master, std::chrono::milliseconds most) {
  // Timed from before the call, so session setup on a first exchange counts against `most` too.
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_TRUE(master.Exchange(ddc::hart::Address::Short(0), 0));
  EXPECT_LT(std::chrono::steady_clock::now() - asked, most);
}

using Peers = std::vector<std::unique_ptr<Peer>>;

// Which of the peers the server has closed, each given `patience` to see it.
std::vector<bool> ClosedOnes(Peers& peers, std::chrono::milliseconds patience = 100ms) {
  std::vector<bool> closed;
  // Peers are waited on one after the other, so a peer that stays open costs the full `patience`.
  // The result is in the same order as `peers`.
  for (auto& peer : peers) closed.push_back(peer->ClosedWithin(patience));
  return closed;
}

// Byte by byte: version 1, request 0, PDU id 3, status 0, sequence 0x12 0x34, then byte count
// 0x000A, which is 10: the 8-byte header plus the 2-byte body.
TEST(HartIpMessage, EncodesAndParsesTheHeaderBigEndian) {
  const auto wire = hartip::Encode(MessageType::kRequest, MessageId::kPdu, 0, 0x1234, Bytes{0x82, 0x00});
  EXPECT_EQ(wire, (Bytes{1, 0, 3, 0, 0x12, 0x34, 0x00, 0x0A, 0x82, 0x00}));
  Bytes stream = wire;
  // With a trailing byte, Parse must report the size of the first message only, not of the whole
  // buffer.
  stream.push_back(0x01);  // the start of the next message
  const auto parsed = hartip::Parse(stream);
  ASSERT_EQ(parsed.kind, hartip::Parsed::Kind::kMessage);
  EXPECT_EQ(parsed.size, wire.size());
  EXPECT_EQ(parsed.message.header.sequence, 0x1234);
  EXPECT_TRUE(parsed.message.header.Is(MessageId::kPdu));
  EXPECT_EQ(parsed.message.body, (Bytes{0x82, 0x00}));
  // A 265-byte body makes 273 bytes with the header, more than a message may hold, so encoding
  // refuses it.
  EXPECT_THROW(hartip::Encode(MessageType::kRequest, MessageId::kPdu, 0, 0, Bytes(265)), ddc::hart::CodecError);
}

TEST(HartIpMessage, TellsWhatTheFrontOfAStreamHolds) {
  using Kind = hartip::Parsed::Kind;
  // Bytes 6 and 7 of each case are the big-endian byte count that Parse checks against the header
  // size, the bytes held and the largest message.
  const struct {
    Bytes bytes;
    Kind kind;
  } cases[] = {
      {{}, Kind::kIncomplete},
      {{1, 0, 2, 0, 0, 1, 0}, Kind::kIncomplete},          // shorter than the header
      {{1, 0, 3, 0, 0, 1, 0, 10, 0x82}, Kind::kIncomplete},  // shorter than its byte count
      {{1, 0, 2, 0, 0, 1, 0, 7}, Kind::kUnframed},         // a count below the header
      {{1, 0, 3, 0, 0, 1, 0x01, 0x11}, Kind::kUnframed},   // 273: above the largest message
      {{1, 0, 2, 0, 0, 1, 0, 8}, Kind::kMessage},
  };
  for (const auto& c : cases) EXPECT_EQ(hartip::Parse(c.bytes).kind, c.kind) << testing::PrintToString(c.bytes);
}

TEST(HartIpMessage, ReadsHostAndPort) {
  const struct {
    const char* text;
    const char* host;
    std::uint16_t port;
  } good[] = {
      {"127.0.0.1", "127.0.0.1", 5094}, {"127.0.0.1:20004", "127.0.0.1", 20004}, {"localhost:0", "localhost", 0},
      {"[::1]", "::1", 5094},           {"[::1]:7", "::1", 7},
  };
  for (const auto& c : good) {
    // A missing port means 5094, and brackets mark an IPv6 host, which is returned without them.
    const auto at = hartip::ParseEndpoint(c.text);
    EXPECT_EQ(at.host, c.host);
    EXPECT_EQ(at.port, c.port);
  }
  // ToString puts the brackets back, so an IPv6 endpoint reads as it was written.
  EXPECT_EQ(hartip::ParseEndpoint("[::1]:7").ToString(), "[::1]:7");
  // Refused, in order: nothing, no host, an empty port, a port above 65535, a port that is not a
  // number, an unclosed bracket, and text after the bracket that is not a port.
  for (const char* bad : {"", ":5094", "host:", "host:65536", "host:x", "[::1", "[::1]x"})
    EXPECT_THROW(hartip::ParseEndpoint(bad), std::invalid_argument) << bad;
}

// A simulated transmitter served on 127.0.0.1, on a port of its own, until the test ends.
class Served {
 public:
  // `device` is declared before `server_`, so it is built first and its simulator exists when the
  // server takes it. The server's constructor already holds the port (a taken address throws
  // there), so Port is valid before Run starts on the thread.
  explicit Served(Protocol protocol, HartIpServerOptions options = {}) : server_(device.sim, With(options, protocol)) {
    thread_ = std::thread([this] { server_.Run(); });
  }
  ~Served() {
    // Stop comes first so that the thread running Run can end and the join returns.
    server_.Stop();
    thread_.join();
  }
  std::uint16_t Port() const { return server_.Port(); }
  hartip::Endpoint At() const { return {"127.0.0.1", Port()}; }

  transport_script::Device device;

 private:
  static HartIpServerOptions With(HartIpServerOptions options, Protocol protocol) {
    // Port 0 lets the system pick a free port, so tests can run side by side. Every other option
    // stays as the test set it.
    options.listen = {"127.0.0.1", 0};
    options.protocol = protocol;
    return options;
  }
  HartIpServer server_;
  std::thread thread_;
};

class HartIpLink : public testing::TestWithParam<Protocol> {
 protected:
  // The raw peer's socket type follows the protocol under test: a stream for TCP, datagrams for
  // UDP.
  int SocketType() const { return GetParam() == Protocol::kTcp ? SOCK_STREAM : SOCK_DGRAM; }
  std::string Scheme() const { return GetParam() == Protocol::kTcp ? "hartip://" : "hartip+udp://"; }
};

TEST_P(HartIpLink, CarriesAHostsSessionWithTheResultsOfTheInMemoryLink) {
  Served served(GetParam());
  // Opened by URL, as a host would name it, rather than by building a client directly.
  const auto link = ddc::transport::Open(Scheme() + served.At().ToString());
  transport_script::ExpectSameAsInMemory(*link, served.device);
}

TEST_P(HartIpLink, ADeviceThatStaysSilentIsNoAnswerAndNoError) {
  Served served(GetParam());
  // Only the first exchange gets no answer. The second one shows that the session outlives a
  // silent device.
  served.device.sim.FailAt(1, ddc::sim::Fault::NoAnswer());
  HartIpClient client(served.At(), GetParam());
  ddc::transport::Master master(client);
  EXPECT_FALSE(master.Exchange(ddc::hart::Address::Short(0), 0));
  EXPECT_TRUE(master.Exchange(ddc::hart::Address::Short(0), 0));
  EXPECT_EQ(served.device.sim.Exchanges(), 2);  // no retry for a device that is silent
}

// What a peer gets for what it sends, in one session, one message after the other.
TEST_P(HartIpLink, AnswersWhatItCannotTakeWithTheStatusThatSaysWhy) {
  Served served(GetParam());
  Peer peer(SocketType(), served.Port());
  const auto command0 = ddc::hart::EncodeFrame({ddc::hart::FrameType::kRequest, ddc::hart::Address::Short(0), 0, {}}, 0);
  // The cases run in order on one peer. The first four meet no session. The "initiate" case opens
  // one, and every case after it runs inside that session.
  const struct {
    const char* what;
    Bytes message;
    MessageType type;
    std::uint8_t status;
  } cases[] = {
      {"PDU before the session", hartip::Encode(MessageType::kRequest, MessageId::kPdu, 0, 1, command0),
       MessageType::kResponse, hartip::kStatusAccessRestricted},
      {"keep-alive before the session", hartip::Encode(MessageType::kRequest, MessageId::kKeepAlive, 0, 2),
       MessageType::kResponse, hartip::kStatusAccessRestricted},
      {"initiate too short", hartip::Encode(MessageType::kRequest, MessageId::kSessionInitiate, 0, 3, Bytes{1, 0}),
       MessageType::kResponse, hartip::kStatusTooFewBytes},
      {"secondary master", hartip::Encode(MessageType::kRequest, MessageId::kSessionInitiate, 0, 4, Bytes{0, 0, 0, 9, 0}),
       MessageType::kResponse, hartip::kStatusInvalidSelection},
      {"initiate", hartip::Encode(MessageType::kRequest, MessageId::kSessionInitiate, 0, 5, hartip::SessionInitiateBody(5s)),
       MessageType::kResponse, hartip::kStatusOk},
      {"unknown message id", hartip::Encode(MessageType::kRequest, 9, 0, 6), MessageType::kNak,
       hartip::kStatusInvalidSelection},
      {"a response sent to the server", hartip::Encode(MessageType::kResponse, MessageId::kKeepAlive, 0, 7),
       MessageType::kNak, hartip::kStatusInvalidSelection},
      {"version 2", Bytes{2, 0, 2, 0, 0, 8, 0, 8}, MessageType::kNak, hartip::kStatusVersionNotSupported},
      {"empty PDU", hartip::Encode(MessageType::kRequest, MessageId::kPdu, 0, 9), MessageType::kResponse,
       hartip::kStatusTooFewBytes},
      {"PDU", hartip::Encode(MessageType::kRequest, MessageId::kPdu, 0, 10, command0), MessageType::kResponse,
       hartip::kStatusOk},
  };
  // The answer's type and status are checked for each case, and its sequence number must echo the
  // request's, which is read back by parsing the request.
  for (const auto& c : cases) {
    peer.Send(c.message);
    const auto answer = peer.Receive();
    ASSERT_TRUE(answer) << c.what;
    EXPECT_TRUE(answer->header.Is(c.type)) << c.what;
    EXPECT_EQ(answer->header.status, c.status) << c.what;
    EXPECT_EQ(answer->header.sequence, hartip::Parse(c.message).message.header.sequence) << c.what;
  }
  // Only the final PDU reaches the device. The one before the session and the empty one are
  // refused before any exchange.
  EXPECT_EQ(served.device.sim.Exchanges(), 1);
}

TEST_P(HartIpLink, ActsOnceOnARequestRepeatedUnderItsSequenceNumber) {
  Served served(GetParam());
  Peer peer(SocketType(), served.Port());
  peer.Send(hartip::Encode(MessageType::kRequest, MessageId::kSessionInitiate, 0, 1, hartip::SessionInitiateBody(5s)));
  ASSERT_TRUE(peer.Receive());
  const auto command0 = ddc::hart::EncodeFrame({ddc::hart::FrameType::kRequest, ddc::hart::Address::Short(0), 0, {}}, 0);
  // Sequence 2 is sent twice: the repeat is still answered with a body but not acted on, so only
  // sequences 2 and 3 count as device exchanges.
  for (std::uint16_t sequence : {2, 2, 3}) {
    peer.Send(hartip::Encode(MessageType::kRequest, MessageId::kPdu, 0, sequence, command0));
    const auto answer = peer.Receive();
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->body.empty());
  }
  EXPECT_EQ(served.device.sim.Exchanges(), 2);
}

TEST_P(HartIpLink, ServesNoMoreSessionsThanAllowedAndAGoodClientMeanwhile) {
  HartIpServerOptions options;
  options.max_sessions = 2;
  Served served(GetParam(), options);
  // Held in a unique_ptr so that it can be destroyed partway through, closing its session.
  auto first = std::make_unique<HartIpClient>(served.At(), GetParam());
  HartIpClient second(served.At(), GetParam());
  ddc::transport::Master one(*first), two(second);
  ASSERT_TRUE(one.Exchange(ddc::hart::Address::Short(0), 0));
  ASSERT_TRUE(two.Exchange(ddc::hart::Address::Short(0), 0));

  HartIpClient third(served.At(), GetParam());
  ddc::transport::Master three(third);
  try {
    // Both sessions are taken, so the third client's initiate is refused and the exchange throws,
    // with a message that names the server and the status.
    three.Exchange(ddc::hart::Address::Short(0), 0);
    ADD_FAILURE() << "a third session was opened";
  } catch (const TransportError& error) {
    EXPECT_EQ(std::string(error.what()), "HART-IP server " + served.At().ToString() + " refused the session: all sessions in use");
  }
  // A refused third session leaves the sessions already open working.
  EXPECT_TRUE(two.Exchange(ddc::hart::Address::Short(0), 0));

  first.reset();  // closes its session
  // The same client that was refused opens a session on its next exchange, once one is free.
  EXPECT_TRUE(three.Exchange(ddc::hart::Address::Short(0), 0));
}

TEST_P(HartIpLink, ClosesASessionAfterItsInactivityTimer) {
  HartIpServerOptions options;
  // The shortest allowed timer is lowered so that the 100 ms asked for below is granted as it is.
  options.inactivity_timers.shortest = 100ms;
  Served served(GetParam(), options);
  Peer peer(SocketType(), served.Port());
  peer.Send(InitiateRequest(100ms));
  ASSERT_TRUE(peer.Receive());
  // Over TCP the server closes the connection when the timer runs out. UDP has no connection, so
  // the session's end shows only in how the next message is answered.
  if (GetParam() == Protocol::kTcp) {
    EXPECT_TRUE(peer.ClosedWithin(500ms));
    return;
  }
  // 250 ms is well past the 100 ms timer, so the keep-alive meets no session and gets access
  // restricted.
  std::this_thread::sleep_for(250ms);
  peer.Send(hartip::Encode(MessageType::kRequest, MessageId::kKeepAlive, 0, 2));
  const auto answer = peer.Receive();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->header.status, hartip::kStatusAccessRestricted);
}

// A master asking for an inactivity timer outside the server's range gets the nearest one, and
// loses its session when that runs out: a few initiates cannot hold every session for weeks.
TEST_P(HartIpLink, GrantsTheNearestInactivityTimerItAllows) {
  HartIpServerOptions options;
  options.max_sessions = 3;
  // Timers from 200 ms to 400 ms are allowed. Three cases trace the rule: 300 ms is inside and
  // granted as asked, 0 is raised to 200 ms, and 0xFFFFFFFF ms is lowered to 400 ms, both with the
  // set-to-nearest status.
  options.inactivity_timers = {200ms, 400ms};
  Served served(GetParam(), options);
  const struct {
    std::chrono::milliseconds asked;
    std::uint8_t status;
    std::chrono::milliseconds granted;
  } cases[] = {
      {300ms, hartip::kStatusOk, 300ms},
      {0ms, hartip::kStatusSetToNearest, 200ms},
      {std::chrono::milliseconds(0xFFFFFFFF), hartip::kStatusSetToNearest, 400ms},
  };
  for (const auto& c : cases) {
    Peer peer(SocketType(), served.Port());
    peer.Send(InitiateRequest(c.asked));
    const auto answer = peer.Receive();
    ASSERT_TRUE(answer) << c.asked.count();
    EXPECT_EQ(answer->header.status, c.status) << c.asked.count();
    EXPECT_EQ(answer->body, hartip::SessionInitiateBody(c.granted)) << c.asked.count();
    // Each case closes its session so the three checks do not use up the three sessions allowed.
    peer.Send(hartip::Encode(MessageType::kRequest, MessageId::kSessionClose, 0, 2));
    ASSERT_TRUE(peer.Receive());
  }
  Peers greedy;  // every session, for as long as they can have it
  // The greedy peers take all three sessions and ask for the largest timer, which is cut to 400
  // ms.
  for (std::size_t i = 0; i < options.max_sessions; ++i) {
    greedy.push_back(std::make_unique<Peer>(SocketType(), served.Port()));
    greedy.back()->Send(InitiateRequest(std::chrono::milliseconds(0xFFFFFFFF)));
    ASSERT_TRUE(greedy.back()->Receive());
  }
  // 600 ms is past the 400 ms the greedy sessions were granted, so their sessions have ended and
  // one is free for the good client.
  std::this_thread::sleep_for(600ms);
  HartIpClient good(served.At(), GetParam());  // asks for 30 s, runs on 400 ms
  ddc::transport::Master master(good);
  EXPECT_TRUE(master.Exchange(ddc::hart::Address::Short(0), 0));
}

TEST_P(HartIpLink, ReportsADeadServerWithinItsTimeOut) {
  // Over UDP nothing ever answers. Over TCP the socket listens but never accepts, so connections
  // complete and then get no answer.
  socket_peer::Bound silent(SocketType(), GetParam() == Protocol::kTcp);  // TCP: connections wait, unanswered
  HartIpClient client({"127.0.0.1", silent.Port()}, GetParam(), kQuick);
  const auto start = std::chrono::steady_clock::now();
  try {
    // Any frame will do here, since no device ever sees it.
    client.Exchange(Bytes{0x02, 0x80, 0x00, 0x00, 0x82});
    ADD_FAILURE() << "no error";
  } catch (const TransportError& error) {
    EXPECT_EQ(std::string(error.what()), "no answer from 127.0.0.1:" + std::to_string(silent.Port()) + " after 3 tries");
  }
  // With kQuick's three tries the error comes well within a second, rather than after the default
  // wait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

INSTANTIATE_TEST_SUITE_P(TcpAndUdp, HartIpLink, testing::Values(Protocol::kTcp, Protocol::kUdp),
                         [](const auto& test) { return test.param == Protocol::kTcp ? "Tcp" : "Udp"; });

// A TCP server and a master in session with it, served while the test's other peers misbehave.
struct MasterInSession {
  explicit MasterInSession(const HartIpServerOptions& options) : served(Protocol::kTcp, options) {
    // Members are built in declaration order, so `client` and `master` exist by the time this
    // runs. The master's session is opened first, and the test's misbehaving peers then compete
    // with a session already in place.
    ExpectServedWithin(master, 1s);
  }
  Served served;
  HartIpClient client{served.At(), Protocol::kTcp};  // from 127.0.0.1
  ddc::transport::Master master{client};
};

TEST(HartIpServer, SurvivesBrokenAndSilentPeersWhileServingAGoodClient) {
  HartIpServerOptions options;
  // A 100 ms initiate timeout makes the silent and truncated connections close soon enough to
  // check below.
  options.initiate_timeout = 100ms;
  MasterInSession session(options);
  auto& [served, good, master] = session;

  Peer silent(SOCK_STREAM, served.Port());
  Peer truncated(SOCK_STREAM, served.Port());
  truncated.Send(Bytes{1, 0, 3, 0, 0, 1, 0, 40, 0x82});  // 40 bytes announced, 9 sent
  Peer unframed(SOCK_STREAM, served.Port());
  // A byte count of 4 is below the 8-byte header, so no message can be framed from it. The server
  // sends a too-few-bytes NAK and then closes the connection.
  unframed.Send(Bytes{1, 0, 3, 0, 0, 1, 0, 4});
  const auto refusal = unframed.Receive();
  ASSERT_TRUE(refusal);
  EXPECT_TRUE(refusal->header.Is(MessageType::kNak));
  EXPECT_EQ(refusal->header.status, hartip::kStatusTooFewBytes);
  EXPECT_TRUE(unframed.ClosedWithin(500ms));

  // The master is served between the broken peers and the timeouts that close them.
  EXPECT_TRUE(master.Exchange(ddc::hart::Address::Short(0), 0));
  EXPECT_TRUE(silent.ClosedWithin(500ms));
  EXPECT_TRUE(truncated.ClosedWithin(500ms));
  EXPECT_TRUE(master.Exchange(ddc::hart::Address::Short(0), 0));
}

// An answer to a datagram too short for a header would be larger than it, a reflector for
// whoever forges the sender; one too short for its byte count gets a NAK no larger than itself.
TEST(HartIpServer, AnswersNoDatagramTooShortForAHeader) {
  Served served(Protocol::kUdp);
  Peer peer(SOCK_DGRAM, served.Port());
  // Datagrams of 1, 3 and 7 bytes are all shorter than the header, so each must get no reply at
  // all within 200 ms.
  for (const Bytes& tiny : {Bytes{1}, Bytes{1, 0, 0}, Bytes{1, 0, 2, 0, 0, 1, 0}}) {
    peer.Send(tiny);
    EXPECT_FALSE(peer.Receive(200ms)) << testing::PrintToString(tiny);
  }
  // A whole header announcing 20 bytes with 9 sent: the NAK can be no larger than this datagram.
  peer.Send(Bytes{1, 0, 3, 0, 0, 7, 0, 20, 0x82});
  const auto answer = peer.Receive();
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->header.Is(MessageType::kNak));
  EXPECT_EQ(answer->header.status, hartip::kStatusTooFewBytes);
}

// Connections that initiate no session hold at most the allowance: each one past it closes the
// oldest of them. A master connecting meanwhile gets its session at once, also while more keep
// coming.
TEST(HartIpServer, ClosesTheOldestConnectionsWithoutASessionAndServesAMasterMeanwhile) {
  HartIpServerOptions options;
  // Four connections without a session are allowed at once.
  options.max_uninitiated = 4;
  Served served(Protocol::kTcp, options);
  Peers idle;
  // Tracing the rule: each idle connection past the fourth closes the oldest, which leaves the
  // last four. The good client's connection then closes the 97th, which leaves idle 98 to 100
  // open.
  for (int i = 0; i < 100; ++i) idle.push_back(std::make_unique<Peer>(SOCK_STREAM, served.Port()));
  HartIpClient good(served.At(), Protocol::kTcp);
  ddc::transport::Master master(good);
  ExpectServedWithin(master, 500ms);
  std::vector<bool> oldest_closed(100, true);
  std::fill(oldest_closed.end() - 3, oldest_closed.end(), false);  // the good one took the fourth place
  EXPECT_EQ(ClosedOnes(idle), oldest_closed);

  Peers more;
  // `more` is touched only by this thread until the join below, so the test thread does not read
  // it while it grows.
  std::thread attack([&] {
    for (int i = 0; i < 300; ++i) more.push_back(std::make_unique<Peer>(SOCK_STREAM, served.Port()));
  });
  // Each exchange must still be served within 500 ms while connections keep arriving.
  for (int i = 0; i < 10; ++i) ExpectServedWithin(master, 500ms);
  attack.join();
  HartIpClient later(served.At(), Protocol::kTcp);  // accepted after every connection before it
  ddc::transport::Master second(later);
  ExpectServedWithin(second, 500ms);
  const auto closed = ClosedOnes(more);
  // The `later` client's connection pushed out the oldest of the last four from `more`, so three
  // of them stay open.
  EXPECT_EQ(std::count(closed.begin(), closed.end(), false), 3);
  ExpectServedWithin(master, 500ms);
}

// With a bound per address, one address's connections close its own oldest without a session, or
// the new one when it has none: connections from other addresses stay.
TEST(HartIpServer, BoundsTheConnectionsFromOneAddress) {
  HartIpServerOptions options;
  options.max_per_address = 2;
  MasterInSession session(options);
  auto& [served, good, master] = session;

  Peer in_session(SOCK_STREAM);
  in_session.Connect(served.Port(), "127.0.0.2");
  in_session.Send(InitiateRequest(5s));
  ASSERT_TRUE(in_session.Receive());
  Peers idle;
  for (int i = 0; i < 3; ++i) {
    idle.push_back(std::make_unique<Peer>(SOCK_STREAM));
    idle.back()->Connect(served.Port(), "127.0.0.2");
  }
  // Traced: the first idle connection makes two from the address. The second closes the first, the
  // oldest without a session, and the third closes the second, which leaves only the last open.
  EXPECT_EQ(ClosedOnes(idle), (std::vector<bool>{true, true, false}));

  Peer second(SOCK_STREAM);
  second.Connect(served.Port(), "127.0.0.2");
  second.Send(InitiateRequest(5s));
  ASSERT_TRUE(second.Receive());
  // Connecting `second` closed the last idle connection, and its initiate then made two sessions
  // from the address.
  EXPECT_TRUE(idle.back()->ClosedWithin(100ms));
  Peer third(SOCK_STREAM);
  third.Connect(served.Port(), "127.0.0.2");
  // `third` is the only connection from the address without a session, so it is the one closed.
  EXPECT_TRUE(third.ClosedWithin(500ms)) << "two sessions from the address, none to close for it";

  in_session.Send(hartip::Encode(MessageType::kRequest, MessageId::kKeepAlive, 0, 2));
  const auto kept = in_session.Receive();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->header.status, hartip::kStatusOk);
  EXPECT_TRUE(master.Exchange(ddc::hart::Address::Short(0), 0));
}

// Time to initiate runs from the connection's start: what a peer says meanwhile, answered or
// refused, does not extend it.
TEST(HartIpServer, ClosesAConnectionThatTalksButNeverInitiates) {
  HartIpServerOptions options;
  // With 300 ms to initiate, every talker must be closed about that long after it connected.
  options.initiate_timeout = 300ms;
  MasterInSession session(options);
  auto& [served, good, master] = session;

  const Bytes said[] = {
      hartip::Encode(MessageType::kRequest, MessageId::kKeepAlive, 0, 1),    // access restricted
      hartip::Encode(MessageType::kRequest, MessageId::kPdu, 0, 1, kCommand0),  // access restricted
      hartip::Encode(MessageType::kRequest, 9, 0, 1),                          // NAK
      hartip::Encode(MessageType::kRequest, MessageId::kSessionInitiate, 0, 1, Bytes{1, 0}),  // too few bytes
  };
  Peers talkers;
  for (std::size_t i = 0; i < std::size(said); ++i)
    talkers.push_back(std::make_unique<Peer>(SOCK_STREAM, served.Port()));
  const auto start = std::chrono::steady_clock::now();
  std::vector<bool> open(std::size(said), true);
  // Rounds run until every talker has been closed, or for at most 2 s.
  while (std::count(open.begin(), open.end(), true) > 0 && std::chrono::steady_clock::now() - start < 2s) {
    for (std::size_t i = 0; i < std::size(said); ++i) {
      if (!open[i]) continue;
      talkers[i]->Send(said[i]);
      // A talker counts as closed once its message gets no answer within 200 ms, and it is not
      // sent to again.
      open[i] = talkers[i]->Receive(200ms).has_value();
    }
    // Each round also checks that the master in session is still served promptly.
    ExpectServedWithin(master, 500ms);
    std::this_thread::sleep_for(30ms);
  }
  EXPECT_EQ(open, std::vector<bool>(std::size(said), false));
  // The lower bound shows the closing waited for the timeout, and was not caused by a refused
  // message.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms);
}

std::chrono::nanoseconds ProcessCpuTime() {
  timespec used{};
  // The CPU time of every thread in the process, the server's thread included, so a busy accept
  // loop would show up here.
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
  return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

// The descriptor the next one opened would get: with the limit there, none can be opened.
rlim_t LowestFreeDescriptor() {
  // open returns the lowest free descriptor, and closing it frees that descriptor again. A limit
  // of that number therefore admits no new descriptor, because every lower one is in use.
  const int fd = open("/dev/null", O_RDONLY);
  close(fd);
  return static_cast<rlim_t>(fd);
}

// Out of descriptors, the server waits before it tries to accept again instead of trying as
// fast as it can, and accepts the waiting connection once there are descriptors again.
TEST(HartIpServer, WaitsWhileOutOfDescriptorsAndAcceptsOnceThereAreSome) {
#ifdef DDC_SANITIZED
  // The sanitizers open descriptors of their own to check a call, and report a false fault
  // when there are none.
  GTEST_SKIP() << "needs a process whose every descriptor is its own";
#endif
  Served served(Protocol::kTcp);
  // Its socket already exists, so connecting needs no new descriptor on the client side, while the
  // server's accept needs one and fails.
  Peer waiting(SOCK_STREAM);  // its socket opened before the limit
  rlimit usual{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &usual), 0);
  rlimit lowered = usual;
  lowered.rlim_cur = LowestFreeDescriptor();
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  // The kernel completes the connection and queues it, but the server cannot accept it while the
  // limit holds.
  waiting.Connect(served.Port());
  waiting.Send(InitiateRequest(5s));
  const auto before = ProcessCpuTime();
  // Over 500 ms, a server that retried accept as fast as it could would use far more than the 50
  // ms allowed below.
  std::this_thread::sleep_for(500ms);
  const auto spent = ProcessCpuTime() - before;
  // The limit is restored before any check that could return early, so later tests get their
  // descriptors back. The server can then accept the queued connection.
  setrlimit(RLIMIT_NOFILE, &usual);
  EXPECT_LT(spent, 50ms);
  const auto answer = waiting.Receive();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->header.status, hartip::kStatusOk);
}

TEST(HartIpServer, RefusesOptionsOutOfTheirRange) {
  transport_script::Device device;
  // Each change leaves all the other defaults in place and breaks one rule: at least one session
  // and no more than kMostSessions, at least one connection without a session, at least one per
  // address, and a timer range that starts above zero and does not end below its start.
  const std::function<void(HartIpServerOptions&)> bad[] = {
      [](auto& o) { o.max_sessions = 0; },
      [](auto& o) { o.max_sessions = ddc::transport::kMostSessions + 1; },
      [](auto& o) { o.max_uninitiated = 0; },
      [](auto& o) { o.max_per_address = 0; },
      [](auto& o) { o.inactivity_timers = {0ms, 1s}; },
      [](auto& o) { o.inactivity_timers = {2s, 1s}; },
  };
  for (const auto& change : bad) {
    HartIpServerOptions options;
    // Port 0, so a failure can only come from the option changed, not from a fixed port that is
    // already taken.
    options.listen.port = 0;
    change(options);
    EXPECT_THROW(HartIpServer(device.sim, options), std::invalid_argument);
  }
}

TEST(HartIpServer, RefusesAnAddressItCannotListenOn) {
  // `taken` already listens on the port, so the server's constructor cannot listen there and
  // throws a TransportError.
  socket_peer::Bound taken(SOCK_STREAM, true);
  transport_script::Device device;
  HartIpServerOptions options;
  options.listen = {"127.0.0.1", taken.Port()};
  EXPECT_THROW(HartIpServer(device.sim, options), TransportError);
}

// A server whose answers the test writes, for what a well-behaved one never sends.
class ScriptedAnswers : public testing::Test {
 protected:
  static Bytes Reply(const hartip::Message& request, MessageType type, std::uint8_t status, const Bytes& body = {}) {
    // Echoes the request's message id and sequence number, so the client can match the reply to
    // its request.
    return hartip::Encode(type, request.header.id, status, request.header.sequence, body);
  }
  static std::vector<Bytes> Sessions(const hartip::Message& request) {
    // Answers every message that is not a PDU with OK and the request's own body, which grants an
    // initiate the timer it asked for.
    return {Reply(request, MessageType::kResponse, hartip::kStatusOk, request.body)};
  }
  const Bytes frame_{0x02, 0x80, 0x00, 0x00, 0x82};
  const Bytes reply_{0x06, 0x80, 0x00, 0x02, 0x00, 0x00, 0x84};
};

TEST_F(ScriptedAnswers, PassesOverAResponseToAnotherSequenceNumber) {
  socket_peer::ScriptedServer server([&](const hartip::Message& request) -> std::vector<Bytes> {
    if (!request.header.Is(MessageId::kPdu)) return Sessions(request);
    // The stale reply carries the sequence number before the request's and comes first. The client
    // must pass over it and return the reply that matches.
    auto stale = request;
    --stale.header.sequence;
    return {Reply(stale, MessageType::kResponse, 0, Bytes{0x06, 0x80, 0x01}), Reply(request, MessageType::kResponse, 0, reply_)};
  });
  HartIpClient client({"127.0.0.1", server.Port()}, Protocol::kUdp);
  EXPECT_EQ(client.Exchange(frame_), reply_);
}

TEST_F(ScriptedAnswers, ReportsARefusalOfTheRequest) {
  socket_peer::ScriptedServer server([&](const hartip::Message& request) -> std::vector<Bytes> {
    if (!request.header.Is(MessageId::kPdu)) return Sessions(request);
    // A NAK with invalid selection must come back to the caller as a TransportError whose message
    // names the server and the status.
    return {Reply(request, MessageType::kNak, hartip::kStatusInvalidSelection)};
  });
  HartIpClient client({"127.0.0.1", server.Port()}, Protocol::kUdp);
  try {
    client.Exchange(frame_);
    ADD_FAILURE() << "no error";
  } catch (const TransportError& error) {
    EXPECT_EQ(std::string(error.what()),
              "HART-IP server 127.0.0.1:" + std::to_string(server.Port()) + " refused the request: invalid selection");
  }
}

TEST_F(ScriptedAnswers, InitiatesAsPrimaryMasterKeepsAliveAndClosesTheSession) {
  socket_peer::ScriptedServer server([&](const hartip::Message& request) -> std::vector<Bytes> {
    if (request.header.Is(MessageId::kSessionInitiate)) {
      // The session initiate asks for exactly the 90 ms given as the third option.
      EXPECT_EQ(request.body, hartip::SessionInitiateBody(90ms));
    }
    if (!request.header.Is(MessageId::kPdu)) return Sessions(request);
    return {Reply(request, MessageType::kResponse, 0, reply_)};
  });
  {
    HartIpClient client({"127.0.0.1", server.Port()}, Protocol::kUdp, {1000ms, 3, 90ms});  // keep-alive every 30 ms
    EXPECT_EQ(client.Exchange(frame_), reply_);
    // 200 ms leaves time for several keep-alives before the client is destroyed at the end of the
    // block.
    std::this_thread::sleep_for(200ms);
  }
  // Read after the client's destructor ran, so the last id is the close it sent.
  const auto ids = server.Ids();
  ASSERT_GE(ids.size(), 4u);
  EXPECT_EQ(ids.front(), static_cast<std::uint8_t>(MessageId::kSessionInitiate));
  EXPECT_EQ(ids[1], static_cast<std::uint8_t>(MessageId::kPdu));
  EXPECT_EQ(ids[2], static_cast<std::uint8_t>(MessageId::kKeepAlive));
  EXPECT_EQ(ids.back(), static_cast<std::uint8_t>(MessageId::kSessionClose));
}

TEST_F(ScriptedAnswers, OpensAgainASessionTheServerDropped) {
  bool dropped = false;
  socket_peer::ScriptedServer server([&](const hartip::Message& request) -> std::vector<Bytes> {
    if (!request.header.Is(MessageId::kPdu)) return Sessions(request);
    // std::exchange returns the old value, so only the first PDU gets access restricted. The
    // client then initiates again and resends the PDU, which gives the ids 0, 3, 0, 3.
    if (!std::exchange(dropped, true)) return {Reply(request, MessageType::kResponse, hartip::kStatusAccessRestricted)};
    return {Reply(request, MessageType::kResponse, 0, reply_)};
  });
  HartIpClient client({"127.0.0.1", server.Port()}, Protocol::kUdp);
  EXPECT_EQ(client.Exchange(frame_), reply_);
  const auto ids = server.Ids();
  EXPECT_EQ(ids, (std::vector<std::uint8_t>{0, 3, 0, 3}));
}

TEST(HartIpClient, ReportsARefusedConnection) {
  std::uint16_t port;
  {
    // Bound but not listening, and closed when the block ends, so a connection to the port is
    // refused.
    socket_peer::Bound closed(SOCK_STREAM, false);
    port = closed.Port();
  }
  HartIpClient client({"127.0.0.1", port}, Protocol::kTcp, kQuick);
  try {
    client.Exchange(Bytes{0x02, 0x80, 0x00, 0x00, 0x82});
    ADD_FAILURE() << "no error";
  } catch (const TransportError& error) {
    // The message ends with the system's text for the connect error.
    EXPECT_EQ(std::string(error.what()), "cannot connect to 127.0.0.1:" + std::to_string(port) + ": Connection refused");
  }
}

TEST(TransportOpen, TakesTheDevicesAHostCanName) {
  transport_script::Device device;
  // "sim" needs a simulator. Without one, as in the loop below, it is refused.
  EXPECT_TRUE(ddc::transport::Open("sim", &device.sim));
  EXPECT_TRUE(ddc::transport::Open("hartip://127.0.0.1:1"));  // connects on its first exchange
  EXPECT_TRUE(ddc::transport::Open("hartip+udp://[::1]"));
  // Schemes are matched exactly and case-sensitively, and a HART-IP URL needs a host after "//".
  for (const char* bad : {"sim", "hartip:/127.0.0.1", "hartip://", "serial:", "tcp://127.0.0.1", "SIM"})
    EXPECT_THROW(ddc::transport::Open(bad), std::invalid_argument) << bad;
  // A serial device that cannot be opened is a TransportError, not a malformed name.
  EXPECT_THROW(ddc::transport::Open("serial:/nonexistent/tty"), TransportError);
}

}  // namespace

}  // namespace hartip_transport_test
