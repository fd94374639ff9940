// Secured HART-IP: key files and client credentials, the audit log and direct PDU codecs, the
// server's policy for each kind of initiate, and our client against our server over TLS and DTLS
// on the loopback address: keys right and wrong, read-only clients, the audit log's records, a
// lost handshake datagram, and an independent client (OpenSSL's s_client) through a relay that
// sends the initiate itself.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "ddc/component.h"
#include "host/hart/frame.h"
#include "host/sim/transmitter.h"
#include "host/transport/hartip_audit.h"
#include "host/transport/hartip_client.h"
#include "host/transport/dtls.h"
#include "host/transport/hartip_direct.h"
#include "host/transport/hartip_server.h"
#include "host/transport/hartip_session.h"
#include "host/transport/master.h"
#include "host/transport/open.h"
#include "host/transport/psk.h"
#include "socket_peer.h"
#include "udp_relay.h"
#include "tool_process.h"

// Passed to `posix_spawnp` so the spawned openssl runs with this test's environment.
extern char** environ;

namespace hartip_security_test {

namespace {

using namespace std::chrono_literals;
using ddc::hart::Bytes;
using ddc::transport::HartIpClient;
using ddc::transport::HartIpOptions;
using ddc::transport::HartIpServer;
using ddc::transport::HartIpServerOptions;
using ddc::transport::KeyError;
using ddc::transport::PskCredential;
using ddc::transport::PskSlots;
using ddc::transport::SecretKey;
using ddc::transport::TransportError;
namespace hartip = ddc::transport::hartip;
namespace session_status = hartip::session_status;
using hartip::MessageId;
using hartip::MessageType;
using hartip::SecurityMode;

// 32 hex digits, a 16-byte key, the shortest length the parser takes.
const std::string kWriterKey = "00112233445566778899aabbccddeeff";
// 36 hex digits, an 18-byte key, so the two keys differ in length as well as in value.
const std::string kReaderKey = "ffeeddccbbaa99887766554433221100a5a5";
// Holds a comment line, an empty line, leading spaces and a tab separator. The parser must skip or
// tolerate each of them and still find exactly two clients.
const std::string kKeyFile = "# operators\nwriter " + kWriterKey + " rw\n\n  reader\t" + kReaderKey + " ro\n";

// Commands 17 (write message) and 6 (write polling address) write; the others read.
bool Writes(std::uint16_t command) { return command == 17 || command == 6; }

// Two lowercase digits per byte, so a parsed key can be compared directly with the hex strings
// above. Three chars hold two digits and the terminator.
std::string Hex(ddc::hart::ByteView bytes) {
  std::string text;
  char digits[3];
  for (const auto byte : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", unsigned{byte});
    text += digits;
  }
  return text;
}

// Shared and const, so several clients can hold the same credential. A malformed `hex` throws from
// `ParseHexKey`.
std::shared_ptr<const PskCredential> Credential(const std::string& identity, const std::string& hex) {
  return std::make_shared<const PskCredential>(PskCredential{identity, ddc::transport::ParseHexKey(hex, "test")});
}

// The permissions are set after writing, so `mode`, such as 0644 or 0600, is what the loader later
// sees.
std::string KeyFileAt(const std::string& name, const std::string& text, mode_t mode) {
  const auto path = ddc::test::TempPath(name);
  std::ofstream(path) << text;
  std::filesystem::permissions(path, static_cast<std::filesystem::perms>(mode));
  return path.string();
}

// --- key files ------------------------------------------------------------------------------------

TEST(PskKeyFile, TakesOneClientALineWithItsAccess) {
  // "keys" is only the name the parser uses for this text.
  const auto slots = PskSlots::Parse(kKeyFile, "keys");
  ASSERT_EQ(slots.All().size(), 2u);
  ASSERT_TRUE(slots.Find("writer"));
  EXPECT_TRUE(slots.Find("writer")->may_write);
  EXPECT_EQ(Hex(slots.Find("writer")->key.Bytes()), kWriterKey);
  ASSERT_TRUE(slots.Find("reader"));
  EXPECT_FALSE(slots.Find("reader")->may_write);
  // An unknown identity gives a null pointer rather than throwing.
  EXPECT_EQ(slots.Find("nobody"), nullptr);
}

// Errors say where and what, never the key, not even a malformed one.
TEST(PskKeyFile, RefusesMalformedLinesNamingTheLineButNeverTheKey) {
  // Each row breaks one rule. 30 hex digits give 15 bytes, below the minimum. 33 digits cannot
  // form whole bytes. 'g' is no hex digit. The access field is missing or is "rx". The same
  // identity appears twice, reported at its second line. Only comments and empty lines leave no
  // key.
  const struct {
    std::string text;
    std::string says;
  } bad[] = {
      {"a 00112233445566778899aabbccddee rw\n", "line 1: a key has 16 to 64 bytes"},
      {"# x\na 00112233445566778899aabbccddeeff0 rw\n", "line 2: a key is written as hex digits"},
      {"a 00112233445566778899aabbccddeefg rw\n", "line 1: a key is written as hex digits"},
      {"a 00112233445566778899aabbccddeeff\n", "line 1: expected IDENTITY HEXKEY rw|ro"},
      {"a 00112233445566778899aabbccddeeff rx\n", "line 1: expected IDENTITY HEXKEY rw|ro"},
      {"a 00112233445566778899aabbccddeeff rw\na 00112233445566778899aabbccddeeff ro\n",
       "line 2: identity a is given twice"},
      {"# nothing\n\n", "holds no key"},
  };
  for (const auto& [text, says] : bad) {
    try {
      PskSlots::Parse(text, "keys");
      ADD_FAILURE() << text;
    } catch (const KeyError& error) {
      const std::string what = error.what();
      EXPECT_NE(what.find(says), std::string::npos) << what;
      // "aabbccdd" occurs in every bad key above, so no part of any key may appear in the message.
      EXPECT_EQ(what.find("aabbccdd"), std::string::npos) << what;
    }
  }
}

TEST(PskKeyFile, RefusesAFileOthersCanReadAndDatesTheKeysByTheFile) {
  // Mode 644 lets others read the file. Loading must refuse it and name the chmod that fixes it.
  const auto open = KeyFileAt("keys644", kKeyFile, 0644);
  try {
    PskSlots::Load(open);
    ADD_FAILURE() << "mode 644 taken";
  } catch (const KeyError& error) {
    EXPECT_EQ(std::string(error.what()),
              "key file " + open + " is open to other users (mode 644); keep it private: chmod 600 " + open);
  }
  const auto kept = KeyFileAt("keys600", kKeyFile, 0600);
  // Floored to whole seconds because the stamp below sets zero nanoseconds. `Changed()` must then
  // equal `when` exactly.
  const auto when = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now() - 3h);
  const timespec stamp{std::chrono::system_clock::to_time_t(when), 0};
  const timespec times[2] = {stamp, stamp};
  // The same stamp is set for both access and modification time.
  ASSERT_EQ(utimensat(AT_FDCWD, kept.c_str(), times, 0), 0);
  const auto slots = PskSlots::Load(kept);
  EXPECT_EQ(slots.All().size(), 2u);
  EXPECT_EQ(slots.Changed(), when);
  std::filesystem::remove(open);
  std::filesystem::remove(kept);
}

TEST(PskCredential, ComesFromTheKeyFileOrTheEnvironment) {
  const auto file = KeyFileAt("client-keys", kKeyFile, 0600);
  // With no identity named, the test expects "writer", the file's first entry.
  EXPECT_EQ(ddc::transport::CredentialOf(file, std::nullopt).identity, "writer");
  const auto reader = ddc::transport::CredentialOf(file, "reader");
  EXPECT_EQ(Hex(reader.key.Bytes()), kReaderKey);
  EXPECT_THROW(ddc::transport::CredentialOf(file, "nobody"), KeyError);
  std::filesystem::remove(file);

  ::unsetenv(ddc::transport::kPskIdentityVariable);
  ::unsetenv(ddc::transport::kPskKeyVariable);
  // With neither a key file nor both environment variables there is no credential, and
  // `CredentialOf` throws.
  EXPECT_THROW(ddc::transport::CredentialOf(std::nullopt, std::nullopt), KeyError);
  ::setenv(ddc::transport::kPskIdentityVariable, "env-client", 1);
  ::setenv(ddc::transport::kPskKeyVariable, kWriterKey.c_str(), 1);
  const auto from_environment = ddc::transport::CredentialOf(std::nullopt, std::nullopt);
  EXPECT_EQ(from_environment.identity, "env-client");
  EXPECT_EQ(Hex(from_environment.key.Bytes()), kWriterKey);
  ::unsetenv(ddc::transport::kPskIdentityVariable);
  ::unsetenv(ddc::transport::kPskKeyVariable);
}

// --- codecs ---------------------------------------------------------------------------------------

hartip::AuditRecord SomeRecord(std::uint8_t last_byte) {
  // Every field gets a distinct value, so a misplaced offset in the codec shows up. `last_byte`
  // tells the records apart in the ring tests.
  hartip::AuditRecord record;
  record.ipv4 = {192, 0, 2, last_byte};
  record.client_port = 50123;
  record.server_port = 5094;
  // Eight different bytes show the byte order: they must appear as 1 to 8 at offsets 24 to 31 of
  // the record.
  record.connected = 0x0102030405060708;
  record.disconnected = 1'800'000'000;
  record.status = session_status::kWrites | session_status::kAborted;
  record.changes_at_start = 7;
  record.changes_at_end = 9;
  record.request_pdus = 0x01020304;
  record.response_pdus = 3;
  return record;
}

TEST(HartIpAuditLog, EncodesRecordsOfFiftyEightBytesAndReadsThemBack) {
  // The page fields are start 3, two timestamps, a zero and two records. The first two body bytes
  // must be the start (3) and the record count (2).
  hartip::AuditLogPage page{3, 1'700'000'000, 1'600'000'000, 0, {SomeRecord(1), SomeRecord(2)}};
  const auto body = hartip::EncodeAuditLog(page);
  ASSERT_EQ(body.size(), hartip::kAuditHeadBytes + 2 * hartip::kAuditRecordBytes);
  EXPECT_EQ(Bytes(body.begin(), body.begin() + 2), (Bytes{3, 2}));
  // The record size is big-endian at bytes 20 and 21, so changing byte 21 to 60 below announces
  // records of another size, which decoding refuses.
  EXPECT_EQ(Bytes(body.begin() + 20, body.begin() + 22), (Bytes{0, 58}));  // the record size
  const auto first = body.begin() + hartip::kAuditHeadBytes;
  EXPECT_EQ(Bytes(first, first + 4), (Bytes{192, 0, 2, 1}));
  EXPECT_EQ(Bytes(first + 24, first + 32), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));  // connect time
  EXPECT_EQ(hartip::DecodeAuditLog(body), page);

