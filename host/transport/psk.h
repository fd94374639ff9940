#pragma once
// Pre-shared keys of secured HART-IP: the client slots a server holds (identity, key, whether the
// client may write) and the one credential a client presents. Keys are secrets: no text this
// file makes (errors included) ever holds a key or a part of one, and their bytes are wiped when
// dropped.
//
// A key file has one client a line: identity, the key in hex (at least kMinPskBytes bytes), then
// "rw" or "ro", separated by blanks. Blank lines and lines starting with '#' are skipped. The file
// must not be readable or writable by group or others.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/hart/bytes.h"

namespace ddc::transport {

inline constexpr std::size_t kMinPskBytes = 16;
inline constexpr std::size_t kMaxPskBytes = 64;
// OpenSSL's bound for a PSK identity.
inline constexpr std::size_t kMaxPskIdentityBytes = 128;

// The environment a client takes its identity and key from when no key file is given.
inline constexpr const char* kPskIdentityVariable = "DDC_PSK_IDENTITY";
inline constexpr const char* kPskKeyVariable = "DDC_PSK_KEY";

// A key file, key text or identity that cannot be taken: where, and why, never the key.
class KeyError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Key bytes, wiped when dropped.
class SecretKey {
 public:
  SecretKey() = default;
  explicit SecretKey(hart::Bytes bytes) : bytes_(std::move(bytes)) {}
  SecretKey(const SecretKey& other) : bytes_(other.bytes_) {}
  SecretKey& operator=(const SecretKey& other);
  ~SecretKey();
  hart::ByteView Bytes() const { return bytes_; }

 private:
  hart::Bytes bytes_;
};

// Hex digits, two a byte, kMinPskBytes to kMaxPskBytes bytes; KeyError saying what is wrong
// with them (`where` names the source: a file and line, or a variable).
SecretKey ParseHexKey(std::string_view hex, const std::string& where);

struct PskSlot {
  std::string identity;
  SecretKey key;
  bool may_write = false;
};

class PskSlots {
 public:
  // Reads a key file; KeyError for one that cannot be read, is open to group or others (naming
  // the file and `chmod 600`), has a malformed line (naming the file and line), an identity given
  // twice, or no slot at all.
  static PskSlots Load(const std::filesystem::path& file);
  // The slots of key file text; `source` names it in errors.
  static PskSlots Parse(std::string_view text, const std::string& source);

  // The slot of an identity, nothing for an unknown one.
  const PskSlot* Find(std::string_view identity) const;
  const std::vector<PskSlot>& All() const { return slots_; }
  // When the keys were last changed: the key file's modification time, for a loaded file.
  std::chrono::system_clock::time_point Changed() const { return changed_; }

 private:
  std::vector<PskSlot> slots_;
  std::chrono::system_clock::time_point changed_ = std::chrono::system_clock::now();
};

// What a client presents.
struct PskCredential {
  std::string identity;
  SecretKey key;
};

// The slot of `identity` in the key file (its first line without one); or, without a file, the
// identity and hex key of the environment variables kPskIdentityVariable and kPskKeyVariable.
// KeyError when there is none, or as PskSlots::Load.
PskCredential CredentialOf(const std::optional<std::filesystem::path>& key_file,
                           const std::optional<std::string>& identity);

}  // namespace ddc::transport
