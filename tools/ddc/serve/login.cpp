/*
 * Reads the role passwords from a private file or from the environment, hashes each with PBKDF2
 * under its own random salt, and turns logins into session tokens. Logins::LogIn checks the
 * address's lock-out under the mutex, compares the password with every hash outside it, then takes
 * the mutex again to either count a failure or clear the address's failures and make a session.
 * Sessions and failures live in two maps guarded by one mutex. Sessions are keyed by the SHA-256
 * of the token, so the token itself is kept only by the client. Stale entries of both maps are
 * dropped when a session is made or when the failure map is full.
 */
#include "login.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "host/files/bounded_file.h"
#include "host/transport/random.h"
#include "tools/ddc/view/refusal.h"

namespace ddc::tool {

namespace {

// Enough to make guessing a stolen hash slow, little enough for a login to take a few tens of
// milliseconds; the lock-out bounds guessing over the network.
constexpr int kHashIterations = 100000;
// Turned into 64 hex digits for the cookie.
constexpr std::size_t kTokenBytes = 32;
// Addresses whose failures are remembered at once: stale ones are forgotten first, then the oldest.
constexpr std::size_t kRememberedAddresses = 1024;
// Far more than two passwords take.
constexpr std::size_t kMaxPasswordFileBytes = std::size_t{64} << 10;

constexpr const char* kNoRandom = "no random bytes for a password or session";

// Two lower-case digits per byte, high nibble first: the byte 0xA7 gives "a7", so 32 bytes give 64
// characters.
std::string Hex(const unsigned char* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (std::size_t n = 0; n < size; ++n) hex += {kDigits[bytes[n] >> 4], kDigits[bytes[n] & 0xF]};
  return hex;
}

// Sessions are looked up by the token's digest, so the lookup's time tells nothing of a token.
std::string TokenKey(const std::string& token) {
  // EVP_MAX_MD_SIZE bounds every digest; SHA-256 fills 32 bytes of it, and size reports how many.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned size = 0;
  if (EVP_Digest(token.data(), token.size(), digest, &size, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("a session token could not be digested");
  return Hex(digest, size);
}

// Compares exactly with RoleName's spellings, case included; any other name, the empty one too,
// gives no role.
std::optional<Role> RoleNamed(std::string_view name) {
  if (name == RoleName(Role::kOperator)) return Role::kOperator;
  if (name == RoleName(Role::kViewer)) return Role::kViewer;
  return std::nullopt;
}

// Refuses a role given twice, and a password that matches the hash already held for the other
// role. Without the second check, RoleOf would let that one password in as whichever role it finds
// last.
void Add(std::vector<RolePassword>& passwords, Role role, const std::string& password) {
  for (const auto& known : passwords) {
    if (known.role == role) throw Refusal("the " + std::string(RoleName(role)) + " password is given twice");
    if (known.hash.Matches(password)) throw Refusal("the operator and the viewer need passwords of their own");
  }
  // Each hash has its own salt, so the checks above need the full PBKDF2 in Matches, not a
  // comparison of stored hashes.
  passwords.push_back({role, PasswordHash(password)});
}

// The entry whose last use is the earliest.
template <class Map>
auto Oldest(Map& entries) {
  // Callers call this only once a map has reached its limit, so it is not empty there.
  return std::min_element(entries.begin(), entries.end(),
                          [](const auto& a, const auto& b) { return a.second.last < b.second.last; });
}

// Read through one descriptor whose mode was checked.
std::string PrivatePasswords(const std::filesystem::path& file) {
  const auto where = "the password file " + file.string();
  try {
    return files::ReadBoundedFile(file, kMaxPasswordFileBytes, [&](const struct stat& status) {
      if (!files::PrivateToOwner(status)) throw Refusal(where + " may be read by others: chmod 600 it");
    });
  } catch (const files::FileTooLarge&) {
    throw Refusal(where + " is larger than 64 KiB");
  } catch (const files::FileError&) {
    throw Refusal(where + " cannot be read");
  }
}

}  // namespace

std::string_view RoleName(Role role) { return role == Role::kOperator ? "operator" : "viewer"; }

// A fresh random salt for each hash, so the same password hashed twice gives two different hashes.
PasswordHash::PasswordHash(std::string_view password) {
  transport::FillRandom(salt_, kNoRandom);
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt_.data(), salt_.size(), kHashIterations,
                        EVP_sha256(), hash_.size(), hash_.data()) != 1)
    throw std::runtime_error("a password could not be hashed");
}

bool PasswordHash::Matches(std::string_view password) const {
  std::array<unsigned char, 32> tried{};
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt_.data(), salt_.size(), kHashIterations,
                        EVP_sha256(), tried.size(), tried.data()) != 1)
    return false;
  // CRYPTO_memcmp takes the same time wherever the bytes differ, so the timing does not show how
  // much of the hash matched.
  return CRYPTO_memcmp(tried.data(), hash_.data(), hash_.size()) == 0;
}

std::vector<RolePassword> ReadPasswordFile(const std::filesystem::path& file) {
  std::istringstream in(PrivatePasswords(file));
  std::vector<RolePassword> passwords;
  std::string line;
  // Lines are counted from 1, comments and empty lines included, so a refusal names the line as it
  // stands in the file.
  for (std::size_t number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line.front() == '#') continue;
    // The role is the text before the first space, and the password is everything after it, spaces
    // included. For "operator  x" the password is " x". Both "viewer" and "viewer " are refused,
    // as they hold no password.
    const auto space = line.find(' ');
    const auto role = RoleNamed(std::string_view(line).substr(0, space));
    if (!role || space == std::string::npos || space + 1 == line.size())
      throw Refusal("the password file " + file.string() + ", line " + std::to_string(number) +
                    ": not ROLE PASSWORD with ROLE operator or viewer");
    Add(passwords, *role, line.substr(space + 1));
  }
  if (passwords.empty()) throw Refusal("the password file " + file.string() + " holds no password");
  return passwords;
}