  auto other_size = body;
  other_size[21] = 60;
  EXPECT_THROW(hartip::DecodeAuditLog(other_size), ddc::hart::CodecError);
  // A body one byte short of its records, and a three-byte body, must both be refused.
  EXPECT_THROW(hartip::DecodeAuditLog(Bytes(body.begin(), body.end() - 1)), ddc::hart::CodecError);
  EXPECT_THROW(hartip::DecodeAuditLog(Bytes{0, 0, 1}), ddc::hart::CodecError);
}

TEST(HartIpAuditLog, KeepsTheNewestSessionsFirstInABoundedRingAndPagesThroughThem) {
  std::uint16_t changes = 0;
  // Holds at most four sessions. The lambda gives the change counter that each record reads when
  // it opens and closes.
  hartip::AuditLog log([&] { return changes; }, {}, 4);
  std::vector<hartip::AuditLog::Id> ids;
  // Six opens into four places push out the sessions with last bytes 1 and 2.
  for (std::uint8_t n = 1; n <= 6; ++n) ids.push_back(log.Open(SomeRecord(n)));
  EXPECT_EQ(log.Find(ids[0]), nullptr);  // pushed out
  ++changes;
  // The counter moved to 1 before the close, so session 6 records 1 as its count at the end.
  log.Close(ids[5]);
  // Records come newest first, so the session with last byte 6 leads and the one with 3 is last.
  const auto all = hartip::DecodeAuditLog(log.Answer(hartip::AuditLogRequest(0, 10)));
  ASSERT_EQ(all.records.size(), 4u);
  EXPECT_EQ(all.records[0].ipv4[3], 6);
  EXPECT_EQ(all.records[3].ipv4[3], 3);
  EXPECT_NE(all.records[0].disconnected, 0u);
  EXPECT_EQ(all.records[0].changes_at_end, 1);
  // A still-open session reports the counter as it is now (1) for its end, while its start stays
  // 0.
  EXPECT_EQ(all.records[1].disconnected, 0u);  // still open: the counter as it is now
  EXPECT_EQ(all.records[1].changes_at_end, 1);
  EXPECT_EQ(all.records[1].changes_at_start, 0);
  // Start 2 skips the two newest, 6 and 5. A count of 1 then gives the session with last byte 4.
  const auto page = hartip::DecodeAuditLog(log.Answer(hartip::AuditLogRequest(2, 1)));
  EXPECT_EQ(page.start, 2);
  ASSERT_EQ(page.records.size(), 1u);
  EXPECT_EQ(page.records[0].ipv4[3], 4);
  // A start past the last record gives an empty page, not an error.
  EXPECT_TRUE(hartip::DecodeAuditLog(log.Answer(hartip::AuditLogRequest(9, 1))).records.empty());
  EXPECT_THROW(log.Answer(Bytes{0}), ddc::hart::CodecError);
}

