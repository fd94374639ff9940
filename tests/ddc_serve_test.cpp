// ddc serve as its users meet it: a process answering HTTP. The error answers, the rule that
// requests with a body carry JSON, one method at a time, and what a write brings into the menus.

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "ddc/component.h"
#include "host/sim/transmitter.h"
#include "host/transport/hartip_server.h"
#include "tool_process.h"

namespace ddc_serve_test {

namespace {

using nlohmann::json;
using ddc::test::ReadFile;

// Tests the `ddc serve` HTTP server end to end by starting the ddc binary as a child process and
// talking to it over loopback, through httplib clients or raw sockets. Served starts the process
// on port 0 and reads the chosen port from its stdout. On destruction it sends SIGTERM and checks
// for a clean stop, so every test also checks shutdown. Request, ValueOf, EndOf and PngRows turn
// answers into JSON, event-stream ends and pixel rows. Tests built on HartIpDevice put a
// test-controlled simulated transmitter behind HART-IP, so a run can be held or silenced in its
// middle. The last tests cover passwords, roles, the change log and TLS.
constexpr const char* kJson = "application/json";
constexpr const char* kReadTable = "ReadTableFromDevice_StdLin";
constexpr const char* kWriteTable = "WriteTableToDevice_StdLin";
// The number of points in a table; Table builds this many, and answers and error texts are checked
// against it.
constexpr std::size_t kPoints = 32;
// How long a ddc process may take to start or to end: a sanitized build is slow at both.
constexpr std::chrono::seconds kPatience(10);

// `ddc serve` on a free port of the loopback address, stopped with SIGTERM at the end.
class Served {
  // Interval between reads of the process's stdout while waiting for its port: with kPatience of
  // 10 s, at most 500 reads.
  static constexpr std::chrono::milliseconds kStep{20};

 public:
  explicit Served(std::vector<std::string> device = {}, const std::vector<std::string>& options = {}) {
    device.insert(device.end(), {"serve", "--listen", "127.0.0.1:0"});
    device.insert(device.end(), options.begin(), options.end());
    started_ = ddc::test::StartDdc(device);
    // Polls until the process has printed its address or kPatience has passed; on timeout port_
    // stays 0, which tests catch with ASSERT_NE(server.Port(), 0).
    for (auto waited = std::chrono::milliseconds(0); waited < kPatience && port_ == 0; waited += kStep) {
      const auto said = ReadFile(started_.out_path);
      if (const auto end = said.find("/ until "); end != std::string::npos)
        port_ = std::stoi(said.substr(said.rfind(':', end) + 1));
      else
        std::this_thread::sleep_for(kStep);
    }
  }
  // Runs in every test, including those whose server never printed a port, so every test also
  // checks that SIGTERM ends the process with exit code 0 and a final "stopped" line.
  ~Served() {
    kill(started_.pid, SIGTERM);
    const auto stopped = ddc::test::Finished(started_);
    EXPECT_EQ(stopped.exit_code, 0) << stopped.err;
    EXPECT_TRUE(stopped.out.ends_with("stopped\n")) << stopped.out;
  }
  int Port() const { return port_; }
  // What it has printed on stdout so far.
  std::string Said() const { return ReadFile(started_.out_path); }
  // A fresh client per call, so tests can hold several at once; the 10 s read timeout bounds
  // requests that wait on a held device.
  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(std::chrono::seconds(10));
    return client;
  }

