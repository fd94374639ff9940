/*
 * Reads pre-shared keys. A key file is opened once and its mode is checked on that same
 * descriptor. Its text is split into lines of identity, hex key and rw or ro, which become
 * PskSlots. A client's single credential comes from such a file or from two environment variables.
 * Key bytes are wiped with OPENSSL_cleanse when a SecretKey is dropped or overwritten, and a
 * loaded file's text is wiped after parsing.
 */
#include "host/transport/psk.h"

#include <openssl/crypto.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/files/bounded_file.h"

namespace ddc::transport {

namespace {

// Larger than any sensible key file: a file this large is refused, not read.
constexpr std::size_t kMaxKeyFileBytes = std::size_t{1} << 20;
constexpr std::string_view kBlanks = " \t\r";
constexpr std::string_view kReadWrite = "rw";
constexpr std::string_view kReadOnly = "ro";

// -1 marks a character that is no hex digit; ParseHexKey checks every character with it before
// combining any.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits on spaces, tabs and carriage returns, so a line ending in CRLF still gives three words;
// runs of blanks yield no empty words.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  while (true) {
    const auto start = line.find_first_not_of(kBlanks);
    if (start == std::string_view::npos) return words;
    line.remove_prefix(start);
    const auto end = std::min(line.find_first_of(kBlanks), line.size());
    words.push_back(line.substr(0, end));
    line.remove_prefix(end);
  }
}

std::string CheckedIdentity(std::string_view identity, const std::string& where) {
  if (identity.empty() || identity.size() > kMaxPskIdentityBytes)
    throw KeyError(where + ": an identity has 1 to " + std::to_string(kMaxPskIdentityBytes) + " characters");
  return std::string(identity);
}

PskSlot SlotOf(std::string_view line, const std::string& where) {
  const auto words = Words(line);
  // Exactly three words: a fourth word, even a trailing "#" comment, makes the line malformed.
  if (words.size() != 3 || (words[2] != kReadWrite && words[2] != kReadOnly))
    throw KeyError(where + ": expected IDENTITY HEXKEY rw|ro");
  return {CheckedIdentity(words[0], where), ParseHexKey(words[1], where), words[2] == kReadWrite};
}

// Keys that no one but the file's owner may read or change.
void RequirePrivateKeys(const std::filesystem::path& file, const struct stat& status) {
  if (!S_ISREG(status.st_mode)) throw KeyError("key file " + file.string() + " is no regular file");
  if (!files::PrivateToOwner(status)) {
    char mode[8];
    // Only the permission bits are shown, in octal: mode 0644 prints as "644".
    std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(status.st_mode & 0777));
    throw KeyError("key file " + file.string() + " is open to other users (mode " + mode +
                   "); keep it private: chmod 600 " + file.string());
  }
}

// The file's text, read through one descriptor whose mode was checked.
std::string PrivateText(const std::filesystem::path& file, struct stat& status) {
  try {
    // The check runs as a callback on the opened descriptor's own status, so the file whose mode
    // is checked is the one whose bytes are read; that status is also handed back for its
    // modification time.
    return files::ReadBoundedFile(file, kMaxKeyFileBytes, [&](const struct stat& opened) {
      status = opened;
      RequirePrivateKeys(file, opened);
    });
  } catch (const files::FileUnreadable& error) {
    throw KeyError("key file " + file.string() + " cannot be read: " + std::strerror(error.ErrorNumber()));
  } catch (const files::FileTooLarge&) {
    throw KeyError("key file " + file.string() + " cannot be read whole (at most 1 MiB)");
  }
}

std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace

// Self-assignment is skipped, since wiping first would zero the very bytes about to be copied.
SecretKey& SecretKey::operator=(const SecretKey& other) {
  if (this != &other) {
    OPENSSL_cleanse(bytes_.data(), bytes_.size());
    bytes_ = other.bytes_;
  }
  return *this;
}

SecretKey::~SecretKey() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }

SecretKey ParseHexKey(std::string_view hex, const std::string& where) {
  if (hex.size() % 2 != 0 || !std::all_of(hex.begin(), hex.end(), [](char c) { return HexDigit(c) >= 0; }))
    throw KeyError(where + ": a key is written as hex digits, two a byte");
  const auto bytes = hex.size() / 2;
  // Example: 32 hex digits give 16 bytes, the least allowed; 130 digits give 65 and are refused.
  if (bytes < kMinPskBytes || bytes > kMaxPskBytes)
    throw KeyError(where + ": a key has " + std::to_string(kMinPskBytes) + " to " + std::to_string(kMaxPskBytes) +
                   " bytes (" + std::to_string(2 * kMinPskBytes) + " hex digits at least), not " +
                   std::to_string(bytes));
  hart::Bytes key(bytes);
  for (std::size_t i = 0; i < bytes; ++i)
    key[i] = static_cast<std::uint8_t>(HexDigit(hex[2 * i]) << 4 | HexDigit(hex[2 * i + 1]));
  return SecretKey(std::move(key));
}

PskSlots PskSlots::Load(const std::filesystem::path& file) {
  struct stat status {};
  auto text = PrivateText(file, status);
  auto slots = Parse(text, "key file " + file.string());
  // The text held the keys in hex; it is wiped once the slots hold them as bytes.
  OPENSSL_cleanse(text.data(), text.size());
  slots.changed_ = std::chrono::system_clock::time_point(std::chrono::seconds(status.st_mtim.tv_sec));
  return slots;
}

PskSlots PskSlots::Parse(std::string_view text, const std::string& source) {
  PskSlots slots;
  std::size_t number = 0;
  while (!text.empty()) {
    // The last line may lack a newline: min takes the rest of the text then, and the second min
    // keeps remove_prefix in range.
    const auto end = std::min(text.find('\n'), text.size());
    const auto line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    // Line numbers count every line, skipped ones included, so errors point at the file's own
    // lines.
    ++number;
    const auto start = line.find_first_not_of(kBlanks);
    if (start == std::string_view::npos || line[start] == '#') continue;
    const auto where = source + ", line " + std::to_string(number);
    auto slot = SlotOf(line, where);
    // Find searches only the slots already taken, so the second line with an identity is the one
    // reported.
    if (slots.Find(slot.identity)) throw KeyError(where + ": identity " + slot.identity + " is given twice");
    slots.slots_.push_back(std::move(slot));
  }
  if (slots.slots_.empty()) throw KeyError(source + " holds no key");
  return slots;
}

const PskSlot* PskSlots::Find(std::string_view identity) const {
  const auto found =
      std::find_if(slots_.begin(), slots_.end(), [&](const PskSlot& s) { return s.identity == identity; });
  return found == slots_.end() ? nullptr : &*found;
}

PskCredential CredentialOf(const std::optional<std::filesystem::path>& key_file,
                           const std::optional<std::string>& identity) {
  if (key_file) {
    const auto slots = PskSlots::Load(*key_file);
    // Without an identity the first slot is used; Parse refuses a file with no slot, so front()
    // exists here.
    const auto* slot = identity ? slots.Find(*identity) : &slots.All().front();
    if (!slot) throw KeyError("key file " + key_file->string() + " holds no identity " + *identity);
    return {slot->identity, slot->key};
  }
  // An identity given on its own still takes the key from the environment.
  const auto named = identity ? identity : Environment(kPskIdentityVariable);
  const auto hex = Environment(kPskKeyVariable);
  if (!named || !hex)
    throw KeyError(std::string("a secured link needs a key: --psk-file FILE, or the environment variables ") +
                   kPskIdentityVariable + " and " + kPskKeyVariable);
  // Each error names the variable, not its value, so the key never appears in the message.
  return {CheckedIdentity(*named, kPskIdentityVariable), ParseHexKey(*hex, kPskKeyVariable)};
}

}  // namespace ddc::transport
