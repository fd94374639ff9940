#pragma once
// The device's access levels in words, never by their codes, and what a variable allows at each.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ddc/access_codes.h"
#include "host/reference_host.h"

namespace ddc::tool {

struct AccessLevelName {
  std::int64_t code;  // one code that brings the level
  const char* words;
};

// From locked to the most rights; the service view (service items shown, nothing writable) last.
inline constexpr AccessLevelName kAccessLevels[] = {
    {0, "locked"},
    {access::kUnlockCode1, "unlocked"},
    {access::kUnlockCode2, "unlocked with service rights"},
    {access::kUnlockCode3, "unlocked with debug rights"},
    {access::kServiceCode1, "service view"},
};

// The access level the host holds, in words.
std::string AccessWords(refhost::ReferenceHost& host);

// Calls work with every build seeing the access code of each level in turn.
void AtEachAccessLevel(refhost::ReferenceHost& host, const std::function<void(const AccessLevelName&)>& work);

// The variable is writable at some access level.
bool WritableAtSomeLevel(refhost::ReferenceHost& host, const std::string& variable);

// Whether the variable is writable at each level, as a sentence: "writable when unlocked",
// "read only at every access level", ...
std::string AccessRule(refhost::ReferenceHost& host, const std::string& variable);

// After a write of the variable: when it is the access code and the code it now holds is no
// code at all (0 locks on purpose) yet the device stays locked, why; nothing otherwise.
std::optional<std::string> UnlocksNothing(refhost::ReferenceHost& host, const std::string& variable);

// What a refusal for the access level adds: how to get access, without any code.
std::string HowToUnlock();

}  // namespace ddc::tool