 private:
  ddc::test::StartedDdc started_;
  int port_ = 0;
};

// Status 0 and a null body mean no answer arrived at all.
struct Answer {
  int status = 0;
  json body;
  std::string content_type;
};

// Any method other than GET or PUT is sent as a POST, and a GET sends no body or content type.
Answer Request(const Served& server, const std::string& method, const std::string& path, const std::string& body = "{}",
               const std::string& content_type = kJson) {
  auto client = server.Client();
  httplib::Result result = method == "GET"  ? client.Get(path)
                           : method == "PUT" ? client.Put(path, body, content_type)
                                             : client.Post(path, body, content_type);
  // A failed connection yields the default Answer, status 0, so the caller's status check fails
  // instead of dereferencing an empty result.
  if (!result) return {};
  // No answer may carry a CORS header, so a page from another origin cannot read what the server
  // answers.
  EXPECT_FALSE(result->has_header("Access-Control-Allow-Origin")) << path;
  // Parsing with exceptions off turns a non-JSON body into a discarded value instead of throwing,
  // so the status check still reports.
  return {result->status, json::parse(result->body, nullptr, false), result->get_header_value("Content-Type")};
}

// The variable's shown value as text, or "" when the answer has no "value" field.
std::string ValueOf(const Served& server, const std::string& variable) {
  return Request(server, "GET", "/api/variables/" + variable).body.value("value", "");
}

// Point n is (n * level_step, n * volume_step): Table(0.25, 3) gives point 4 as level 1.0, volume
// 12.
json Table(double level_step, double volume_step) {
  json points = json::array();
  for (std::size_t n = 0; n < kPoints; ++n) points.push_back({{"level", level_step * n}, {"volume", volume_step * n}});
  return {{"points", points}};
}

// The answer's body as text: a saved configuration or a report.
std::string Document(const Served& server, const std::string& path, std::string& content_type) {
  const auto answer = server.Client().Post(path, "{}", kJson);
  if (!answer) return {};
  EXPECT_EQ(answer->status, 200) << path << ": " << answer->body;
  content_type = answer->get_header_value("Content-Type");
  return answer->body;
}

// The configuration is checked to come back as JSON, the same text that a later load, plan or diff
// posts back.
std::string SavedConfiguration(const Served& server) {
  std::string content_type;
  const auto saved = Document(server, "/api/config/save", content_type);
  EXPECT_EQ(content_type, kJson);
  return saved;
}

// The events of a run from its first to its end, and its end's data.
json EndOf(const std::string& events) {
  // 17 is the length of "event: end\ndata: ", so parsing starts at the end event's JSON. Text
  // after that JSON other than whitespace makes the parse fail and yields a discarded value.
  const auto at = events.find("event: end\ndata: ");
  return at == std::string::npos ? json() : json::parse(events.substr(at + 17), nullptr, false);
}

// Reads four bytes, most significant first: bytes 00 00 01 00 give 256.
std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// The rows of a PNG as a browser reads them, filter bytes included; empty when a chunk's CRC is
// wrong or the picture is no 8-bit RGB one.
std::string PngRows(const std::string& png, std::uint32_t& width, std::uint32_t& height) {
  // Concatenates the data of every IDAT chunk, since the compressed picture may be split over
  // several.
  std::string packed;
  // Each chunk is 4 length bytes, 4 type bytes, the data and a 4-byte CRC, hence the 12 + size
  // step; the scan starts after the 8-byte signature.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const auto size = BigEndian(png, at);
    const auto type = png.substr(at + 4, 4);
    const auto data = png.substr(at + 8, size);
    const auto* checked = reinterpret_cast<const Bytef*>(png.data() + at + 4);
    // The CRC covers the type and data, the size + 4 bytes from at + 4, and is stored right after
    // the data.
    if (crc32(0, checked, size + 4) != BigEndian(png, at + 8 + size)) return {};
    if (type == "IHDR") {
      width = BigEndian(data, 0);
      height = BigEndian(data, 4);
      // The two bytes after width and height must be the pair the comment above names; any other
      // picture format is refused.
      if (data.substr(8, 2) != std::string("\x08\x02", 2)) return {};
    }
    if (type == "IDAT") packed += data;
    at += 12 + size;
  }
  // Each row is one filter byte plus 3 bytes per pixel: width 4 and height 2 give (12 + 1) * 2 =
  // 26 bytes.
  uLongf size = (width * 3 + 1) * height;
  std::string rows(size, '\0');
  // A picture that inflates to more than the computed size fails here and yields an empty string.
  if (uncompress(reinterpret_cast<Bytef*>(rows.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                 packed.size()) != Z_OK)
    return {};
  return rows;
}

// A connection a test writes bytes to as it likes, as a careless or hostile client would.
class RawClient {
 public:
  // Connects to the loopback address at once; a failed connect is reported as a test failure but
  // the object is still built.
  explicit RawClient(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<std::uint16_t>(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd_, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);
  }
  ~RawClient() { close(fd_); }
  int Fd() const { return fd_; }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  // MSG_NOSIGNAL makes a send to a connection the server has closed fail with an error instead of
  // raising SIGPIPE in the test process.
  void Send(std::string_view bytes) { send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // What the server sent until it closed the connection; nothing when it is still open after `patience`.
  std::optional<std::string> UntilClosed(std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    std::string received;
    for (;;) {
      // Recomputes the time left on each pass, so the whole wait, not each read, is bounded by
      // patience.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd in{fd_, POLLIN, 0};
      // Timeout and poll error both mean "still open"; data that arrived so far is dropped.
      if (left.count() <= 0 || poll(&in, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
      char chunk[4096];
      const auto got = recv(fd_, chunk, sizeof chunk, 0);
      // A return of 0 is the server's close; an error such as a reset is also taken as closed,
      // returning what came before.
      if (got <= 0) return received;
      received.append(chunk, static_cast<std::size_t>(got));
    }
  }

 private:
  int fd_;
};

// Each refusal must carry its status, a JSON content type and an error naming the cause, and none
// may change the two variables read before.
TEST(DdcServe, RefusalsAnswerTheirStatusWithAJsonErrorAndChangeNothing) {
  const Served server;
  ASSERT_NE(server.Port(), 0);
  const auto shape = ValueOf(server, "parTankShape");
  const auto code = ValueOf(server, "parOperationCode");
  const struct {
    const char* method;
    std::string path;
    std::string body;
    int status;
    const char* error;
  } cases[] = {
      {"GET", "/api/menus/NO_SUCH_MENU", "", 404, "no menu NO_SUCH_MENU"},
      {"GET", "/api/variables/noSuchVariable", "", 404, "no variable noSuchVariable"},
      {"PUT", "/api/variables/noSuchVariable", R"({"value": 1})", 404, "no variable noSuchVariable"},
      {"POST", "/api/methods/noSuchMethod", "{}", 404, "no method noSuchMethod"},
      {"GET", std::string("/api/methods/") + kReadTable + "/events", "", 404, "no run of"},
      {"GET", "/api/nothing", "", 404, "nothing at /api/nothing"},
      {"GET", "/../CMakeLists.txt", "", 404, "nothing at"},  // nothing outside the embedded files
      {"GET", "/web/", "", 404, "nothing at"},               // and no listing
      {"GET", "/api/menus/root_menu?lang=english", "", 400, "lang"},
      {"PUT", "/api/variables/parTankShape", R"({"value": "bypass"})", 409, "read only at the current access level"},
      {"PUT", "/api/variables/parTankShape", R"({"value": true})", 400, "a number or a text"},
      {"PUT", "/api/variables/parTankShape", R"({"shape": 2})", 400, "expected {\"value\""},
      {"PUT", "/api/variables/parTankShape", "shape=2", 400, "no JSON"},
      {"PUT", "/api/variables/parOperationCode", R"({"value": 54321})", 400, "above its upper limit"},
      {"PUT", "/api/variables/parOperationCode", R"({"value": "open"})", 400, "not a number"},
      {"PUT", "/api/table", R"({"points": [{"level": 1, "volume": 2}]})", 400, "32 points"},
      {"PUT", "/api/table", Table(0.25, 3).dump(), 409, "cannot be written at the current access level"},
      {"POST", "/api/table/from-csv", R"({"csv": "level,volume\n1,2\n"})", 400, "line 3: the table has only 1"},
  };
  // Bodies go out with the JSON content type, so each refusal comes from the path, the values or
  // the access level.
  for (const auto& c : cases) {
    const auto answer = Request(server, c.method, c.path, c.body);
    EXPECT_EQ(answer.status, c.status) << c.method << " " << c.path << " " << c.body;
    EXPECT_EQ(answer.content_type, kJson) << c.path;
    EXPECT_NE(answer.body.value("error", "").find(c.error), std::string::npos) << c.path << ": " << answer.body;
  }
  // Both variables keep their earlier values although the cases tried to write them.
  EXPECT_EQ(ValueOf(server, "parTankShape"), shape);
  EXPECT_EQ(ValueOf(server, "parOperationCode"), code);
}

TEST(DdcServe, RequestsWithABodyMustCarryJson) {
  const Served server;
  const std::string unlock = R"({"value": 100})";
  // Four content types times four requests: 16 requests, each refused with 415 and an error naming
  // the type required; the empty type is refused too.
  for (const auto* type : {"text/plain", "application/x-www-form-urlencoded", "multipart/form-data; boundary=x", ""}) {
    for (const auto& [method, path, body] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"PUT", "/api/variables/parOperationCode", unlock},
             {"POST", std::string("/api/methods/") + kReadTable, "{}"},
             {"PUT", "/api/table", Table(0.25, 3).dump()},
             {"POST", "/api/table/to-csv", Table(0.25, 3).dump()}}) {
      const auto answer = Request(server, method, path, body, type);
      EXPECT_EQ(answer.status, 415) << method << " " << path << " as " << type;
      EXPECT_NE(answer.body.value("error", "").find("Content-Type: application/json"), std::string::npos);
    }
  }
  // No refused POST may have started a method run, and the unlock code stays at 0.
  EXPECT_EQ(Request(server, "GET", std::string("/api/methods/") + kReadTable + "/events").status, 404)
      << "no method was started";
  EXPECT_EQ(ValueOf(server, "parOperationCode"), "0");
  // The media type is matched without regard to case, and parameters after it are allowed.
  EXPECT_EQ(Request(server, "PUT", "/api/variables/parOperationCode", unlock, "Application/JSON; charset=utf-8").status,
            200);
  EXPECT_EQ(ValueOf(server, "parOperationCode"), "100");
}

TEST(DdcServe, WhereItCannotListenItSaysSoAndEnds) {
  const Served server;
  const auto taken = "127.0.0.1:" + std::to_string(server.Port());
  const struct {
    std::string listen;
    std::string error;
    int exit_code;  // 2 for a malformed address, 6 for a system that cannot serve it
  } cases[] = {{"127.0.0.1:x", "127.0.0.1:x", 2}, {taken, "cannot listen on " + taken, 6}};
  // The first case cannot be parsed; the second names the port the running server already holds.
  for (const auto& [listen, error, exit_code] : cases) {
    // One that serves after all is stopped, so the test ends.
    const auto run = ddc::test::FinishedWithin(ddc::test::StartDdc({"serve", "--listen", listen}), kPatience);
    EXPECT_EQ(run.exit_code, exit_code) << listen;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(error), std::string::npos) << run.err;
    // The error is exactly one line on stderr, and nothing goes to stdout.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

// A page elsewhere whose name resolves to this machine reaches it by that name: refused.
TEST(DdcServe, OnlyRequestsForThisMachineAndOfModestSizeAreTaken) {
  // The Host header names the machine the browser thinks it talks to; only loopback names are
  // served.
  const Served server;
  auto client = server.Client();
  const std::string unlock = R"({"value": 100})";
  const httplib::Headers elsewhere = {{"Host", "rebound.example:" + std::to_string(server.Port())}};
  EXPECT_EQ(client.Get("/api/identity", elsewhere)->status, 403);
  EXPECT_EQ(client.Put("/api/variables/parOperationCode", elsewhere, unlock, kJson)->status, 403);
  for (const auto* name : {"localhost", "127.0.0.1"})
    EXPECT_EQ(client.Get("/api/identity", {{"Host", name + (":" + std::to_string(server.Port()))}})->status, 200)
        << name;
  // 2 << 20 is 2 MiB of digits, twice the 1 MiB limit the chunked test below checks, so the body
  // is refused by size alone.
  const auto huge = R"({"value": ")" + std::string(2 << 20, '1') + R"("})";
  EXPECT_EQ(client.Put("/api/variables/parOperationCode", huge, kJson)->status, 413);
  // Neither the foreign-Host PUT nor the oversized one changed the unlock code.
  EXPECT_EQ(ValueOf(server, "parOperationCode"), "0");
}

// Nesting is bounded before anything walks the body: one level too deep is refused as malformed,
// 60,000 levels as well, and the server goes on.
TEST(DdcServe, DeeplyNestedBodiesAreRefusedAndTheServerGoesOn) {
  const Served server;
  // nested("value", 3) gives {"value": [[[]]]}: the object is one level and each array one more.
  const auto nested = [](const char* field, int arrays) {
    return std::string(R"({")") + field + "\": " + std::string(arrays, '[') + std::string(arrays, ']') + "}";
  };
  // 63 arrays plus the object make 64 levels, which pass the depth check and fail on content. 64
  // arrays make 65 levels and are refused, as are 60,000.
  const struct {
    const char* method;
    const char* path;
    std::string body;
    const char* error;
  } cases[] = {
      {"PUT", "/api/variables/parOperationCode", nested("value", 60000), "nested deeper than 64 levels"},
      {"POST", "/api/table/to-csv", nested("points", 60000), "nested deeper than 64 levels"},
      {"POST", "/api/table/to-csv", nested("points", 64), "nested deeper than 64 levels"},
      {"POST", "/api/table/to-csv", nested("points", 63), "32 points"},  // 64 levels with the object
      {"PUT", "/api/variables/parOperationCode", nested("value", 63), "a number or a text"},
  };
  for (const auto& c : cases) {
    const auto answer = Request(server, c.method, c.path, c.body);
    EXPECT_EQ(answer.status, 400) << c.path << " " << c.body.size();
    EXPECT_NE(answer.body.value("error", "").find(c.error), std::string::npos) << c.path << ": " << answer.body;
  }
  // The server still answers after the deepest body, so the refusal did not end the process.
  EXPECT_EQ(Request(server, "GET", "/api/identity").status, 200);
}

// A rebinding page's name that merely starts like a loopback address is no loopback name.
TEST(DdcServe, OnlyAHostThatNamesLoopbackExactlyIsServed) {
  const Served server;
  auto client = server.Client();
  const auto port = std::to_string(server.Port());
  const struct {
    std::string host;
    int status;
  } cases[] = {
      {"localhost", 200},
      {"localhost:" + port, 200},
      {"LocalHost:" + port, 200},
      {"localhost.:" + port, 200},
      {"127.0.0.1:" + port, 200},
      {"127.255.255.255", 200},
      {"127.1.20.3:80", 200},
      {"[::1]:" + port, 200},
      {"[::1]", 200},
      {"127.attacker.example", 403},
      {"127.attacker.example:" + port, 403},
      {"127.0.0.1.attacker.example", 403},
      {"localhost.attacker.example", 403},
      {"attacker.example:" + port, 403},
      {"127.0.0.256", 403},
      {"127.0.0", 403},
      {"127.0.0.1.", 403},
      {"127.00.0.1", 403},
      {"0x7f.0.0.1", 403},
      {"128.0.0.1", 403},
      {"127.0.0.1:", 403},
      {"127.0.0.1:http", 403},
      {"127.0.0.1:99999", 403},
      {"localhost:80:80", 403},
      {"localhost..", 403},
      {"[::1].attacker.example", 403},
      {"[::1]x", 403},
      {"[::2]", 403},
      {"[::1", 403},
      {"::1", 403},
  };
  // An unanswered request would leave the status unchecked, so it ends the test.
  for (const auto& c : cases) {
    const auto answer = client.Get("/api/identity", {{"Host", c.host}});
    ASSERT_TRUE(answer) << c.host;
    EXPECT_EQ(answer->status, c.status) << c.host;
  }
}

// However the body is framed, no more of it is taken than the limit: a chunked one is refused
// once it passes it, and its connection ends.
TEST(DdcServe, ABodyOverTheLimitIsRefusedHoweverItIsFramed) {
  const Served server;
  const std::string unlock = R"({"value": 100})";
  // A content provider without a length makes httplib send a chunked body; this one is small and
  // must be taken.
  const auto chunked = server.Client().Put(
      "/api/variables/parOperationCode",
      [&](std::size_t, httplib::DataSink& sink) {
        sink.write(unlock.data(), unlock.size());
        sink.done();
        return true;
      },
      kJson);
  ASSERT_TRUE(chunked);
  EXPECT_EQ(chunked->status, 200) << "a chunked body within the limit is taken";

  // One chunk one byte over the limit: the server has read all that was sent when it answers.
  RawClient raw(server.Port());
  // Chunk size 100001 in hex is 1048577, (1 << 20) + 1 bytes, one over 1 MiB. Exactly that many
  // bytes follow, with no chunk end.
  raw.Send(
      "PUT /api/variables/parOperationCode HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n"
      "Transfer-Encoding: chunked\r\n\r\n100001\r\n" +
      std::string((1 << 20) + 1, ' '));
  const auto answer = raw.UntilClosed(kPatience);
  // The server must answer and then close; a connection still open after kPatience fails here.
  ASSERT_TRUE(answer) << "the connection was closed";
  EXPECT_TRUE(answer->starts_with("HTTP/1.1 413 ")) << answer->substr(0, 100);
  EXPECT_NE(answer->find("1 MiB"), std::string::npos) << *answer;
  // The value is the 100 written by the chunked request within the limit; the oversized one
  // changed nothing.
  EXPECT_EQ(ValueOf(server, "parOperationCode"), "100");
}

// Slow and idle connections hold nothing a good client needs: it is answered within a second
// while they last, and they are closed once their time to send a request has passed.
TEST(DdcServe, SlowAndIdleConnectionsDoNotKeepAGoodClientWaiting) {
  using namespace std::chrono_literals;
  // A two-second limit to send a request, so the slow and idle connections must be closed well
  // within each 3 s wait below.
  const Served server({}, {"--request-timeout", "2"});
  ASSERT_NE(server.Port(), 0);
  std::vector<std::unique_ptr<RawClient>> slow, idle;
  // Each slow connection sends a request line and one header, never the blank line that ends the
  // headers.
  for (int n = 0; n < 40; ++n) {
    slow.push_back(std::make_unique<RawClient>(server.Port()));
    slow.back()->Send("GET /api/identity HTTP/1.1\r\nHost: localhost\r\n");
  }
  // Idle connections are opened and never sent anything.
  for (int n = 0; n < 200; ++n) idle.push_back(std::make_unique<RawClient>(server.Port()));
  std::atomic<bool> attacking = true;
  // Keeps the slow connections sending one byte every 200 ms, so the server sees activity on them
  // up to their close.
  std::thread trickle([&] {
    for (; attacking; std::this_thread::sleep_for(200ms))
      for (const auto& client : slow) client->Send("X");  // a header line that never ends
  });
  // Five good requests 300 ms apart, each answered within a second while 240 connections stay
  // open.
  for (int n = 0; n < 5; ++n) {
    const auto start = std::chrono::steady_clock::now();
    const auto answer = server.Client().Get("/api/identity");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(answer && answer->status == 200) << n;
    EXPECT_LT(took, 1s) << n;
    std::this_thread::sleep_for(300ms);
  }
  // Each slow connection must be closed within 3 s although its bytes keep arriving.
  for (const auto& client : slow) EXPECT_TRUE(client->UntilClosed(3s)) << "a slow request is closed in time";
  attacking = false;
  trickle.join();
  // Idle connections are checked after the trickle ends; each must be closed by then or within 3
  // s.
  for (const auto& client : idle) EXPECT_TRUE(client->UntilClosed(3s)) << "an idle connection is closed in time";
}

// Reading the table from the device runs its upload method: a GET runs nothing.
TEST(DdcServe, OnlyAPostReadsTheTableFromTheDevice) {
  const Served server;
  const auto events = std::string("/api/methods/") + kReadTable + "/events";
  // A GET on the table has no route, and the upload method's events still answer 404: no run was
  // made.
  EXPECT_EQ(Request(server, "GET", "/api/table").status, 404);
  EXPECT_EQ(Request(server, "GET", events).status, 404) << "the upload did not run";
  const auto read = Request(server, "POST", "/api/table/read");
  ASSERT_EQ(read.status, 200) << read.body;
  EXPECT_EQ(read.body["points"].size(), kPoints);
  // After the POST the upload method has a finished run, seen in its event stream.
  EXPECT_NE(server.Client().Get(events)->body.find("\"completed\":true"), std::string::npos);
}

// What an unlock code brings into the menus is read from the device at once.
TEST(DdcServe, AWriteAnswersWhatChangedAndReadsWhatTheMenusNowShow) {
  const Served server;
  // Whether the service menu is an entry of the parameter menu, as the page would list it.
  const auto has_service_menu = [&] {
    const auto entries = Request(server, "GET", "/api/menus/matrix_parameters").body["entries"];
    return std::any_of(entries.begin(), entries.end(), [](const json& e) { return e["name"] == "SERVICE_MENU"; });
  };
  EXPECT_FALSE(has_service_menu());
  // Code 210 makes the parameter writable and brings the service menu in.
  auto written = Request(server, "PUT", "/api/variables/parOperationCode", R"({"value": "210"})");
  ASSERT_EQ(written.status, 200) << written.body;
  EXPECT_EQ(written.body["variable"]["value"], "210");
  EXPECT_TRUE(written.body["variable"]["writable"]);
  EXPECT_TRUE(has_service_menu());
  const auto service = Request(server, "GET", "/api/variables/parHystereseWidth");
  EXPECT_TRUE(service.body["valid"]) << service.body;
  // The service parameter shows a read value, not the "-" of a value never read.
  EXPECT_NE(service.body["value"], "-") << "the service parameter was read once the menu showed it";

  // "?lang=de" sets the language of the answer; the written value comes back in German text.
  written = Request(server, "PUT", "/api/variables/parTankShape?lang=de", R"({"value": "bypass"})");
  ASSERT_EQ(written.status, 200) << written.body;
  EXPECT_EQ(written.body["variable"]["value"], "Bypass") << "in the language asked for";
  const auto entries = Request(server, "GET", "/api/menus/CALIBRATION").body["entries"];
  const auto tube =
      std::find_if(entries.begin(), entries.end(), [](const json& e) { return e["name"] == "parTubeDiameter"; });
  ASSERT_NE(tube, entries.end());
  // Changing the tank shape also re-reads the calibration menu, where the tube diameter becomes
  // valid.
  EXPECT_TRUE((*tube)["valid"]) << "valid for a bypass";
}

TEST(DdcServe, ThePageTheIdentityAndTheTableThroughCsv) {
  const Served server;
  auto client = server.Client();
  const auto page = client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(page->body.find("app.js"), std::string::npos);
  const auto script = client.Get("/app.js");
  EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
  const auto icon = client.Get("/api/icons/device.png");
  EXPECT_EQ(icon->get_header_value("Content-Type"), "image/png");
  EXPECT_TRUE(icon->body.starts_with("\x89PNG\r\n\x1a\n"));
  // The icon served must be the description's device icon: the same width and height and, row by
  // row, the same RGB bytes.
  const auto picture = ddc::CreateKernelInformation()->DeviceIcon();
  std::uint32_t width = 0, height = 0;
  const auto rows = PngRows(icon->body, width, height);
  ASSERT_EQ(width, static_cast<std::uint32_t>(picture->width));
  ASSERT_EQ(height, static_cast<std::uint32_t>(picture->height));
  // Each row starts with its filter byte, so its pixels begin at y * (width * 3 + 1) + 1; width 4
  // puts row 1's pixels at 14.
  for (std::uint32_t y = 0; y < height; ++y)
    ASSERT_EQ(rows.substr(y * (width * 3 + 1) + 1, width * 3),
              std::string(picture->pixels.begin() + y * width * 3, picture->pixels.begin() + (y + 1) * width * 3))
        << "row " << y;

  const auto identity = Request(server, "GET", "/api/identity").body;
  EXPECT_EQ(identity["device_name"], ddc::CreateKernelInformation()->DeviceName());
  EXPECT_EQ(identity["access_level"], "locked");
  EXPECT_EQ(identity["table"], (json{{"points", kPoints}, {"read_method", kReadTable}, {"write_method", kWriteTable}}));

  const auto read = Request(server, "POST", "/api/table/read");
  ASSERT_EQ(read.status, 200) << read.body;
  // Point 1's level compared as a JSON number, so its shortest float form must equal 0.2580645
  // exactly.
  EXPECT_EQ(read.body["points"][1]["level"], 0.2580645) << "a float point in its shortest form";
  // Points to CSV and back must give the same points.
  const auto csv = Request(server, "POST", "/api/table/to-csv", json{{"points", read.body["points"]}}.dump());
  const auto back = Request(server, "POST", "/api/table/from-csv", json{{"csv", csv.body["csv"]}}.dump());
  EXPECT_EQ(back.body["points"], read.body["points"]);

  // While the unlock code is 0 the write is refused, and its method's event stream still ends with
  // completed false and the reason.
  const auto refused = Request(server, "POST", "/api/table", Table(0.5, 3).dump());
  EXPECT_EQ(refused.status, 409) << "refused before its run starts, while locked";
  const auto ended = client.Get(std::string("/api/methods/") + kWriteTable + "/events")->body;
  EXPECT_NE(ended.find("event: end\ndata: {\"completed\":false,\"error\":\"the table cannot be written"),
            std::string::npos)
      << ended;

  // Code 100 unlocks the table write; PUT writes and answers at once, and the read after it must
  // give the same points.
  ASSERT_EQ(Request(server, "PUT", "/api/variables/parOperationCode", R"({"value": 100})").status, 200);
  const auto written = Request(server, "PUT", "/api/table", Table(0.5, 3).dump());
  ASSERT_EQ(written.status, 200) << written.body;
  EXPECT_EQ(Request(server, "POST", "/api/table/read").body["points"], Table(0.5, 3)["points"]);
  auto beyond = Table(0.25, 2);
  // Point 4 of Table(0.25, 2) gets a level one above the 100000 limit; the error names the point
  // and its variable.
  beyond["points"][4]["level"] = 100001;
  const auto point_refused = Request(server, "PUT", "/api/table", beyond.dump());
  EXPECT_EQ(point_refused.status, 400);
  EXPECT_EQ(point_refused.body.value("error", ""),
            "point 4: LEInputLevelManual_1_4: 100001 is above its upper limit 100000")
      << "the point, not its CSV line";

  // The same write as a run followed by its events, as the page makes it.
  const auto started = Request(server, "POST", "/api/table", Table(0.25, 2).dump());
  // A POST to /api/table starts a run and answers 202 with the path of its events, which this GET
  // follows to the end.
  ASSERT_EQ(started.status, 202) << started.body;
  const auto events = server.Client().Get(started.body["events"].get<std::string>());
  EXPECT_NE(events->body.find("event: status\ndata: {\"status\":\"EXIT_WRITE_TABLE\"}"), std::string::npos);
  EXPECT_NE(events->body.find("\"completed\":true"), std::string::npos) << events->body;
  // The host's points and a fresh read from the device both equal the points written.
  EXPECT_EQ(Request(server, "GET", "/api/table/points").body["points"], Table(0.25, 2)["points"]);
  EXPECT_EQ(Request(server, "POST", "/api/table/read").body["points"], Table(0.25, 2)["points"]) << "on the device";

  // The dump's "state" is an empty object and its "variables" are not empty.
  const auto dump = Request(server, "GET", "/api/dump").body;
  EXPECT_EQ(dump["state"], json::object());
  EXPECT_FALSE(dump["variables"].empty());
}

// The configuration of one served device loaded into another of another state: the plan in the
// order the unit relations give, progress as each value is written, the table last, and then the
// two are equal but for the identity, which is not loaded.
TEST(DdcServe, AConfigurationSavedFromOneDeviceLoadsIntoAnother) {
  // Two separate servers, each with its own simulated device in its default state.
  const Served tank1, tank10;
  for (const auto& [variable, value] : std::vector<std::pair<std::string, std::string>>{
           {"parOperationCode", "100"}, {"parDistanceUnit", "mm"}, {"parEmptyCalibration", "12000"},
           {"parTankShape", "bypass"}, {"tag", "TANK-1"}})
    ASSERT_EQ(Request(tank1, "PUT", "/api/variables/" + variable, json{{"value", value}}.dump()).status, 200) << variable;
  // Unlocked with 100, tank1 gets a new unit, calibration, shape, tag and table before its
  // configuration is saved.
  ASSERT_EQ(Request(tank1, "PUT", "/api/table", Table(0.5, 3).dump()).status, 200);
  const auto saved = SavedConfiguration(tank1);
  const auto file = json::parse(saved, nullptr, false);
  EXPECT_EQ(file["header"]["format"], "ddc-configuration");
  EXPECT_EQ(file["header"]["tag"], "TANK-1");
  // The saved value keeps its number and its unit; the unit is the one written just before.
  EXPECT_EQ(file["values"]["parEmptyCalibration"], (json{{"value", 12000.0}, {"unit", "mm"}}));
  EXPECT_EQ(file["table"]["points"], Table(0.5, 3)["points"]);
  EXPECT_EQ(saved.back(), '\n') << "the text ddc config save writes";

  // Diff, plan and load take the saved text as their body, as it came from the save.
  const auto before = Request(tank10, "POST", "/api/config/diff", saved);
  ASSERT_EQ(before.status, 200) << before.body;
  EXPECT_FALSE(before.body["equal"]);
  EXPECT_EQ(before.body["table"].size(), kPoints);
  // tank10 is still locked, so the load is refused before any write and names the unlock code.
  const auto locked = Request(tank10, "POST", "/api/config/load", saved);
  EXPECT_EQ(locked.status, 409);
  EXPECT_NE(locked.body.value("error", "").find("unlock code"), std::string::npos) << locked.body;
  EXPECT_EQ(ValueOf(tank10, "parEmptyCalibration"), "10.000") << "nothing was written";

  // Unlocking tank10 writes its code directly, so the plan below need not list it.
  ASSERT_EQ(Request(tank10, "PUT", "/api/variables/parOperationCode", R"({"value": 100})").status, 200);
  const auto plan = Request(tank10, "POST", "/api/config/plan?lang=de", saved);
  ASSERT_EQ(plan.status, 200) << plan.body;
  std::vector<std::string> order;
  // The plan's order of writes; a unit must come before a value given in that unit.
  for (const auto& write : plan.body["writes"]) order.push_back(write["name"]);
  const auto unit = std::find(order.begin(), order.end(), "parDistanceUnit");
  EXPECT_LT(unit, std::find(order.begin(), order.end(), "parEmptyCalibration")) << plan.body;
  EXPECT_EQ(plan.body["writes"][unit - order.begin()]["to"], (json{{"text", "mm"}, {"unit", ""}}));
  EXPECT_EQ(plan.body["table"], kWriteTable);
  EXPECT_EQ(plan.body["locked"], json::array());
  EXPECT_NE(plan.body["skipped"].dump().find(R"({"name":"tag","why":"an identity value)"), std::string::npos);
  EXPECT_EQ(ValueOf(tank10, "parEmptyCalibration"), "10.000") << "planning writes nothing";

  const auto started = Request(tank10, "POST", "/api/config/load", saved);
  ASSERT_EQ(started.status, 202) << started.body;
  const auto events = tank10.Client().Get(started.body["events"].get<std::string>());
  ASSERT_TRUE(events);
  // One step per planned write plus one for the table, so the last progress event has done equal
  // to total.
  const auto steps = std::to_string(order.size() + 1);
  EXPECT_NE(events->body.find("event: text\ndata: {\"text\":\"wrote parDistanceUnit\"}"), std::string::npos);
  EXPECT_NE(events->body.find("event: progress\ndata: {\"done\":" + steps + ",\"total\":" + steps + "}"),
            std::string::npos)
      << events->body;
  const auto end = EndOf(events->body);
  EXPECT_EQ(end["completed"], true) << end;
  EXPECT_EQ(end["written"].size(), order.size());
  EXPECT_EQ(end["table_written"], true);
  EXPECT_EQ(end["remaining"], json::array());
  // The tag is skipped as identity, so the only difference left after the load is in identity.
  EXPECT_EQ(end["diff"]["identity"].size(), 1u) << "the tag kept";

  // After the load a diff finds no value or table point that differs.
  const auto after = Request(tank10, "POST", "/api/config/diff", saved);
  EXPECT_EQ(after.body["values"], json::array()) << after.body;
  EXPECT_EQ(after.body["table"], json::array());
  EXPECT_TRUE(after.body["equal"]);
  EXPECT_EQ(ValueOf(tank10, "parEmptyCalibration"), "12000.000");
}

// What is not a configuration of this device is refused before anything is sent.
TEST(DdcServe, AConfigurationOfAnotherDeviceIsRefusedAndNothingIsWritten) {
  const Served server;
  ASSERT_EQ(Request(server, "PUT", "/api/variables/parOperationCode", R"({"value": 100})").status, 200);
  // The unlocked server's own configuration, then variants of it with one part changed each.
  auto file = json::parse(SavedConfiguration(server));
  file["values"]["parEmptyCalibration"]["value"] = 12.5;
  auto other_type = file;
  other_type["header"]["device_type"] = 17;
  auto outside = file;
  // A variable the configuration format does not include; it must be refused by name.
  outside["values"]["noSuchVariable"] = {{"value", 210}};
  const struct {
    std::string body;
    const char* error;
  } cases[] = {
      {other_type.dump(), "the configuration is of device type 17, which this description does not describe"},
      {outside.dump(), "noSuchVariable is not part of a configuration"},
      {"{\"header\": ", "not valid JSON"},
      {"[]", "has no \"header\""},
  };
  // Four bad bodies on each of three paths, twelve requests, each refused with 400 before the
  // device is touched.
  for (const auto* path : {"/api/config/load", "/api/config/plan", "/api/config/diff"})
    for (const auto& c : cases) {
      const auto answer = Request(server, "POST", path, c.body);
      EXPECT_EQ(answer.status, 400) << path << " " << c.error;
      EXPECT_NE(answer.body.value("error", "").find(c.error), std::string::npos) << path << ": " << answer.body;
    }
  // 10.000 is the device's value, not the file's 12.5: no refused load wrote anything.
  EXPECT_EQ(ValueOf(server, "parEmptyCalibration"), "10.000");
  // A refused load still leaves an event stream whose end says it did not complete.
  const auto events = server.Client().Get("/api/config/load/events");
  EXPECT_NE(events->body.find("event: end\ndata: {\"completed\":false"), std::string::npos) << events->body;
  // The file with only the changed calibration loads and sets the value to 12.500.
  EXPECT_EQ(Request(server, "POST", "/api/config/load", file.dump()).status, 202) << "the file itself loads";
  EXPECT_NE(server.Client().Get("/api/config/load/events")->body.find("\"completed\":true"), std::string::npos);
  EXPECT_EQ(ValueOf(server, "parEmptyCalibration"), "12.500");
}

TEST(DdcServe, TheReportIsTheHtmlOfThePrintSetInTheLanguageAsked) {
  const Served server;
  // A GET on the report has no route; it is made only by POST, which reads the device.
  EXPECT_EQ(Request(server, "GET", "/api/report").status, 404) << "a GET reads the device for nothing";
  std::string content_type;
  const auto html = Document(server, "/api/report?lang=de", content_type);
  EXPECT_EQ(content_type, "text/html; charset=utf-8");
  EXPECT_TRUE(html.starts_with("<!DOCTYPE html>")) << html.substr(0, 100);
  EXPECT_NE(html.find("Grundabgleich"), std::string::npos) << "a menu of the print set, in German";
  EXPECT_NE(html.find("Signature"), std::string::npos);
  // The language must be a code such as "de"; a language name is refused with 400.
  EXPECT_EQ(Request(server, "POST", "/api/report?lang=german").status, 400);
}

// A transmitter that answers only while the test lets it, so a run can be held in its middle, and
// that can fall silent.
class HeldTransmitter final : public ddc::transport::FrameHandler {
 public:
  // description_ is declared before device_, so it is built first and the simulated transmitter is
  // given a built description.
  HeldTransmitter() : description_(ddc::CreateDataModel()), device_(*description_) {}
  // Every request from the HART-IP server passes here; under the lock each one is counted, may be
  // held, and is then answered or dropped.
  std::optional<ddc::hart::Bytes> Handle(ddc::hart::ByteView request) override {
    std::unique_lock lock(mutex_);
    // handled_ starts at 0 and hold_at_ at 0, so nothing is held until HoldAt sets a target; once
    // held, held_ stays set for each later request until Hold(false).
    if (++handled_ == hold_at_) held_ = true;
    // Publishes that a request is held so Waiting can return; notifying while the lock is held is
    // fine since waiters reacquire it.
    waiting_ = held_;
    changed_.notify_all();
    // The lock is released while waiting, so Hold(false) and Waiting can run; the device is then
    // called with the lock held, one request at a time.
    changed_.wait(lock, [&] { return !held_; });
    waiting_ = false;
    // A silent transmitter returns no answer, so the host sees the request go unanswered.
    if (silent_) return std::nullopt;
    return device_.Handle(request);
  }
  // Holds the n-th request from now (1: the next).
  void HoldAt(int request) {
    // Counted from the requests handled so far: with 7 handled, HoldAt(1) holds the 8th and
    // HoldAt(12) the 19th.
    const std::lock_guard lock(mutex_);
    hold_at_ = handled_ + request;
  }
  // Whether a request waits to be answered, within kPatience.
  bool Waiting() {
    // True as soon as a held request is waiting; false after kPatience if none reached the device.
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return waiting_; });
  }
  // Takes effect for the next answer; a held request answers according to the setting at its
  // release.
  void Silent(bool silent) {
    const std::lock_guard lock(mutex_);
    silent_ = silent;
  }
  void Hold(bool held) {
    {
      const std::lock_guard lock(mutex_);
      held_ = held;
    }
    // Notifies after the lock is released, so the woken Handle can take the lock at once.
    changed_.notify_all();
  }

 private:
  // Owned here and used by device_, so it lives as long as the transmitter.
  std::unique_ptr<ddc::IDDDataModel> description_;
  ddc::sim::SimulatedTransmitter device_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool waiting_ = false;
  bool silent_ = false;
  // Requests seen so far, the base HoldAt adds to.
  int handled_ = 0;
  // The request number to hold at; 0 never matches, since handled_ is incremented before the
  // comparison.
  int hold_at_ = 0;
};

// The simulated transmitter behind HART-IP, served from a thread of the test.
struct HartIpDevice {
  // Members are built in declaration order: the device, then the link serving it, then the thread
  // running the link.
  HartIpDevice() : link(device, Options()), serving([this] { link.Run(); }) {}
  // Stops the link, then joins its thread before the members are destroyed, so the thread never
  // runs a destroyed link.
  ~HartIpDevice() {
    link.Stop();
    serving.join();
  }
  // Port 0 lets the system choose; Named then reads the port the link got.
  static ddc::transport::HartIpServerOptions Options() {
    ddc::transport::HartIpServerOptions options;
    options.listen.port = 0;
    return options;
  }
  // The device arguments that make ddc talk to this transmitter instead of its own.
  std::vector<std::string> Named() const { return {"--device", "hartip://127.0.0.1:" + std::to_string(link.Port())}; }

