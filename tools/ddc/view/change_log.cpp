/*
 * Keeps the change log as one JSON object a line: Append stamps each change with the time, who,
 * where from and the device, and adds it with a single write, and Read parses the lines back and
 * keeps only the last ones when asked. DefaultChangeLog picks where the log lives: beside a state
 * file, or under the XDG state folder, or nowhere for the simulated device. The helpers at the top
 * supply the OS user name, the state folder and a write that must take the whole line.
 */
#include "change_log.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <stdexcept>

#include "connection.h"
#include "refusal.h"
#include "status_bar.h"

namespace ddc::tool {

namespace {

std::string UserName() {
  // Falls back to the numeric user id when the user has no passwd entry.
  if (const auto* entry = getpwuid(geteuid())) return entry->pw_name;
  return std::to_string(geteuid());
}

std::filesystem::path StateHome() {
  // XDG_STATE_HOME is used only when it is an absolute path; otherwise HOME, or "/" when HOME is
  // unset or empty, followed by .local/state.
  if (const char* home = std::getenv("XDG_STATE_HOME"); home && *home == '/') return home;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : "/") / ".local" / "state";
}

void WriteWhole(int fd, const std::string& line, const std::filesystem::path& file) {
  const auto written = ::write(fd, line.data(), line.size());
  // Any short write is an error: a negative result reports errno; any other shortfall is reported
  // as a full disk.
  if (written != static_cast<ssize_t>(line.size()))
    throw std::runtime_error("the change log " + file.string() +
                             " cannot be written: " + (written < 0 ? std::strerror(errno) : "the disk is full"));
}

}  // namespace

Actor CommandLineUser() { return {"cli:" + UserName(), "cli"}; }

std::optional<std::filesystem::path> DefaultChangeLog(const std::string& device,
                                                      const std::optional<std::filesystem::path>& state) {
  // A state file wins even for the simulated device, so its log lies beside that file.
  if (state) return std::filesystem::absolute(*state).parent_path() / "changes.jsonl";
  if (device.starts_with(kSimulatedDevice)) return std::nullopt;
  return StateHome() / "ddc" / "changes.jsonl";
}

void ChangeLog::Append(const Actor& actor, const Json& device, const Json& change) const {
  Json line = {{"time", UtcText(std::chrono::system_clock::now(), true)},
               {"who", actor.who},
               {"from", actor.from},
               {"device", device}};
  // The keys in change are merged in and replace the stamp keys of the same name.
  line.update(change);
  std::error_code ignored;
  // Errors here are ignored; if the folder is still missing, open below fails and reports it.
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ignored);
  // O_APPEND puts each write at the end of the file, and 0600 applies only when the file is
  // created.
  const int fd = open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0)
    throw std::runtime_error("the change log " + file_.string() + " cannot be opened: " + std::strerror(errno));
  try {
    WriteWhole(fd, Serialize(line) + '\n', file_);
  } catch (...) {
    // The descriptor is closed on the error path too, before the error is rethrown.
    close(fd);
    throw;
  }
  close(fd);
}

std::vector<Json> ChangeLog::Read(std::optional<std::size_t> tail) const {
  // A log that cannot be opened reads as no lines, since getline fails at once.
  std::ifstream in(file_);
  std::deque<Json> lines;
  std::string text;
  for (std::size_t number = 1; std::getline(in, text); ++number) {
    // Parsing with exceptions off: bad text, including an empty line, yields a value that is not
    // an object and is refused with its line number.
    auto line = Json::parse(text, nullptr, false);
    if (!line.is_object()) throw PartRefused("the change log " + file_.string() + ", line", number, "no JSON object");
    lines.push_back(std::move(line));
    // The deque never holds more than tail lines; a tail of 0 returns nothing.
    if (tail && lines.size() > *tail) lines.pop_front();
  }
  return {lines.begin(), lines.end()};
}

}  // namespace ddc::tool