std::vector<RolePassword> PasswordsOfEnvironment() {
  std::vector<RolePassword> passwords;
  for (const auto& [role, variable] :
       {std::pair{Role::kOperator, kOperatorPasswordVariable}, std::pair{Role::kViewer, kViewerPasswordVariable}})
    if (const char* password = std::getenv(variable); password && *password) Add(passwords, role, password);
  return passwords;
}

Logins::Logins(std::vector<RolePassword> passwords, LoginLimits limits, std::function<Clock::time_point()> now)
    : passwords_(std::move(passwords)), limits_(limits), now_(std::move(now)) {}

// The clock is read once, so the lock-out check, the failure count and the new session all use the
// same instant.
Logins::Attempt Logins::LogIn(const std::string& address, std::string_view password) {
  const auto now = now_();
  {
    const std::lock_guard lock(mutex_);
    // A locked-out address is refused before any hash is computed, so even the right password does
    // not end the lock-out early.
    if (const auto locked = LockedFor(address, now); locked.count() > 0)
      return {Attempt::Result::kLockedOut, Role::kViewer, {}, locked};
  }
  const auto role = RoleOf(password);  // slow by design: not while holding the lock
  // Between the two locks, other logins from the same address may run; each counts its own failure
  // once it holds the mutex.
  const std::lock_guard lock(mutex_);
  if (!role) {
    Failed(address, now);
    return {Attempt::Result::kWrong, Role::kViewer, {}, {}};
  }
  // A success clears the address's failures, so another lock-out needs max_failures new failures.
  failures_.erase(address);
  return {Attempt::Result::kIn, *role, NewSession(*role, now), {}};
}

// Each lookup both checks the timeout and restarts it: with the default of 15 minutes, a session
// used at minute 0 and at minute 14 lasts until minute 29.
std::optional<Role> Logins::SessionRole(const std::string& token) {
  const auto now = now_();
  const std::lock_guard lock(mutex_);
  const auto found = sessions_.find(TokenKey(token));
  if (found == sessions_.end()) return std::nullopt;
  // An idle time of exactly session_timeout has already ended the session, and it is erased when
  // it is found.
  if (now - found->second.last >= limits_.session_timeout) {
    sessions_.erase(found);
    return std::nullopt;
  }
  found->second.last = now;
  return found->second.role;
}

void Logins::LogOut(const std::string& token) {
  const std::lock_guard lock(mutex_);
  sessions_.erase(TokenKey(token));
}

// Where several hashes match, the last one wins; Add keeps one password from matching both roles.
std::optional<Role> Logins::RoleOf(std::string_view password) const {
  std::optional<Role> role;
  for (const auto& known : passwords_)  // every hash is computed, whichever matches
    if (known.hash.Matches(password)) role = known.role;
  return role;
}

std::chrono::seconds Logins::LockedFor(const std::string& address, Clock::time_point now) const {
  const auto found = failures_.find(address);
  // With the defaults, the fifth failure, each within a minute of the one before, locks the
  // address for one minute from that fifth failure.
  if (found == failures_.end() || found->second.count < limits_.max_failures) return {};
  const auto left = found->second.last + limits_.lockout - now;
  // Rounded up, so 200 ms left is reported as a Retry-After of 1 s rather than 0, which would read
  // as no lock.
  return left.count() > 0 ? std::chrono::ceil<std::chrono::seconds>(left) : std::chrono::seconds{};
}

void Logins::Failed(const std::string& address, Clock::time_point now) {
  // Stale addresses are dropped first. Only when all 1024 are recent is the one whose last failure
  // is the earliest dropped, and that address starts again from zero.
  if (failures_.size() >= kRememberedAddresses) ForgetStale(now);
  if (failures_.size() >= kRememberedAddresses) failures_.erase(Oldest(failures_));
  auto& failures = failures_[address];
  // A failure more than lockout after the one before starts a new count, so after a lock-out has
  // passed, the next failure counts as the first.
  if (now - failures.last >= limits_.lockout) failures.count = 0;
  ++failures.count;
  failures.last = now;
}

void Logins::ForgetStale(Clock::time_point now) {
  // Its callers hold mutex_.
  std::erase_if(failures_, [&](const auto& entry) { return now - entry.second.last >= limits_.lockout; });
  std::erase_if(sessions_, [&](const auto& entry) { return now - entry.second.last >= limits_.session_timeout; });
}

std::string Logins::NewSession(Role role, Clock::time_point now) {
  ForgetStale(now);
  // Once the stale sessions are gone, a full table gives up the session that has been idle the
  // longest.
  if (sessions_.size() >= limits_.max_sessions) sessions_.erase(Oldest(sessions_));
  unsigned char bytes[kTokenBytes];
  transport::FillRandom(bytes, kNoRandom);
  auto token = Hex(bytes, sizeof bytes);
  // Only the digest is stored; the token itself goes back to the caller for the cookie.
  sessions_[TokenKey(token)] = {role, now};
  return token;
}

}  // namespace ddc::tool