  HeldTransmitter device;
  ddc::transport::HartIpServer link;
  std::thread serving;
};

TEST(DdcServe, OneMethodRunsAtATimeAndItsEventsReachALateFollower) {
  // link outlives the inner block, so the ddc process is stopped before the transmitter it talks
  // to.
  HartIpDevice link;
  auto& device = link.device;
  {
    const Served server(link.Named());
    ASSERT_NE(server.Port(), 0);
    device.Hold(true);  // the run waits at its first exchange; a HART-IP client waits 2 s for an answer
    const auto method = std::string("/api/methods/") + kReadTable;
    // The run is started and answered with 202 while its first exchange is held.
    const auto started = Request(server, "POST", method);
    EXPECT_EQ(started.status, 202) << started.body;
    EXPECT_EQ(started.body["events"], method + "/events");
    const struct {
      const char* method;
      std::string path;
      std::string body;
    } while_running[] = {
        {"POST", std::string("/api/methods/") + kWriteTable, "{}"},
        {"POST", method, "{}"},
        {"POST", "/api/table/read", "{}"},
        {"POST", "/api/table", Table(0.25, 3).dump()},
        {"PUT", "/api/variables/parOperationCode", R"({"value": 100})"},
        {"POST", "/api/config/load", "{}"},
        {"POST", "/api/config/plan", "{}"},
        {"POST", "/api/config/save", "{}"},
        {"POST", "/api/report", "{}"},
    };
    // Every request that would talk to the device or start a run is refused with 409 naming the
    // running method, even the config load whose empty body is refused otherwise.
    for (const auto& c : while_running) {
      const auto answer = Request(server, c.method, c.path, c.body);
      EXPECT_EQ(answer.status, 409) << c.method << " " << c.path;
      EXPECT_NE(answer.body.value("error", "").find(std::string(kReadTable) + " is running"), std::string::npos);
    }
    // Released here; the run then goes on to its end.
    device.Hold(false);

    auto client = server.Client();
    // The events are requested only now, yet the stream holds every event from the first status to
    // the end.
    const auto events = client.Get(method + "/events");
    ASSERT_TRUE(events);
    EXPECT_EQ(events->get_header_value("Content-Type"), "text/event-stream");
    EXPECT_NE(events->body.find("event: status\ndata: {\"status\":\"ENTRY_READ_TABLE\"}"), std::string::npos);
    EXPECT_NE(events->body.find("event: progress\ndata: {\"done\":32,\"total\":32}"), std::string::npos);
    EXPECT_NE(events->body.find("event: end\ndata: {\"completed\":true,\"error\":null"), std::string::npos)
        << events->body;
    // With the first run ended, the same method may start again.
    EXPECT_EQ(Request(server, "POST", method).status, 202) << "the next run starts once the first has ended";
    EXPECT_NE(client.Get(method + "/events")->body.find("event: end"), std::string::npos);
  }
}

// A load holds the device from its plan to its end, as a method's run does.
TEST(DdcServe, WhileAConfigurationLoadsNothingElseChangesTheDevice) {
  HartIpDevice link;
  const Served server(link.Named());
  ASSERT_NE(server.Port(), 0);
  ASSERT_EQ(Request(server, "PUT", "/api/variables/parOperationCode", R"({"value": 100})").status, 200);
  const auto saved = SavedConfiguration(server);
  link.device.HoldAt(1);  // the device read for the plan; a HART-IP client waits 2 s for an answer
  // The load's POST does not answer until the device read for its plan is released, so it runs on
  // another thread.
  auto loading = std::async(std::launch::async, [&] { return Request(server, "POST", "/api/config/load", saved); });
  // The load now holds the device; the requests below must meet it.
  ASSERT_TRUE(link.device.Waiting());
  // Each is refused with 409 naming the load, whatever its body.
  for (const auto& [method, path] : std::vector<std::pair<std::string, std::string>>{
           {"POST", std::string("/api/methods/") + kReadTable},
           {"PUT", "/api/variables/parOperationCode"},
           {"POST", "/api/config/load"},
           {"POST", "/api/config/save"}}) {
    const auto answer = Request(server, method, path, R"({"value": 100})");
    EXPECT_EQ(answer.status, 409) << method << " " << path;
    EXPECT_NE(answer.body.value("error", "").find("configuration load is running"), std::string::npos) << answer.body;
  }
  link.device.Hold(false);
  // After release the load answers 202, and its events end with it completed.
  EXPECT_EQ(loading.get().status, 202);
  const auto end = EndOf(server.Client().Get("/api/config/load/events")->body);
  EXPECT_EQ(end["completed"], true) << end;
  // The configuration was saved from this same device, so the load writes nothing.
  EXPECT_EQ(end["written"], json::array()) << "the device holds the file already";
}

TEST(DdcServe, AFailingDeviceAnswers502AndARunEndsWithItsError) {
  HartIpDevice link;
  const Served server(link.Named());
  ASSERT_NE(server.Port(), 0);
  // From here the transmitter answers nothing, so every exchange waits for an answer that never
  // comes.
  link.device.Silent(true);
  for (const auto& [method, path, body] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"PUT", "/api/variables/parOperationCode", R"({"value": 100})"}, {"POST", "/api/table/read", "{}"}}) {
    const auto answer = Request(server, method, path, body);
    EXPECT_EQ(answer.status, 502) << path;
    EXPECT_NE(answer.body.value("error", "").find("answer"), std::string::npos) << answer.body;
  }
  const auto method = std::string("/api/methods/") + kReadTable;
  ASSERT_EQ(Request(server, "POST", method).status, 202);
  const auto events = server.Client().Get(method + "/events");
  ASSERT_TRUE(events);
  // The run starts with 202, then its end reports completed false with an error text.
  EXPECT_NE(events->body.find("event: end\ndata: {\"completed\":false,\"error\":\""), std::string::npos) << events->body;
  link.device.Silent(false);
  // With the device answering again, the shown code is still 0: the failed write left the host's
  // value as it was.
  EXPECT_EQ(ValueOf(server, "parOperationCode"), "0") << "the failed write changed nothing the host shows";
}

