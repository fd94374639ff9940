#pragma once
// Who may use the configurator: a password for each role, kept only as a salted hash; a session
// cookie for each login, ending after a time without requests; failed logins limited per client
// address.

#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ddc::tool {

// A viewer reads; an operator also writes and runs methods (the device's unlock code still
// applies on top).
enum class Role { kViewer, kOperator };

std::string_view RoleName(Role role);

// A password as PBKDF2-HMAC-SHA256 of a random salt: the password itself is not kept.
class PasswordHash {
 public:
  explicit PasswordHash(std::string_view password);
  // Compared in constant time.
  bool Matches(std::string_view password) const;

 private:
  std::array<unsigned char, 16> salt_;
  std::array<unsigned char, 32> hash_;
};

struct RolePassword {
  Role role;
  PasswordHash hash;
};

// Environment variables of the roles' passwords, read when no password file is given.
inline constexpr const char* kOperatorPasswordVariable = "DDC_SERVE_OPERATOR_PASSWORD";
inline constexpr const char* kViewerPasswordVariable = "DDC_SERVE_VIEWER_PASSWORD";

// The passwords of a file of "ROLE PASSWORD" lines (ROLE operator or viewer; the password is the
// rest of the line; empty lines and lines starting with # are skipped). Refusal, naming no
// password, for a file that others than its owner may read, a line of another form, a role given
// twice, one password for both roles, or no password at all.
std::vector<RolePassword> ReadPasswordFile(const std::filesystem::path& file);
// The passwords of the environment variables that are set and not empty; none when neither is.
// Refusal for one password for both roles.
std::vector<RolePassword> PasswordsOfEnvironment();

struct LoginLimits {
  // A session ends after this time without a request.
  std::chrono::milliseconds session_timeout = std::chrono::minutes(15);
  // Failed logins from one address, each within `lockout` of the one before, that lock it out.
  std::size_t max_failures = 5;
  // How long an address is locked out: every login from it is refused, the right one too.
  std::chrono::milliseconds lockout = std::chrono::minutes(1);
  // Sessions held at once; a login beyond ends the one idle the longest.
  std::size_t max_sessions = 64;
};

// The logins and sessions of one server. Thread-safe.
class Logins {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Logins(std::vector<RolePassword> passwords, LoginLimits limits = {},
                  std::function<Clock::time_point()> now = Clock::now);

  struct Attempt {
    enum class Result { kIn, kWrong, kLockedOut } result;
    Role role = Role::kViewer;
    std::string token;                   // the session's, once in
    std::chrono::seconds retry_after{};  // when locked out
  };
  // A login from the address with the password: a new session for the role whose password it is.
  Attempt LogIn(const std::string& address, std::string_view password);
  // The role of the session the token names, which goes on from now; none when it ended or never was.
  std::optional<Role> SessionRole(const std::string& token);
  void LogOut(const std::string& token);

 private:
  struct Session {
    Role role;
    Clock::time_point last;
  };
  struct Failures {
    std::size_t count = 0;
    Clock::time_point last;
  };

  std::optional<Role> RoleOf(std::string_view password) const;
  std::chrono::seconds LockedFor(const std::string& address, Clock::time_point now) const;
  void Failed(const std::string& address, Clock::time_point now);
  void ForgetStale(Clock::time_point now);
  std::string NewSession(Role role, Clock::time_point now);

  std::vector<RolePassword> passwords_;
  LoginLimits limits_;
  std::function<Clock::time_point()> now_;
  std::mutex mutex_;
  std::map<std::string, Session> sessions_;   // by the SHA-256 of the token
  std::map<std::string, Failures> failures_;  // by address
};

}  // namespace ddc::tool