TEST(HartIpDirectPdu, EncodesCommandsByNumberCountAndDataAndReadsThemBack) {
  // The PDU holds three commands: 0x0100 with no data, 17 with 24 bytes and 12 with two bytes.
  const hartip::DirectPdu pdu{0x40, 0, {{0x0100, {}}, {17, Bytes(24, 0x41)}, {12, {1, 2}}}};
  const auto body = hartip::EncodeDirectPdu(pdu);
  // The first two bytes come from the header, then command 0x0100 big-endian as 0x01 0x00, then
  // its data count 0.
  EXPECT_EQ(Bytes(body.begin(), body.begin() + 5), (Bytes{0x40, 0, 0x01, 0x00, 0}));
  EXPECT_EQ(hartip::DecodeDirectPdu(body), pdu);

  // These are a one-byte and a two-byte header, a command number with no count, and a count of 3
  // followed by only two data bytes.
  const Bytes bad[] = {{0}, {0, 0}, {0, 0, 0, 12}, {0, 0, 0, 12, 3, 1, 2}};
  for (const auto& body_of : bad) EXPECT_THROW(hartip::DecodeDirectPdu(body_of), ddc::hart::CodecError);
  hartip::DirectPdu crowded;
  crowded.commands.resize(hartip::kMaxDirectCommands + 1);
  EXPECT_THROW(hartip::EncodeDirectPdu(crowded), ddc::hart::CodecError);
  crowded.commands.pop_back();
  // The limit holds on decoding too: appending command 1 with no data to a full PDU must be
  // refused.
  auto too_many = hartip::EncodeDirectPdu(crowded);
  too_many.insert(too_many.end(), {0, 1, 0});
  EXPECT_THROW(hartip::DecodeDirectPdu(too_many), ddc::hart::CodecError);
}

// --- the server's policy, message by message ------------------------------------------------------

class EchoDevice final : public ddc::transport::FrameHandler {
 public:
  std::optional<Bytes> Handle(ddc::hart::ByteView request) override {
    return ddc::hart::EncodeFrame(ddc::hart::MakeReply(ddc::hart::DecodeFrame(request), {0, 0}), 0);
  }
};

// `version` 1 asks for a plain session and 2 for a secured one. The 30 s body is the inactivity
// time asked for.
Bytes Initiate(std::uint8_t version, std::uint16_t sequence = 1) {
  return hartip::Encode(MessageType::kRequest, MessageId::kSessionInitiate, 0, sequence,
                        hartip::SessionInitiateBody(30s), version);
}

// An answer without a reply is parsed as empty bytes instead of throwing on `value()`.
hartip::Message Answered(const hartip::ServerSession::Answer& answer) {
  return hartip::Parse(answer.reply.value_or(Bytes{})).message;
}

std::shared_ptr<const PskSlots> Slots() { return std::make_shared<const PskSlots>(PskSlots::Parse(kKeyFile, "keys")); }

TEST(HartIpSecurityPolicy, AnswersEachInitiateAsTheServersKeysAndModeSay) {
  const struct {
    const char* what;
    bool keys;
    SecurityMode mode;
    std::uint8_t version;
    std::uint8_t status;
    bool open;
    bool start_tls;
    std::uint16_t recorded;
  } cases[] = {
      {"v2 to a keyless server", false, SecurityMode::kRequired, 2, hartip::kStatusSecurityNotInitialized, false, false,
       session_status::kBadInitialization},
      {"v1 to a keyless server", false, SecurityMode::kRequired, 1, hartip::kStatusOk, true, false,
       session_status::kInsecure},
      {"v1 where required", true, SecurityMode::kRequired, 1, hartip::kStatusVersionNotSupported, false, false,
       session_status::kBadInitialization | session_status::kInsecure},
      {"v1 where optional", true, SecurityMode::kOptional, 1, hartip::kStatusOk, true, false,
       session_status::kInsecure},
      {"v2 with keys", true, SecurityMode::kRequired, 2, hartip::kStatusOk, true, true, 0},
  };
  // Each case gets its own shared state and device, so the audit log holds exactly that case's one
  // session.
  for (const auto& c : cases) {
    EchoDevice device;
    hartip::ServerShared shared(device, 2, {}, {c.keys ? Slots() : nullptr, c.mode, Writes});
    hartip::ServerSession session(shared);
    const auto answer = session.Handle(hartip::Parse(Initiate(c.version)));
    const auto reply = Answered(answer);
    EXPECT_EQ(reply.header.status, c.status) << c.what;
    EXPECT_EQ(reply.header.version, c.version) << c.what;
    EXPECT_EQ(session.Open(), c.open) << c.what;
    EXPECT_EQ(answer.start_tls, c.start_tls) << c.what;
    const auto log = hartip::DecodeAuditLog(shared.audit.Answer(hartip::AuditLogRequest(0, 5)));
    ASSERT_EQ(log.records.size(), 1u) << c.what;
    EXPECT_EQ(log.records[0].status, c.recorded) << c.what;
    // A refused initiate closes the session at once, so its record already has a disconnect time.
    EXPECT_EQ(log.records[0].disconnected != 0, !c.open) << c.what;
  }
}