// The page's Abort: the exchange under way completes, the abort run marks the transfer INVALID,
// and what the run saved before the device took it is read back.
TEST(DdcServe, TheUserAbortsARunAndSeesWhatTheDeviceHolds) {
  HartIpDevice link;
  const Served server(link.Named());
  ASSERT_NE(server.Port(), 0);
  ASSERT_EQ(Request(server, "PUT", "/api/variables/parOperationCode", R"({"value": 100})").status, 200);
  // With no run under way the abort has nothing to act on and answers 409.
  EXPECT_EQ(Request(server, "POST", "/api/methods/current/abort").status, 409) << "no run to abort";
  // Counted from here: the table write's exchanges come after the unlock, so the 12th falls in its
  // points.
  link.device.HoldAt(12);  // a point of the write
  ASSERT_EQ(Request(server, "POST", "/api/table", Table(0.25, 3).dump()).status, 202);
  ASSERT_TRUE(link.device.Waiting());
  // The abort is taken while the exchange is held, and names the method it aborts.
  const auto abort = Request(server, "POST", "/api/methods/current/abort");
  EXPECT_EQ(abort.status, 202);
  EXPECT_EQ(abort.body.value("method", ""), kWriteTable);
  link.device.Hold(false);
  const auto events = server.Client().Get(std::string("/api/methods/") + kWriteTable + "/events");
  ASSERT_TRUE(events);
  EXPECT_NE(events->body.find("{\"status\":\"INVALID\"}"), std::string::npos) << events->body;
  // The end event's data; a missing end makes find return npos, and npos + 17 wraps to a small
  // index.
  const auto end = json::parse(events->body.substr(events->body.find("event: end\ndata: ") + 17), nullptr, false);
  EXPECT_EQ(end.value("completed", true), false);
  EXPECT_EQ(end.value("aborted", false), true);
  // rfind with position 0 is true only when the error starts with the prefix.
  EXPECT_EQ(end.value("error", "").rfind(std::string(kWriteTable) + " was aborted after ", 0), 0u) << end;
  EXPECT_NE(end["read_back"].dump().find("parLinearisation"), std::string::npos) << end;
  EXPECT_EQ(ValueOf(server, "parLinearisation"), "manual");
  // After the run ended there is again nothing to abort.
  EXPECT_EQ(Request(server, "POST", "/api/methods/current/abort").status, 409);
}

