/*
 * Turns the operation code the host holds into access-level words, and finds out where a variable
 * is writable by having the host build it once under each level's code in turn. AtEachAccessLevel
 * is the shared probe: WritableAt runs it for one variable, and WritableAtSomeLevel and AccessRule
 * read its list. The list keeps the order of kAccessLevels, from locked up to the service view, so
 * its first entry is the least-privileged level that can write.
 */
#include "access_levels.h"

#include <algorithm>

#include "host/hart/values.h"
#include "write_check.h"

namespace ddc::tool {

namespace {

// All three service codes map to "service view", though kAccessLevels lists only kServiceCode1.
bool IsServiceCode(std::int64_t code) {
  return code == access::kServiceCode1 || code == access::kServiceCode2 || code == access::kServiceCode3;
}

}  // namespace

std::string AccessWords(refhost::ReferenceHost& host) {
  // A value that is no whole number counts as 0, which matches the "locked" entry.
  const auto code = hart::WholeOf(host.Value(names::parOperationCode)).value_or(0);
  if (IsServiceCode(code)) return "service view";
  const auto level = std::find_if(std::begin(kAccessLevels), std::end(kAccessLevels),
                                  [&](const AccessLevelName& l) { return l.code == code; });
  // A code that matches no level also reads as "locked".
  return level == std::end(kAccessLevels) ? "locked" : level->words;
}

void AtEachAccessLevel(refhost::ReferenceHost& host, const std::function<void(const AccessLevelName&)>& work) {
  for (const auto& level : kAccessLevels)
    host.BuildingWith({{names::parOperationCode, host::DDValue(level.code)}}, [&] { work(level); });
}

namespace {

std::vector<std::string> WritableAt(refhost::ReferenceHost& host, const std::string& variable) {
  std::vector<std::string> writable_at;
  AtEachAccessLevel(host, [&](const AccessLevelName& level) {
    // Entries are added in kAccessLevels order, so the front is the lowest level that allows
    // writing.
    if (host.BuildVariable(variable)->Handling(host::kHandlingWrite)) writable_at.emplace_back(level.words);
  });
  return writable_at;
}

}  // namespace

bool WritableAtSomeLevel(refhost::ReferenceHost& host, const std::string& variable) {
  return !WritableAt(host, variable).empty();
}

std::string AccessRule(refhost::ReferenceHost& host, const std::string& variable) {
  const auto writable_at = WritableAt(host, variable);
  if (writable_at.empty()) return "read only at every access level";
  // Writable at the first level, "locked", is reported as writable at every level without checking
  // the rest.
  if (writable_at.front() == kAccessLevels[0].words) return "writable at every access level";
  // Example: writable at "unlocked" and at "unlocked with service rights" gives "writable when
  // unlocked or with more rights"; writable at one level only drops the tail.
  return "writable when " + writable_at.front() + (writable_at.size() > 1 ? " or with more rights" : "");
}

std::optional<std::string> UnlocksNothing(refhost::ReferenceHost& host, const std::string& variable) {
  // All three must hold: the variable is the access code, its value is not 0 (0 locks on purpose),
  // and the level still reads as locked.
  if (variable != names::parOperationCode || hart::WholeOf(host.Value(names::parOperationCode)).value_or(0) == 0 ||
      AccessWords(host) != kAccessLevels[0].words)
    return std::nullopt;
  return "the code written to " + std::string(names::parOperationCode) + " unlocks nothing: the device stays " +
         kAccessLevels[0].words;
}

std::string HowToUnlock() {
  return "write " + std::string(names::parOperationCode) + " with an unlock code; see `ddc help " + names::parOperationCode + "`";
}

}  // namespace ddc::tool