TEST(HartIpSecurityPolicy, WarnsSecuredClientsOfAnInsecureSessionAndKeepsTheirMessagesToTheirVersion) {
  EchoDevice device;
  hartip::ServerShared shared(device, 4, {}, {Slots(), SecurityMode::kOptional, Writes});
  auto insecure = std::make_unique<hartip::ServerSession>(shared);
  // Security is optional here, so a version 1 initiate opens an insecure session.
  ASSERT_EQ(Answered(insecure->Handle(hartip::Parse(Initiate(1)))).header.status, hartip::kStatusOk);
  // Version 1 knows neither direct PDUs nor the audit log.
  const auto audit = Answered(insecure->Handle(hartip::Parse(hartip::Encode(
      MessageType::kRequest, MessageId::kReadAuditLog, 0, 2, hartip::AuditLogRequest(0, 1), hartip::kVersion))));
  EXPECT_TRUE(audit.header.Is(MessageType::kNak));

  hartip::ServerSession secured(shared);
  // While that insecure session lives, a secured initiate is answered with
  // `kStatusInsecureSessionExists`.
  EXPECT_EQ(Answered(secured.Handle(hartip::Parse(Initiate(2)))).header.status, hartip::kStatusInsecureSessionExists);
  // Before its handshake completes nothing else is taken.
  const auto early =
      secured.Handle(hartip::Parse(hartip::Encode(MessageType::kRequest, MessageId::kKeepAlive, 0, 2, {}, 2)));
  EXPECT_TRUE(early.close);
  // Destroying the insecure session lets the next secured initiate through.
  insecure.reset();
  hartip::ServerSession later(shared);
  EXPECT_EQ(Answered(later.Handle(hartip::Parse(Initiate(2)))).header.status, hartip::kStatusOk);
  // Stands in for the TLS handshake by marking the session secured with the reader's slot.
  later.Secured(shared.security.slots->Find("reader"));
  const auto v1_in_v2 =
      Answered(later.Handle(hartip::Parse(hartip::Encode(MessageType::kRequest, MessageId::kKeepAlive, 0, 3))));
  EXPECT_EQ(v1_in_v2.header.status, hartip::kStatusVersionNotSupported);
}

// --- our client against our server, over TLS and DTLS ----------------------------------------

// A UDP master whose secured handshake has not completed within this is dropped, where a test
// waits for it; elsewhere the default leaves a loaded machine time to start a client.
constexpr auto kQuickUdpHandshake = 300ms;