// The write method sends the points the host holds: a host that holds none refuses it, as the
// page's button shows.
TEST(DdcServe, ATableWriteWithoutPointsIsRefused) {
  const Served server;
  ASSERT_NE(server.Port(), 0);
  ASSERT_EQ(Request(server, "PUT", "/api/variables/parOperationCode", R"({"value": 100})").status, 200);
  // The unlocked host has read and entered no points, so the write method is refused before its
  // run.
  const auto refused = Request(server, "POST", std::string("/api/methods/") + kWriteTable);
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(refused.body.value("error", ""), "the table has no points: read it or enter all 32 first");
  // The method's status variable still shows "-", the value of something never read.
  EXPECT_EQ(ValueOf(server, "StatusCallback_StdLin"), "-") << "the run did not start";
}

// Logins as a client meets them: the roles' passwords in a file only its owner reads.
constexpr const char* kOperatorPassword = "op-Secret-7";
constexpr const char* kViewerPassword = "view-Secret-8";
constexpr const char* kResetMethod = "__DDC__ResetCCFMethod";

// One "role password" pair per line; mode 0600 by default, and a test passes 0644 to be refused.
std::filesystem::path PasswordFile(mode_t mode = 0600) {
  const auto file = ddc::test::TempPath("passwords");
  std::ofstream(file) << "operator " << kOperatorPassword << "\nviewer " << kViewerPassword << '\n';
  chmod(file.c_str(), mode);
  return file;
}

