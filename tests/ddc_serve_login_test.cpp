// Who may use the configurator, without a server: the roles' passwords from a file or the
// environment, sessions that end after a time without requests, failed logins locking an address
// out for a while, and where a server may listen and which Host it answers.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tool_process.h"
#include "tools/ddc/serve/login.h"
#include "tools/ddc/serve/serve.h"
#include "tools/ddc/view/refusal.h"

namespace ddc_serve_login_test {

namespace {

using namespace ddc::tool;
using namespace std::chrono_literals;

// Exercises the configurator's login layer through its public calls, without a server.
// PasswordFile writes text to a temporary file with a chosen permission mode, so ReadPasswordFile
// can be given both good and refused files. RolesOf builds a Logins from a password list and
// reports the role each tried password reaches from one fixed address. Clocked builds Logins with
// a clock that reads its own now field, so the session and lock-out tests move time by adding to
// that field instead of sleeping. The environment test expects both password variables unset when
// it starts, and unsets them again at its end.
std::filesystem::path PasswordFile(const std::string& text, mode_t mode = 0600) {
  const auto file = ddc::test::TempPath("passwords");
  std::ofstream(file) << text;
  chmod(file.c_str(), mode);
  return file;
}

// The role each password logs in as, none for one that logs in as none.
std::vector<std::optional<Role>> RolesOf(std::vector<RolePassword> passwords, const std::vector<std::string>& tried) {
  // Logins is built from the passwords alone, with no limits or clock, so its defaults apply;
  // every attempt comes from the same address.
  Logins logins(std::move(passwords));
  std::vector<std::optional<Role>> roles;
  for (const auto& password : tried) {
    const auto attempt = logins.LogIn("192.0.2.1", password);
    // Only kIn yields a role; a wrong or locked-out attempt both map to none, so this helper
    // cannot tell those apart.
    roles.push_back(attempt.result == Logins::Attempt::Result::kIn ? std::optional(attempt.role) : std::nullopt);
  }
  return roles;
}

TEST(DdcServeLogin, APasswordFileHoldsARoleAndItsPasswordALineAndNoOneElseReadsIt) {
  // Comment and blank lines are skipped, the first space ends the role, and the rest of the line,
  // trailing space included, is the password. So "pass with spaces " logs in as operator, but the
  // trimmed form does not, and neither does the whole line with its role.
  const auto roles = RolesOf(ReadPasswordFile(PasswordFile("# the plant's\n\noperator pass with spaces \nviewer v\n")),
                             {"pass with spaces ", "v", "pass with spaces", "operator pass with spaces", ""});
  EXPECT_EQ(roles, (std::vector<std::optional<Role>>{Role::kOperator, Role::kViewer, std::nullopt, std::nullopt,
                                                     std::nullopt}));

  // Each case gives a fragment the refusal must contain, and the loop also checks that no refusal
  // quotes s3cret. Group-readable (0640) and other-readable (0604) modes are both refused, and the
  // last case adds 65536 '#' bytes to push the file past 64 KiB.
  const struct {
    std::string text;
    mode_t mode;
    const char* refusal;
  } refused[] = {
      {"operator s3cret\n", 0640, "may be read by others: chmod 600"},
      {"operator s3cret\n", 0604, "may be read by others"},
      {"admin s3cret\n", 0600, "line 1: not ROLE PASSWORD"},
      {"operator\n", 0600, "line 1: not ROLE PASSWORD"},
      {"operator \n", 0600, "line 1: not ROLE PASSWORD"},
      {"viewer s3cret\noperator s3cret\n", 0600, "passwords of their own"},
      {"operator s3cret\noperator s3cret2\n", 0600, "operator password is given twice"},
      {"# nothing\n", 0600, "holds no password"},
      {"operator s3cret\n" + std::string(64 << 10, '#'), 0600, "is larger than 64 KiB"},
  };
  for (const auto& c : refused) {
    try {
      ReadPasswordFile(PasswordFile(c.text, c.mode));
      // Reached only if ReadPasswordFile returns instead of throwing Refusal.
      ADD_FAILURE() << c.text << " was taken";
    } catch (const Refusal& refusal) {
      const std::string what = refusal.what();
      EXPECT_NE(what.find(c.refusal), std::string::npos) << what;
      EXPECT_EQ(what.find("s3cret"), std::string::npos) << "a refusal shows no password: " << what;
    }
  }
  // A missing file is refused with the same exception, not read as an empty list.
  EXPECT_THROW(ReadPasswordFile(ddc::test::TempPath("missing")), Refusal);
}

TEST(DdcServeLogin, WithoutAFileTheRolesPasswordsComeFromTheEnvironment) {
  // This expects neither variable set at the start, which is why the test unsets both at its end.
  EXPECT_TRUE(PasswordsOfEnvironment().empty()) << "no login unless a password is set";
  setenv(kOperatorPasswordVariable, "op", 1);
  setenv(kViewerPasswordVariable, "", 1);  // set but empty: no viewer
  // A set but empty viewer password gives no viewer, so "" logs in as none, written {} in the
  // expected list.
  EXPECT_EQ(RolesOf(PasswordsOfEnvironment(), {"op", ""}), (std::vector<std::optional<Role>>{Role::kOperator, {}}));
  setenv(kViewerPasswordVariable, "op", 1);
  // Two roles sharing one password is refused, as in the file rule that each role needs a password
  // of its own.
  EXPECT_THROW(PasswordsOfEnvironment(), Refusal);
  unsetenv(kOperatorPasswordVariable);
  unsetenv(kViewerPasswordVariable);
}

// Logins on a clock the test moves.
struct Clocked {
  // The lambda captures this and reads now at each call, so a Clocked must stay where it was
  // built; now is declared before logins, so it is set first.
  explicit Clocked(LoginLimits limits)
      : logins({{Role::kOperator, PasswordHash("op")}, {Role::kViewer, PasswordHash("view")}}, limits,
               [this] { return now; }) {}
  std::string In(const std::string& password, const std::string& address = "192.0.2.1") {
    return logins.LogIn(address, password).token;
  }
  Logins::Clock::time_point now{};
  Logins logins;
};

TEST(DdcServeLogin, ASessionGoesOnWhileUsedAndEndsAfterItsTimeWithoutRequestsOrOnLogout) {
  LoginLimits limits;
  limits.session_timeout = 10min;
  limits.max_sessions = 2;
  Clocked clock(limits);
  const auto viewer = clock.In("view");
  const auto op = clock.In("op");
  // Tokens are 64 characters; a token with one more character, or an empty one, maps to no role.
  ASSERT_EQ(viewer.size(), 64u);
  EXPECT_NE(viewer, op);
  EXPECT_EQ(clock.logins.SessionRole(viewer), Role::kViewer);
  EXPECT_EQ(clock.logins.SessionRole(op), Role::kOperator);
  EXPECT_EQ(clock.logins.SessionRole(op + "0"), std::nullopt);
  EXPECT_EQ(clock.logins.SessionRole(""), std::nullopt);

  // With a 10-minute timeout: at 9 min op is used, which resets its idle time. At 18 min op has
  // been idle 9 min and lives, while viewer, unused since 0, has been idle 18 min and has ended.
  clock.now += 9min;
  EXPECT_EQ(clock.logins.SessionRole(op), Role::kOperator) << "a request keeps it going";
  clock.now += 9min;
  EXPECT_EQ(clock.logins.SessionRole(op), Role::kOperator);
  EXPECT_EQ(clock.logins.SessionRole(viewer), std::nullopt) << "18 minutes without a request";

  // Now op (last used 18:00) and second (used 18:01) are held. At 18:02 a third login goes over
  // max_sessions of 2, and op, idle longest, ends.
  const auto second = clock.In("op");
  clock.now += 1s;
  EXPECT_EQ(clock.logins.SessionRole(second), Role::kOperator);
  clock.now += 1s;
  const auto third = clock.In("view");  // one more than the sessions held: the one idle longest ends
  EXPECT_EQ(clock.logins.SessionRole(op), std::nullopt);
  EXPECT_EQ(clock.logins.SessionRole(second), Role::kOperator);
  clock.logins.LogOut(third);
  EXPECT_EQ(clock.logins.SessionRole(third), std::nullopt);
}

TEST(DdcServeLogin, FailedLoginsLockTheirAddressOutForAWhileTheRightPasswordToo) {
  LoginLimits limits;
  limits.max_failures = 3;
  limits.lockout = 30s;
  Clocked clock(limits);
  using Result = Logins::Attempt::Result;
  const auto attempt = [&](const char* password, const char* address = "192.0.2.1") {
    return clock.logins.LogIn(address, password);
  };

  // With max_failures 3 and lockout 30 s, one failure followed by a right password resets the
  // count. Three failures at time 0 reach the limit, so 10 s later even the right password is
  // refused with 20 s left.
  EXPECT_EQ(attempt("wrong").result, Result::kWrong);
  EXPECT_EQ(attempt("op").result, Result::kIn) << "a login before the limit clears the failures";
  for (int n = 0; n < 3; ++n) EXPECT_EQ(attempt("wrong").result, Result::kWrong);
  clock.now += 10s;
  const auto locked = attempt("op");
  EXPECT_EQ(locked.result, Result::kLockedOut);
  EXPECT_EQ(locked.retry_after, 20s);
  EXPECT_TRUE(locked.token.empty());
  // Lock-outs are kept per address.
  EXPECT_EQ(attempt("op", "192.0.2.2").result, Result::kIn) << "another address is not locked out";

  clock.now += 20s;
  // 30 s after the third failure the lock has run out.
  EXPECT_EQ(attempt("op").result, Result::kIn) << "the lock-out has passed";

  for (int n = 0; n < 2; ++n) {
    EXPECT_EQ(attempt("wrong").result, Result::kWrong);
    // Three failures 31 s apart: each gap is longer than the 30 s lockout, so the count never
    // reaches 3 and the right password still gets in.
    clock.now += 31s;  // failures further apart than the lock-out do not add up
  }
  EXPECT_EQ(attempt("wrong").result, Result::kWrong);
  EXPECT_EQ(attempt("op").result, Result::kIn);
}

// Whether a listen address is refused, and for want of what (nullptr: served). The check runs on
// the address alone, before anything listens: no address here is bound.
void ExpectProtection(const char* host, bool tls, bool passwords, const char* missing) {
  // A null missing means the address must be accepted; otherwise the refusal text must contain it.
  if (!missing) {
    EXPECT_NO_THROW(RequireProtected(host, tls, passwords)) << host;
    return;
  }
  try {
    RequireProtected(host, tls, passwords);
    ADD_FAILURE() << host << " was served";
  } catch (const Refusal& refusal) {
    EXPECT_NE(std::string(refusal.what()).find(missing), std::string::npos) << refusal.what();
  }
}

TEST(DdcServeLogin, OffLoopbackOnlyWithTlsAndAPassword) {
  const struct {
    const char* host;
    bool tls;
    bool passwords;
    const char* missing;
  } cases[] = {
      {"127.0.0.1", false, false, nullptr},
      {"localhost", false, false, nullptr},
      {"::1", false, false, nullptr},
      {"127.1.2.3", false, true, nullptr},
      {"192.0.2.7", true, false, "missing: a password"},
      {"192.0.2.7", true, true, nullptr},
      {"plant.example", false, true, "missing: TLS"},
      {"127.0.0.1.example", false, false, "TLS and a password"},
  };
  for (const auto& c : cases) ExpectProtection(c.host, c.tls, c.passwords, c.missing);
}

// Every address at once, however written, is refused before anything binds to it.
TEST(DdcServeLogin, EveryAddressIsRefusedBeforeAnythingBinds) {
  ExpectProtection("0.0.0.0", false, false, "TLS and a password");
  ExpectProtection("", false, false, "TLS and a password");
  ExpectProtection("::", true, false, "missing: a password");
}

// The Host check alone, on text: nothing listens or connects.
TEST(DdcServeLogin, ARequestMustNameTheHostTheServerListensOn) {
  const struct {
    const char* listen;
    const char* header;
    bool admitted;
  } cases[] = {
      {"127.0.0.1", "127.0.0.1:8080", true},
      {"127.0.0.1", "localhost", true},
      {"127.0.0.1", "rebound.example:8080", false},
      {"127.0.0.1", "", false},
      {"plant.example", "plant.example:8443", true},
      {"plant.example", "PLANT.example.:8443", true},
      {"plant.example", "192.0.2.7:8443", false},
      {"plant.example", "localhost:8443", false},
      {"192.0.2.7", "192.0.2.7", true},
      {"192.0.2.7", "192.0.2.70", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HostAdmitted(c.listen, c.header), c.admitted) << c.listen << " " << c.header;
}

}  // namespace

}  // namespace ddc_serve_login_test