// The simulated transmitter served on 127.0.0.1 with the test's key file, until the test ends.
class SecuredServer {
 public:
  // The timers are the range of inactivity times the server grants. `udp_handshake` is used only
  // on UDP.
  explicit SecuredServer(std::optional<SecurityMode> mode = SecurityMode::kRequired,
                         hartip::TimerRange timers = {1000ms, 600'000ms}, hartip::Protocol protocol = hartip::Protocol::kTcp,
                         std::chrono::milliseconds udp_handshake = ddc::transport::kDefaultInitiateTimeout)
      : protocol_(protocol), server_(sim, Options(mode, timers, udp_handshake)) {
    // The server runs on its own thread from construction. The destructor stops it before joining,
    // or the join would never return.
    thread_ = std::thread([this] { server_.Run(); });
  }
  ~SecuredServer() {
    server_.Stop();
    thread_.join();
  }
  hartip::Endpoint At() const { return {"127.0.0.1", server_.Port()}; }
  std::uint16_t Port() const { return server_.Port(); }

  hartip::Protocol Protocol() const { return protocol_; }

  // A DTLS client whose key the server drops without a word gives up after the reply time-out
  // times the tries.
  HartIpClient Client(const std::string& identity, const std::string& key,
                      std::chrono::milliseconds reply_timeout = ddc::transport::kDefaultHartIpReplyTimeout) const {
    HartIpOptions options;
    options.reply_timeout = reply_timeout;
    options.psk = Credential(identity, key);
    return HartIpClient(At(), protocol_, options);
  }

  std::unique_ptr<ddc::IDDDataModel> description = ddc::CreateDataModel();
  ddc::sim::SimulatedTransmitter sim{*description};

 private:
  HartIpServerOptions Options(std::optional<SecurityMode> mode, hartip::TimerRange timers,
                              std::chrono::milliseconds udp_handshake) {
    HartIpServerOptions options;
    options.listen = {"127.0.0.1", 0};
    options.protocol = protocol_;
    if (protocol_ == hartip::Protocol::kUdp) options.initiate_timeout = udp_handshake;
    options.inactivity_timers = timers;
    // With no mode the server gets no keys and takes only plain sessions.
    if (mode) options.security = {Slots(), *mode, Writes};
    // The audit log's change counts come from the simulator's count of configuration changes.
    options.change_counter = [this] { return sim.ConfigurationChanges(); };
    return options;
  }
  hartip::Protocol protocol_;
  HartIpServer server_;
  std::thread thread_;
};

// The tests that hold for secured sessions on TCP and UDP alike.
class SecuredHartIp : public testing::TestWithParam<hartip::Protocol> {};
INSTANTIATE_TEST_SUITE_P(OnTcpAndUdp, SecuredHartIp, testing::Values(hartip::Protocol::kTcp, hartip::Protocol::kUdp),
                         [](const auto& protocol) { return protocol.param == hartip::Protocol::kTcp ? "Tcp" : "Udp"; });

// Command 17's data: the message, 32 characters packed into 24 bytes.
const Bytes kMessage(24, 0x82);

// Two exchanges per call: command 0 to short address 0 for the identity, then `command` to the
// long address built from the identity's data bytes 3, 4 and 11 to 13. No answer to command 0
// gives an empty result.
std::optional<ddc::hart::Frame> Ask(HartIpClient& client, std::uint8_t command, const Bytes& data = {}) {
  ddc::transport::Master master(client);
  const auto identity = master.Exchange(ddc::hart::Address::Short(0), 0);
  if (!identity) return std::nullopt;
  const auto& d = identity->data;
  const auto device =
      ddc::hart::Address::Long(d[3], d[4], static_cast<std::uint32_t>(d[11] << 16 | d[12] << 8 | d[13]));
  return master.Exchange(device, command, data);
}

// Reading the log opens a reader session of its own, which becomes the log's newest, still-open
// record.
hartip::AuditLogPage AuditLogOf(const SecuredServer& server) {
  auto client = server.Client("reader", kReaderKey);
  return client.ReadAuditLog(0, 255);
}

TEST_P(SecuredHartIp, AWriterReadsAndWritesAndItsSessionIsRecordedWithItsWrites) {
  SecuredServer server(SecurityMode::kRequired, {1000ms, 600'000ms}, GetParam());
  {
    auto writer = server.Client("writer", kWriterKey);
    const auto read = Ask(writer, 12);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->data[0], 0);
    const auto written = Ask(writer, 17, kMessage);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->data[0], 0);
  }  // closed by the client
  EXPECT_EQ(server.sim.ConfigurationChanges(), 1);
  const auto log = AuditLogOf(server);
  // Newest first: the reader session reading the log is at 0 and the writer at 1.
  ASSERT_EQ(log.records.size(), 2u);  // the reader's own session first
  EXPECT_EQ(log.records[0].disconnected, 0u);
  const auto& writer = log.records[1];
  EXPECT_EQ(writer.status, session_status::kWrites);
  EXPECT_EQ(writer.ipv4, (std::array<std::uint8_t, 4>{127, 0, 0, 1}));
  EXPECT_EQ(writer.server_port, server.Port());
  EXPECT_NE(writer.disconnected, 0u);
  EXPECT_EQ(writer.changes_at_start, 0);
  EXPECT_EQ(writer.changes_at_end, 1);
  // Two calls to `Ask` send four requests: command 0 and command 12, then command 0 and command
  // 17.
  EXPECT_EQ(writer.request_pdus, 4u);  // command 0 and the command, twice
  EXPECT_EQ(writer.response_pdus, 4u);
  EXPECT_NE(log.powered_up, 0u);
  EXPECT_NE(log.security_changed, 0u);
}

TEST_P(SecuredHartIp, AReadOnlyClientReadsButItsWritesAreRefusedWithAccessRestricted) {
  SecuredServer server(SecurityMode::kRequired, {1000ms, 600'000ms}, GetParam());
  auto reader = server.Client("reader", kReaderKey);
  // The reader's write reaches the device address but is answered with the access-restricted
  // response code, and nothing changes.
  const auto refused = Ask(reader, 17, kMessage);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->data[0], ddc::hart::kResponseAccessRestricted);
  const auto read = Ask(reader, 12);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->data[0], 0);
  EXPECT_EQ(server.sim.ConfigurationChanges(), 0);

  // Several commands in one direct PDU, each answered by itself.
  const auto direct = reader.Direct({0, 0, {{12, {}}, {17, kMessage}, {0x1234, {}}}});
  ASSERT_EQ(direct.commands.size(), 3u);
  EXPECT_EQ(direct.commands[0].number, 12);
  EXPECT_EQ(direct.commands[0].data.size(), 1u + 24u);  // response code and the message
  EXPECT_EQ(direct.commands[0].data[0], 0);
  EXPECT_EQ(direct.commands[1].data, Bytes{ddc::hart::kResponseAccessRestricted});
  EXPECT_EQ(direct.commands[2].data, Bytes{ddc::hart::kCommErrorFlag});  // no 16-bit commands here
  EXPECT_EQ(server.sim.ConfigurationChanges(), 0);
  auto writer = server.Client("writer", kWriterKey);
  // Command 12 after 17 in the same PDU already reads back the written message, so commands run in
  // their PDU order.
  const auto written = writer.Direct({0, 0, {{17, kMessage}, {12, {}}}});
  EXPECT_EQ(written.commands[0].data[0], 0);
  EXPECT_EQ(Bytes(written.commands[1].data.begin() + 1, written.commands[1].data.end()), kMessage);
  EXPECT_EQ(written.device_status & ddc::hart::kStatusConfigurationChanged, ddc::hart::kStatusConfigurationChanged);
}

// The cause in one line, and no key in it.
TEST_P(SecuredHartIp, AFailedHandshakeSaysWhyInOneLine) {
  // The short UDP handshake limit lets the server drop the failed handshakes before the log is
  // read.
  SecuredServer server(SecurityMode::kRequired, {1000ms, 600'000ms}, GetParam(), kQuickUdpHandshake);
  const std::string wrong = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
  const struct {
    std::string identity;
    std::string key;
    std::string says;
  } cases[] = {
      {"writer", wrong, "wrong pre-shared key"},
      {"stranger", kWriterKey, "the server knows no such PSK identity"},
  };
  for (const auto& c : cases) {
    // A 100 ms reply time-out keeps the failing UDP handshakes short.
    auto client = server.Client(c.identity, c.key, 100ms);
    try {
      client.Exchange(ddc::hart::EncodeFrame({ddc::hart::FrameType::kRequest, ddc::hart::Address::Short(0), 0, {}}, 0));
      ADD_FAILURE() << c.identity;
    } catch (const TransportError& error) {
      const std::string what = error.what();
      EXPECT_EQ(what, "secured HART-IP session with 127.0.0.1:" + std::to_string(server.Port()) + " failed: " + c.says);
      // The key given must not appear in the error, whether it was right or wrong.
      EXPECT_EQ(what.find(c.key), std::string::npos);
    }
  }
  // Over UDP nothing tells the server that a client with another key gave up: it drops the
  // handshake when its time is up.
  if (GetParam() == hartip::Protocol::kUdp) std::this_thread::sleep_for(kQuickUdpHandshake + 100ms);
  const auto log = AuditLogOf(server);
  // The reader's own session is at 0, and the two failed handshakes follow with bad
  // initialization.
  ASSERT_EQ(log.records.size(), 3u);
  EXPECT_EQ(log.records[1].status, session_status::kBadInitialization);
  EXPECT_EQ(log.records[2].status, session_status::kBadInitialization);
}

TEST_P(SecuredHartIp, EachVersionIsToldWhenTheServerTakesOnlyTheOther) {
  SecuredServer secured(SecurityMode::kRequired, {1000ms, 600'000ms}, GetParam());
  // A plain client against the secured server, and below a keyed client against a keyless one.
  HartIpClient plain(secured.At(), GetParam());
  SecuredServer keyless(std::nullopt, {1000ms, 600'000ms}, GetParam());
  auto hopeful = keyless.Client("writer", kWriterKey);
  // On UDP the suggested schemes carry "+udp".
  const std::string udp = GetParam() == hartip::Protocol::kUdp ? "+udp" : "";
  const std::pair<HartIpClient*, std::string> cases[] = {
      {&plain, "refused the session: the server requires a secured session (version 2): use hartips" + udp +
                   ":// with a key"},
      {&hopeful,
       "refused the session: the server takes version 1 sessions only (security not initialized): use "
       "hartip" + udp + "://"},
  };
  for (const auto& [client, says] : cases) {
    try {
      client->Exchange(
          ddc::hart::EncodeFrame({ddc::hart::FrameType::kRequest, ddc::hart::Address::Short(0), 0, {}}, 0));
      ADD_FAILURE() << says;
    } catch (const TransportError& error) {
      EXPECT_NE(std::string(error.what()).find(says), std::string::npos) << error.what();
    }
  }
}

// Insecure sessions where security is optional, one timed out and one dropped, as the log shows.
TEST(SecuredHartIp, RecordsInsecureSessionsThatTimedOutOrWereDropped) {
  // A 20 ms lower bound on the inactivity timer lets the quiet session time out within the test.
  SecuredServer server(SecurityMode::kOptional, {20ms, 600'000ms});
  {
    // Leaving the block closes this session normally, so it is recorded as insecure only, with the
    // two requests of `Ask`.
    HartIpClient plain(server.At(), hartip::Protocol::kTcp);
    ASSERT_TRUE(Ask(plain, 12));
  }
  socket_peer::Peer quiet(SOCK_STREAM, server.Port());
  // Asks for 20 ms of inactivity and then says nothing more, so the server must close it on time.
  quiet.Send(
      hartip::Encode(MessageType::kRequest, MessageId::kSessionInitiate, 0, 1, hartip::SessionInitiateBody(20ms)));
  ASSERT_TRUE(quiet.Receive());
  EXPECT_TRUE(quiet.ClosedWithin(1000ms));
  {
    // Closed by this side right after the reply, so the server records it as aborted.
    socket_peer::Peer dropped(SOCK_STREAM, server.Port());
    dropped.Send(Initiate(1));
    ASSERT_TRUE(dropped.Receive());
  }
  // Read in one session until the server has seen the dropped connection go.
  auto reader = server.Client("reader", kReaderKey);
  auto log = reader.ReadAuditLog(0, 255);
  // Waits up to 100 × 20 ms for the dropped session, at index 1, to show a disconnect time,
  // re-reading the log within the same reader session.
  for (int tries = 0; tries < 100 && log.records.size() == 4 && log.records[1].disconnected == 0; ++tries) {
    std::this_thread::sleep_for(20ms);
    log = reader.ReadAuditLog(0, 255);
  }
  // Newest first: the reader, then dropped, quiet and plain.
  ASSERT_EQ(log.records.size(), 4u);
  EXPECT_EQ(log.records[1].status, session_status::kInsecure | session_status::kAborted);
  EXPECT_EQ(log.records[2].status, session_status::kInsecure | session_status::kTimedOut);
  EXPECT_EQ(log.records[3].status, session_status::kInsecure);
  EXPECT_EQ(log.records[3].request_pdus, 2u);
}

// --- an independent client ----------------------------------------------------------------------

// Copies bytes both ways between two sockets until either side closes.
void Relay(int a, int b) {
  // Both sockets are watched for input. A poll that times out after 5 s or fails ends the relay.
  pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
  std::uint8_t chunk[4096];
  while (poll(fds, 2, 5000) > 0) {
    for (int i = 0; i < 2; ++i) {
      // POLLHUP is included so a closed side is read, gives 0 and ends the relay.
      if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
      const auto got = recv(fds[i].fd, chunk, sizeof chunk, 0);
      // MSG_NOSIGNAL keeps a send to a closed socket from raising SIGPIPE. A short send ends the
      // relay too.
      if (got <= 0 || send(fds[1 - i].fd, chunk, static_cast<std::size_t>(got), MSG_NOSIGNAL) != got) return;
    }
  }
}

bool OpensslPresent() { return std::system("openssl version > /dev/null 2>&1") == 0; }

// OpenSSL's s_client with `args`, given a secured keep-alive on its standard input once
// `started` has run; what it prints, up to a HART-IP header's worth.
Bytes OpensslAnswer(std::vector<std::string> args, const std::function<void()>& started) {
  int to_stdin[2], from_stdout[2];
  // Returns no bytes when a pipe cannot be made. The check below then fails on the empty answer.
  if (pipe(to_stdin) != 0 || pipe(from_stdout) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_stdin[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from_stdout[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The child closes the pipe ends it does not use, so only this process holds them.
  posix_spawn_file_actions_addclose(&actions, to_stdin[1]);
  posix_spawn_file_actions_addclose(&actions, from_stdout[0]);
  args.insert(args.begin(), {"openssl", "s_client", "-quiet"});
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t openssl = 0;
  const bool spawned = posix_spawnp(&openssl, "openssl", &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  // The child's ends are closed here too, so a read from `from_stdout[0]` sees end of file once
  // openssl exits.
  close(to_stdin[0]);
  close(from_stdout[1]);
  Bytes answer;
  if (spawned) {
    // Runs before anything is written, so the relay can accept openssl's connection first.
    started();
    const auto keep_alive =
        hartip::Encode(MessageType::kRequest, MessageId::kKeepAlive, 0, 2, {}, hartip::kSecureVersion);
    if (write(to_stdin[1], keep_alive.data(), keep_alive.size()) == static_cast<ssize_t>(keep_alive.size())) {
      std::uint8_t chunk[64];
      // Reads until a full HART-IP header has arrived, each read waiting at most 5 s.
      while (answer.size() < hartip::kHeaderBytes && socket_peer::Readable(from_stdout[0], 5000ms)) {
        const auto got = read(from_stdout[0], chunk, sizeof chunk);
        if (got <= 0) break;
        answer.insert(answer.end(), chunk, chunk + got);
      }
    }
    // `-quiet` keeps s_client running after its input, so it is stopped here.
    kill(openssl, SIGTERM);
    waitpid(openssl, nullptr, 0);
  }
  close(to_stdin[1]);
  close(from_stdout[0]);
  return answer;
}

void ExpectKeepAliveAnswered(const Bytes& answer) {
  const auto parsed = hartip::Parse(answer);
  ASSERT_EQ(parsed.kind, hartip::Parsed::Kind::kMessage) << Hex(answer);
  EXPECT_TRUE(parsed.message.header.Is(MessageType::kResponse));
  EXPECT_TRUE(parsed.message.header.Is(MessageId::kKeepAlive));
  EXPECT_EQ(parsed.message.header.version, hartip::kSecureVersion);
  EXPECT_EQ(parsed.message.header.status, hartip::kStatusOk);
}

// The test sends the plain-text initiate, then OpenSSL's s_client runs the handshake through a
// relay and carries a keep-alive, whose answer comes back through it.
TEST(SecuredHartIp, OpensslsClientCompletesTheHandshakeAfterThePlainInitiate) {
  if (!OpensslPresent()) GTEST_SKIP() << "openssl is not installed";
  SecuredServer server;
  // The initiate goes in plain text over this raw socket. Then the same socket carries the TLS
  // records that openssl sends through the relay.
  socket_peer::Peer to_server(SOCK_STREAM, server.Port());
  to_server.Send(Initiate(2));
  const auto granted = to_server.Receive();
  ASSERT_TRUE(granted);
  ASSERT_EQ(granted->header.status, hartip::kStatusOk);

  socket_peer::Bound relay_at(SOCK_STREAM, true);
  int from_openssl = -1;
  std::thread relay;
  const auto answer = OpensslAnswer({"-connect", "127.0.0.1:" + std::to_string(relay_at.Port()), "-psk", kWriterKey,
                                     "-psk_identity", "writer", "-tls1_2"},
                                    [&] {
                                      // The relay is accepted only if openssl connects within 5 s.
                                      // Otherwise no relay thread starts and the answer stays
                                      // empty.
                                      if (!socket_peer::Readable(relay_at.Fd(), 5000ms)) return;
                                      from_openssl = accept(relay_at.Fd(), nullptr, nullptr);
                                      relay = std::thread([&] { Relay(from_openssl, to_server.Fd()); });
                                    });
  if (relay.joinable()) {
    // Shutting the socket down makes the relay's next recv return 0, so its thread ends and can be
    // joined.
    shutdown(from_openssl, SHUT_RDWR);
    relay.join();
    close(from_openssl);
  }
  ExpectKeepAliveAnswered(answer);
}

// The plain-text initiate of a secured session, sent from the relay's port and granted.
void ExpectInitiateGranted(socket_peer::Relay& relay) {
  // The relay sends the initiate from the same port that later carries the DTLS records, so the
  // server ties them to one session.
  relay.SendToServer(Initiate(2));
  const auto granted = relay.ReceiveFromServer();
  ASSERT_TRUE(granted);
  ASSERT_EQ(hartip::Parse(*granted).message.header.status, hartip::kStatusOk);
}

// The same over UDP: the relay sends the initiate from its port, then carries s_client's DTLS
// handshake (cookie exchange included) and records from that same port, in each of the suites.
TEST(SecuredHartIpOverUdp, OpensslsClientCompletesTheHandshakeAfterThePlainInitiate) {
  if (!OpensslPresent()) GTEST_SKIP() << "openssl is not installed";
  SecuredServer server(SecurityMode::kRequired, {1000ms, 600'000ms}, hartip::Protocol::kUdp);
  for (const auto* suite : {"PSK-AES128-GCM-SHA256", "PSK-AES128-CBC-SHA256", "PSK-AES128-CCM"}) {
    SCOPED_TRACE(suite);
    // A new relay per suite gives a new port, and with it a new session.
    socket_peer::Relay relay(server.Port());
    ASSERT_NO_FATAL_FAILURE(ExpectInitiateGranted(relay));
    relay.Start();
    ExpectKeepAliveAnswered(OpensslAnswer({"-dtls1_2", "-connect", "127.0.0.1:" + std::to_string(relay.Port()), "-psk",
                                           kWriterKey, "-psk_identity", "writer", "-cipher", suite},
                                          [] {}));
  }
}

// --- over UDP: DTLS -------------------------------------------------------------------------------

// Quick enough that a handshake lost for good fails in a fraction of a second.
HartIpOptions QuickUdp(const std::string& identity, const std::string& key) {
  HartIpOptions options;
  // 100 ms per reply lets a lost datagram be sent again quickly.
  options.reply_timeout = 100ms;
  options.psk = Credential(identity, key);
  return options;
}

TEST(SecuredHartIpOverUdp, AHandshakeDatagramLostOnceIsSentAgain) {
  SecuredServer server(SecurityMode::kRequired, {1000ms, 600'000ms}, hartip::Protocol::kUdp);
  // Towards the server: the plain-text initiate, then the client's first hello, lost.
  socket_peer::Relay relay(server.Port(), [](bool to_server, int before) { return to_server && before == 1; });
  relay.Start();
  HartIpClient client({"127.0.0.1", relay.Port()}, hartip::Protocol::kUdp, QuickUdp("writer", kWriterKey));
  const auto read = Ask(client, 12);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->data[0], 0);
}

// From the port of a secured session, only its records count: a plain message, a record of
// another session or noise gets nothing, and the session goes on.
TEST(SecuredHartIpOverUdp, DropsWhatIsNoRecordOfTheSecuredSession) {
  SecuredServer server(SecurityMode::kRequired, {1000ms, 600'000ms}, hartip::Protocol::kUdp);
  socket_peer::Relay at(server.Port());
  ASSERT_NO_FATAL_FAILURE(ExpectInitiateGranted(at));
  // A DTLS channel driven by hand through the relay, with a 20 ms retransmission time.
  ddc::transport::dtls::Channel channel(*Credential("writer", kWriterKey), 20ms);
  const ddc::transport::dtls::DatagramLink link{[&](ddc::hart::ByteView d) { at.SendToServer(Bytes(d.begin(), d.end())); },
                                                [&](auto until) {
                                                  return at.ReceiveFromServer(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                      until - std::chrono::steady_clock::now()));
                                                }};
  // An empty result means the handshake completed.
  ASSERT_EQ(ddc::transport::dtls::Handshake(channel, link, std::chrono::steady_clock::now() + 2000ms), std::nullopt);

  const auto keep_alive = hartip::Encode(MessageType::kRequest, MessageId::kKeepAlive, 0, 3, {}, hartip::kSecureVersion);
  // A plain keep-alive and two byte strings that are no records of this session each get no answer
  // within 50 ms.
  for (const auto& stray : {keep_alive, Bytes(40, 23), Bytes{23, 0xFE, 0xFD}}) {
    at.SendToServer(stray);
    EXPECT_FALSE(at.ReceiveFromServer(50ms));
  }
  // A real record on the same port is still answered, so the strays did not end the session.
  channel.Send(keep_alive);
  at.SendToServer(channel.Outgoing());
  const auto records = at.ReceiveFromServer();
  ASSERT_TRUE(records);
  channel.Receive(*records);
  const auto answer = channel.Read();
  ASSERT_TRUE(answer);
  const auto parsed = hartip::Parse(*answer);
  EXPECT_TRUE(parsed.message.header.Is(MessageId::kKeepAlive));
  EXPECT_EQ(parsed.message.header.status, hartip::kStatusOk);
}

// --- ddc: the server's options, the client's key, and no key in any output ----------------------

void ExpectNoKeyIn(const ddc::test::ToolRun& run, const std::string& what) {
  // Both keys are checked in output and error of every run, whichever key that run used.
  for (const auto& key : {kWriterKey, kReaderKey}) {
    EXPECT_EQ(run.out.find(key), std::string::npos) << what;
    EXPECT_EQ(run.err.find(key), std::string::npos) << what;
  }
}

// ddc on `device` as the client of `identity` in the key file `keys`.
ddc::test::ToolRun RunAs(const std::string& device, const std::string& keys, const char* identity,
                         const std::vector<std::string>& args) {
  // The identity names which client in the key file this run acts as.
  std::vector<std::string> all = {"--device", device, "--psk-file", keys, "--psk-identity", identity};
  all.insert(all.end(), args.begin(), args.end());
  return ddc::test::RunDdc(all);
}

// `ddc simulate` serving the clients of a key file of its own on the loopback address, stopped at
// the end of the test whatever it found.
class SecuredSimulation {
 public:
  // `keys` is declared first because `Arguments` reads it while `server` is built, and `device`
  // needs the port `server` reports.
  SecuredSimulation(const std::string& name, const std::string& scheme, const std::vector<std::string>& options)
      : keys(KeyFileAt(name, kKeyFile, 0600)), server(ddc::test::StartDdc(Arguments(options))),
        device(scheme + "://127.0.0.1:" + ddc::test::ServedPort(server)) {}
  ~SecuredSimulation() {
    // Stops the server unless the test already did, so a failed assertion leaves no process
    // behind.
    if (!stopped_) Stopped();
    std::filesystem::remove(keys);
  }
  // ddc on the device as the client of `identity`.
  ddc::test::ToolRun As(const char* identity, const std::vector<std::string>& args) const {
    return RunAs(device, keys, identity, args);
  }
  ddc::test::ToolRun Stopped() {
    stopped_ = true;
    // SIGTERM is sent only if the process was started.
    if (server.pid > 0) kill(server.pid, SIGTERM);
    return ddc::test::Finished(server);
  }

  const std::string keys;
  const ddc::test::StartedDdc server;
  const std::string device;

 private:
  std::vector<std::string> Arguments(const std::vector<std::string>& options) const {
    std::vector<std::string> all = {"simulate", "--listen", "127.0.0.1:0", "--psk-file", keys};
    all.insert(all.end(), options.begin(), options.end());
    return all;
  }
  bool stopped_ = false;
};

TEST(SecuredHartIpTool, ServesSecuredClientsOnlyAndNeverShowsAKey) {
  const auto open_keys = KeyFileAt("open-keys", kKeyFile, 0644);
  // The key file is open to others, so the tool refuses it with exit code 2 and the same message
  // the loader gives.
  const auto refused = ddc::test::RunDdc({"simulate", "--listen", "127.0.0.1:0", "--psk-file", open_keys});
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_EQ(refused.err, "ddc: key file " + open_keys +
                             " is open to other users (mode 644); keep it private: chmod 600 " + open_keys + "\n");
  // Refused from the address alone, before anything binds. A documentation address no machine
  // holds: even a check that let it pass could not listen there.
  const auto exposed = ddc::test::RunDdc({"simulate", "--listen", "192.0.2.1:0"});
  EXPECT_EQ(exposed.exit_code, 2);
  EXPECT_NE(exposed.err.find("--insecure"), std::string::npos) << exposed.err;

  SecuredSimulation served("served-keys", "hartips", {});
  const auto read = served.As("reader", {"read", "message"});
  EXPECT_EQ(read.exit_code, 0) << read.err;
  const auto refused_write = served.As("reader", {"write", "message=NOT YOURS"});
  EXPECT_EQ(refused_write.exit_code, 3);
  EXPECT_NE(refused_write.err.find("response code 16"), std::string::npos) << refused_write.err;
  const auto written = served.As("writer", {"write", "message=SECURED"});
  EXPECT_EQ(written.exit_code, 0) << written.err;
  // Dropping the first 7 characters, "hartips", and prefixing "hartip" gives the plain scheme for
  // the same address and port.
  const auto plain = ddc::test::RunDdc({"--device", "hartip" + served.device.substr(7), "read", "tag"});
  EXPECT_EQ(plain.exit_code, 4);
  EXPECT_NE(plain.err.find("requires a secured session"), std::string::npos) << plain.err;
  const auto log = served.As("reader", {"audit-log", "--json"});
  EXPECT_EQ(log.exit_code, 0) << log.err;
  const auto records = nlohmann::json::parse(log.out)["records"];
  // Newest first: this audit-log session, the refused plain one, the writer, the refused reader
  // write and the first read.
  ASSERT_EQ(records.size(), 5u) << log.out;
  EXPECT_EQ(records[1]["status"], nlohmann::json::array({"bad-initialization", "insecure"}));
  EXPECT_EQ(records[2]["status"], nlohmann::json::array({"writes"}));
  EXPECT_EQ(records[2]["changes_at_end"], 1);
  for (const auto& run : {refused, read, refused_write, written, plain, log}) ExpectNoKeyIn(run, run.err);
  const auto stopped = served.Stopped();
  EXPECT_EQ(stopped.exit_code, 0) << stopped.err;
  ExpectNoKeyIn(stopped, "the server");
  std::filesystem::remove(open_keys);
}

// The same key file served over UDP: the client's scheme, read-only refusals and a refused
// handshake as the tool reports them.
TEST(SecuredHartIpTool, ServesSecuredClientsOverUdp) {
  SecuredSimulation served("udp-keys", "hartips+udp", {"--udp"});
  const auto written = served.As("writer", {"write", "message=OVER DTLS"});
  EXPECT_EQ(written.exit_code, 0) << written.err;
  const auto refused_write = served.As("reader", {"write", "message=NOT YOURS"});
  EXPECT_EQ(refused_write.exit_code, 3);
  EXPECT_NE(refused_write.err.find("response code 16"), std::string::npos) << refused_write.err;
  // With no `--psk-file` given, the credential comes from these environment variables, cleared
  // again straight after the run.
  setenv("DDC_PSK_IDENTITY", "stranger", 1);
  setenv("DDC_PSK_KEY", kWriterKey.c_str(), 1);
  const auto stranger = ddc::test::RunDdc({"--device", served.device, "read", "tag"});
  unsetenv("DDC_PSK_IDENTITY");
  unsetenv("DDC_PSK_KEY");
  EXPECT_EQ(stranger.exit_code, 4);
  EXPECT_NE(stranger.err.find("secured HART-IP session with 127.0.0.1:" + ddc::test::ServedPort(served.server) +
                              " failed: the server knows no such PSK identity\n"),
            std::string::npos)
      << stranger.err;
  // The failure is reported in exactly one line.
  EXPECT_EQ(std::count(stranger.err.begin(), stranger.err.end(), '\n'), 1);
  for (const auto& run : {written, refused_write, stranger}) ExpectNoKeyIn(run, run.err);
  EXPECT_EQ(served.Stopped().exit_code, 0);
}

}  // namespace

}  // namespace hartip_security_test
