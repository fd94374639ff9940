// DTLS with pre-shared keys on bytes alone: a client and a server channel joined by a test wire
// that can lose or replace datagrams, so the handshake, the cookie exchange, retransmission and
// the records are seen without sockets.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "host/transport/dtls.h"

namespace dtls_channel_test {

namespace {

using namespace std::chrono_literals;
using ddc::hart::Bytes;
using ddc::transport::PskCredential;
using ddc::transport::PskSlots;
using ddc::transport::SecretKey;
using ddc::transport::dtls::Channel;
using ddc::transport::dtls::ServerContext;
using State = Channel::State;

const Bytes kKey(16, 0x5A);
const Bytes kOtherKey(16, 0xA5);
constexpr auto kQuickRetransmit = 5ms;

// The server knows one client: "tank-1" with kKey.
const PskSlots kSlots = PskSlots::Parse("tank-1 5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a rw\n", "test keys");
ServerContext Server() { return ServerContext(kSlots); }

PskCredential Key(const std::string& identity, const Bytes& key) { return {identity, SecretKey(key)}; }

// DTLS handshake message type of the first record of a datagram (content type 22).
int HandshakeType(const Bytes& datagram) {
  constexpr std::size_t kRecordHeader = 13;
  if (datagram.size() <= kRecordHeader || datagram[0] != 22) return -1;
  return datagram[kRecordHeader];
}
constexpr int kClientHello = 1;
constexpr int kServerHello = 2;
constexpr int kHelloVerifyRequest = 3;

// Carries datagrams both ways until neither side has any to send. `lose` sees each one (true:
// towards the server) and drops it when it says so.
using Loss = std::function<bool(bool to_server, const Bytes& datagram)>;
void Carry(Channel& client, Channel& server, const Loss& lose = {}) {
  for (int round = 0; round < 32; ++round) {
    const auto up = client.Outgoing();
    if (!up.empty() && !(lose && lose(true, up))) server.Receive(up);
    const auto down = server.Outgoing();
    if (!down.empty() && !(lose && lose(false, down))) client.Receive(down);
    if (up.empty() && down.empty()) return;
  }
}

// Lets the client's retransmission timer run out, then carries what it sends again.
void RetransmitAndCarry(Channel& client, Channel& server, const Loss& lose = {}) {
  const auto left = client.TimerLeft();
  ASSERT_TRUE(left) << "the client waits for nothing";
  std::this_thread::sleep_for(*left + 1ms);
  client.Expire();
  Carry(client, server, lose);
}

TEST(DtlsChannel, HandshakeWithTheRightKeyCarriesMessagesBothWays) {
  const auto context = Server();
  Channel server(context, "127.0.0.1:40000");
  Channel client(Key("tank-1", kKey));
  Carry(client, server);
  ASSERT_EQ(client.GetState(), State::kEstablished) << client.Failure();
  ASSERT_EQ(server.GetState(), State::kEstablished) << server.Failure();
  ASSERT_TRUE(server.Client(kSlots));
  EXPECT_EQ(server.Client(kSlots)->identity, "tank-1");

  client.Send(Bytes{2, 0, 3, 0, 0, 1, 0, 8});
  client.Send(Bytes{2, 0, 2, 0, 0, 2, 0, 8});
  const auto records = client.Outgoing();
  EXPECT_EQ(std::search(records.begin(), records.end(), kKey.begin(), kKey.end()), records.end());
  server.Receive(records);
  EXPECT_EQ(server.Read(), (Bytes{2, 0, 3, 0, 0, 1, 0, 8}));
  EXPECT_EQ(server.Read(), (Bytes{2, 0, 2, 0, 0, 2, 0, 8}));
  EXPECT_FALSE(server.Read());
  server.Send(Bytes{9, 9});
  client.Receive(server.Outgoing());
  EXPECT_EQ(client.Read(), Bytes({9, 9}));
}

TEST(DtlsChannel, RefusedHandshakesSayWhy) {
  const auto context = Server();
  {
    Channel server(context, "127.0.0.1:40000");
    Channel client(Key("tank-9", kKey));
    Carry(client, server);
    EXPECT_EQ(client.GetState(), State::kFailed);
    EXPECT_EQ(client.Failure(), "the server knows no such PSK identity");
    EXPECT_EQ(server.GetState(), State::kFailed);
  }
  {
    // DTLS drops a record it cannot decrypt without a word: the client's Finished under another key
    // goes unanswered, which the client can tell from the state it waits in.
    Channel server(context, "127.0.0.1:40000");
    Channel client(Key("tank-1", kOtherKey));
    Carry(client, server);
    EXPECT_EQ(client.GetState(), State::kHandshaking);
    EXPECT_TRUE(client.AwaitingServerFinished());
    EXPECT_NE(server.GetState(), State::kEstablished);
    client.Send(Bytes{1, 2, 3});
    EXPECT_TRUE(client.Outgoing().empty()) << "nothing is sent before the handshake";
  }
}

TEST(DtlsChannel, TheCookieIsBoundToThePeerItWasGivenTo) {
  const auto context = Server();
  Channel server(context, "127.0.0.1:40000");
  Channel elsewhere(context, "127.0.0.1:40001");
  Channel client(Key("tank-1", kKey));

  const auto hello = client.Outgoing();
  ASSERT_EQ(HandshakeType(hello), kClientHello);
  server.Receive(hello);
  const auto verify = server.Outgoing();
  ASSERT_EQ(HandshakeType(verify), kHelloVerifyRequest) << "a first hello gets a cookie, no state";
  client.Receive(verify);
  const auto hello_with_cookie = client.Outgoing();

  elsewhere.Receive(hello_with_cookie);
  EXPECT_NE(HandshakeType(elsewhere.Outgoing()), kServerHello) << "another peer's cookie is no good";
  EXPECT_NE(elsewhere.GetState(), State::kEstablished);
  server.Receive(hello_with_cookie);
  const auto server_hello = server.Outgoing();
  EXPECT_EQ(HandshakeType(server_hello), kServerHello);
  client.Receive(server_hello);
  Carry(client, server);
  EXPECT_EQ(client.GetState(), State::kEstablished);
}

// Each flight of the handshake lost once: the client's timer sends its flight again and the
// server answers it again, also once it has finished (its last flight lost).
TEST(DtlsChannel, AFlightLostOnceIsSentAgain) {
  const auto context = Server();
  for (int lost = 0; lost < 6; ++lost) {
    SCOPED_TRACE("datagram " + std::to_string(lost) + " lost");
    Channel server(context, "127.0.0.1:40000");
    Channel client(Key("tank-1", kKey), kQuickRetransmit);
    int seen = 0;
    const Loss lose_one = [&](bool, const Bytes&) { return seen++ == lost; };
    Carry(client, server, lose_one);
    ASSERT_NE(client.GetState(), State::kEstablished) << "nothing was lost";
    RetransmitAndCarry(client, server);
    EXPECT_EQ(client.GetState(), State::kEstablished) << client.Failure();
    EXPECT_EQ(server.GetState(), State::kEstablished) << server.Failure();
    EXPECT_FALSE(client.TimerLeft());
  }
}

TEST(DtlsChannel, DatagramsThatAreNoRecordOfTheAssociationAreDropped) {
  const auto context = Server();
  Channel server(context, "127.0.0.1:40000");
  Channel client(Key("tank-1", kKey));
  Carry(client, server);
  Channel other_server(context, "127.0.0.1:40000");
  Channel other_client(Key("tank-1", kKey));
  Carry(other_client, other_server);
  ASSERT_EQ(server.GetState(), State::kEstablished);

  other_client.Send(Bytes{1, 2, 3});
  client.Send(Bytes{4, 5, 6});
  const auto genuine = client.Outgoing();
  auto tampered = genuine;
  tampered.back() ^= 1;
  const Bytes plain = {2, 0, 3, 0, 0, 1, 0, 8};
  for (const auto& datagram : {other_client.Outgoing(), tampered, plain, Bytes(40, 23)}) {
    server.Receive(datagram);
    EXPECT_FALSE(server.Read());
    EXPECT_EQ(server.GetState(), State::kEstablished);
  }
  server.Receive(genuine);
  EXPECT_EQ(server.Read(), Bytes({4, 5, 6}));
  server.Receive(genuine);
  EXPECT_FALSE(server.Read()) << "a replayed record is read once";
}

TEST(DtlsChannel, CloseEndsTheAssociationOnBothSides) {
  const auto context = Server();
  Channel server(context, "127.0.0.1:40000");
  Channel client(Key("tank-1", kKey));
  Carry(client, server);
  server.Close();
  client.Receive(server.Outgoing());
  EXPECT_EQ(server.GetState(), State::kClosed);
  EXPECT_EQ(client.GetState(), State::kClosed);
}

}  // namespace

}  // namespace dtls_channel_test