// The session cookie a login answer sets, "ddc_session=TOKEN"; empty without one.
std::string SessionOf(const httplib::Result& login) {
  // No answer, no session: the empty string goes on as a cookie that logs nobody in.
  if (!login) return {};
  const auto cookie = login->get_header_value("Set-Cookie");
  // The cookie's name=value part; with no ';' the whole header is kept.
  return cookie.substr(0, cookie.find(';'));
}

// A template so the same login works with httplib::Client and httplib::SSLClient.
template <class Client>
httplib::Result LogIn(Client& client, const std::string& password) {
  return client.Post("/api/login", json{{"password", password}}.dump(), kJson);
}

template <class Client>
int StatusOf(Client& client, const std::string& cookie, const std::string& method, const std::string& path,
             const std::string& body = "{}") {
  // The cookie header is sent even when empty, as a client with no session would send it.
  const httplib::Headers headers = {{"Cookie", cookie}};
  const auto result = method == "GET"   ? client.Get(path, headers)
                      : method == "PUT" ? client.Put(path, headers, body, kJson)
                                        : client.Post(path, headers, body, kJson);
  // 0 when no answer arrived, which no expected status matches.
  return result ? result->status : 0;
}

TEST(DdcServe, OffLoopbackItIsServedOnlyWithTlsAndAPasswordAndSaysWhatIsMissing) {
  // 192.0.2.1 is no address of this machine: were the refusal missing, it could not listen there either (6).
  const struct {
    std::vector<std::string> options;
    const char* said;
  } cases[] = {
      {{}, "only with TLS (--cert and --key, or --self-signed) and a password"},
      {{"--password-file", PasswordFile().string()}, "missing: TLS"},
      {{"--self-signed"}, "missing: a password"},
      {{"--self-signed", "--password-file", PasswordFile(0644).string()}, "chmod 600"},
  };
  // Each case lacks what its expected text names: TLS, a password, or a password file only its
  // owner reads.
  for (const auto& c : cases) {
    std::vector<std::string> args = {"serve", "--listen", "192.0.2.1:0"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // FinishedWithin bounds the wait, so a server that starts serving does not hold the test.
    const auto run = ddc::test::FinishedWithin(ddc::test::StartDdc(args), kPatience);
    EXPECT_EQ(run.exit_code, 2) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    // The password file's contents never appear in the error.
    EXPECT_EQ(run.err.find(kOperatorPassword), std::string::npos);
  }
}

TEST(DdcServe, WithAPasswordEachRequestNeedsALoginAndAViewerOnlyReads) {
  const auto log = ddc::test::TempPath("changes.jsonl");
  // "--log" comes before "serve" as a device argument; the password file comes after it as a serve
  // option.
  const Served server({"--log", log.string()}, {"--password-file", PasswordFile().string()});
  ASSERT_NE(server.Port(), 0);
  auto client = server.Client();
  // The page, its texts and the session state are given without a login, so the page can show its
  // form.
  EXPECT_EQ(client.Get("/")->status, 200) << "the page itself is no secret";
  EXPECT_EQ(StatusOf(client, "", "GET", "/api/texts"), 200);
  // Without a cookie the session says a login is needed and no role is held.
  EXPECT_EQ(json::parse(client.Get("/api/session")->body), (json{{"login", true}, {"role", nullptr}}));
  const auto refused = client.Get("/api/identity");
  EXPECT_EQ(refused->status, 401);
  EXPECT_EQ(json::parse(refused->body).value("login", false), true) << "the page shows its login form";
  // A made-up token is refused like none.
  EXPECT_EQ(StatusOf(client, "ddc_session=0123456789abcdef", "GET", "/api/identity"), 401);

  EXPECT_EQ(LogIn(client, "wrong")->status, 401);
  const auto viewer_login = LogIn(client, kViewerPassword);
  const auto viewer = SessionOf(viewer_login);
  // Without TLS the cookie has no Secure flag, since the browser would not send a Secure cookie
  // over plain HTTP.
  EXPECT_EQ(viewer_login->get_header_value("Set-Cookie"), viewer + "; Path=/; HttpOnly; SameSite=Strict")
      << "no Secure without TLS, or the browser would not send it";
  const auto op = SessionOf(LogIn(client, kOperatorPassword));
  // The token after "ddc_session=" is 64 characters long.
  ASSERT_EQ(op.size(), std::string("ddc_session=").size() + 64);

  const struct {
    const char* method;
    std::string path;
    std::string body;
    int viewer;
  } requests[] = {
      {"GET", "/api/identity", "", 200},
      {"GET", "/api/variables/tag", "", 200},
      {"POST", "/api/table/read", "{}", 200},
      {"POST", "/api/config/plan", "{}", 400},  // taken from a viewer, refused for its body only
      {"PUT", "/api/variables/tag", R"({"value": "LT-9"})", 403},
      {"POST", std::string("/api/methods/") + kResetMethod, "{}", 403},
      {"POST", "/api/methods/current/abort", "{}", 403},
      {"PUT", "/api/table", Table(0.25, 3).dump(), 403},
      {"POST", "/api/table", Table(0.25, 3).dump(), 403},
      {"POST", "/api/config/load", "{}", 403},
  };
  // A viewer's reads, even a table read from the device, are taken; every write, run, abort or
  // load is 403.
  for (const auto& r : requests)
    EXPECT_EQ(StatusOf(client, viewer, r.method, r.path, r.body), r.viewer) << r.method << " " << r.path;
  EXPECT_EQ(json::parse(client.Get("/api/session", {{"Cookie", viewer}})->body).value("role", ""), "viewer");

  // The operator may write and run methods the viewer may not.
  EXPECT_EQ(StatusOf(client, op, "PUT", "/api/variables/tag", R"({"value": "LT-9"})"), 200);
  EXPECT_EQ(StatusOf(client, op, "POST", std::string("/api/methods/") + kResetMethod), 202);
  const auto events = client.Get(std::string("/api/methods/") + kResetMethod + "/events", {{"Cookie", op}});
  EXPECT_EQ(EndOf(events->body).value("completed", false), true) << events->body;

  // Logout clears the cookie with Max-Age=0 and ends only that session.
  EXPECT_EQ(client.Post("/api/logout", {{"Cookie", op}}, "{}", kJson)->get_header_value("Set-Cookie"),
            "ddc_session=; Path=/; HttpOnly; SameSite=Strict; Max-Age=0");
  EXPECT_EQ(StatusOf(client, op, "GET", "/api/identity"), 401);
  EXPECT_EQ(StatusOf(client, viewer, "GET", "/api/identity"), 200) << "another session goes on";

  // Failed logins lock the client's address out a while: the right password is refused too.
  for (int n = 0; n < 5; ++n) EXPECT_EQ(LogIn(client, "guess" + std::to_string(n))->status, 401);
  // After five more wrong passwords the right one is refused with 429, a positive Retry-After and
  // no cookie.
  const auto locked = LogIn(client, kOperatorPassword);
  EXPECT_EQ(locked->status, 429);
  EXPECT_GT(std::atoi(locked->get_header_value("Retry-After").c_str()), 0);
  EXPECT_FALSE(locked->has_header("Set-Cookie"));

  const auto logged = ReadFile(log);
  std::vector<json> lines;
  // One JSON object per line; text after the last newline is not read.
  for (std::size_t at = 0, end; (end = logged.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(json::parse(logged.substr(at, end - at)));
  // Three lines: the viewer's table read, the operator's tag write and the reset run; refused
  // requests and logins add none.
  ASSERT_EQ(lines.size(), 3u) << logged;
  EXPECT_EQ(lines[0]["who"], "viewer");
  EXPECT_EQ(lines[0]["method"], kReadTable);
  EXPECT_EQ(lines[1]["who"], "operator");
  EXPECT_EQ(lines[1]["from"], "127.0.0.1");
  EXPECT_EQ(lines[1]["variable"], "tag");
  EXPECT_EQ(lines[1]["new"], "LT-9");
  EXPECT_EQ(lines[1]["device"]["tag"], "LT-9");
  EXPECT_EQ(lines[2]["method"], kResetMethod);
  EXPECT_EQ(lines[2]["outcome"], "completed");
  // Neither password reaches the change log or the server's stdout.
  for (const auto* secret : {kOperatorPassword, kViewerPassword}) {
    EXPECT_EQ(logged.find(secret), std::string::npos);
    EXPECT_EQ(server.Said().find(secret), std::string::npos);
  }
}

// The SHA-256 of the certificate the server at the port presents, as the server prints it.
std::string PeerFingerprint(int port) {
  // Declared first, so it is destroyed last, after the SSL objects that use its socket.
  const RawClient socket(port);
  // The client context does not verify the certificate; only the fingerprint is compared.
  const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  const std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(context.get()), SSL_free);
  SSL_set_fd(ssl.get(), socket.Fd());
  // A failed handshake returns a text that never equals a printed fingerprint.
  if (SSL_connect(ssl.get()) != 1) return "no handshake";
  const std::unique_ptr<X509, decltype(&X509_free)> certificate(SSL_get1_peer_certificate(ssl.get()), X509_free);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned size = 0;
  // A SHA-256 digest is 32 bytes, so size ends up 32.
  X509_digest(certificate.get(), EVP_sha256(), digest, &size);
  std::string text;
  for (unsigned n = 0; n < size; ++n) {
    char hex[4];
    // Uppercase hex pairs joined by colons: 32 bytes give 32 * 3 - 1 = 95 characters, and ":XX"
    // plus its NUL fits in hex[4].
    std::snprintf(hex, sizeof hex, "%s%02X", n == 0 ? "" : ":", digest[n]);
    text += hex;
  }
  return text;
}

TEST(DdcServe, OverTlsItPresentsTheCertificateWhoseFingerprintItPrintsAndItsCookieIsSecure) {
  // --self-signed makes the server create its own certificate, and stdout then names its
  // fingerprint and an https address.
  const Served server({}, {"--self-signed", "--password-file", PasswordFile().string()});
  ASSERT_NE(server.Port(), 0);
  const auto said = server.Said();
  const std::string line = "TLS certificate SHA-256 fingerprint ";
  ASSERT_NE(said.find(line), std::string::npos) << said;
  EXPECT_NE(said.find("on https://127.0.0.1:"), std::string::npos) << said;
  // The 95 characters of fingerprint that follow the printed label.
  const auto printed = said.substr(said.find(line) + line.size(), 32 * 3 - 1);
  EXPECT_EQ(PeerFingerprint(server.Port()), printed);

  httplib::SSLClient client("127.0.0.1", server.Port());
  // Certificate verification is off because the fingerprint was compared directly.
  client.enable_server_certificate_verification(false);  // checked by its fingerprint above
  client.set_read_timeout(std::chrono::seconds(10));
  const auto login = LogIn(client, kOperatorPassword);
  ASSERT_TRUE(login) << httplib::to_string(login.error());
  // Over TLS the session cookie also carries Secure.
  EXPECT_EQ(login->get_header_value("Set-Cookie"), SessionOf(login) + "; Path=/; HttpOnly; SameSite=Strict; Secure");
  EXPECT_EQ(StatusOf(client, SessionOf(login), "GET", "/api/identity"), 200);
  EXPECT_EQ(StatusOf(client, SessionOf(login), "PUT", "/api/variables/tag", R"({"value": "LT-10"})"), 200);

  // A plain HTTP client on the TLS port gets no answer within its 2 s timeout: the port speaks
  // only TLS.
  auto plain = server.Client();
  plain.set_read_timeout(std::chrono::seconds(2));
  EXPECT_FALSE(plain.Get("/api/session")) << "no plain HTTP beside TLS";
}

}  // namespace

}  // namespace ddc_serve_test
