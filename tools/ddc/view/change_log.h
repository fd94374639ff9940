#pragma once
// The change log: every write and method run that reaches the device, from the command line or
// the configurator, as one JSON object a line: when, who, from where, the device, and what.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json_export.h"

namespace ddc::tool {

// Who changed the device and from where: the configurator's role and the client's address, or
// "cli:USER" (the OS user) and "cli".
struct Actor {
  std::string who;
  std::string from;
};

Actor CommandLineUser();

// Where the log is kept unless a file is named: changes.jsonl beside the state file; else in
// $XDG_STATE_HOME/ddc ($HOME/.local/state/ddc); none for the simulated transmitter without a
// state file, whose changes end with the process.
std::optional<std::filesystem::path> DefaultChangeLog(const std::string& device,
                                                      const std::optional<std::filesystem::path>& state);

class ChangeLog {
 public:
  explicit ChangeLog(std::filesystem::path file) : file_(std::move(file)) {}

  // Appends the change with its time (UTC), who, where from and the device, as one line in one
  // write to a file opened for appending: lines of processes that log at once do not mix. The
  // file and its folder are made when missing, readable by the user only. std::runtime_error when
  // it cannot be written.
  void Append(const Actor& actor, const Json& device, const Json& change) const;
  // The last `tail` lines (all with none), oldest first. Refusal for a line that is no JSON
  // object; none for a log that does not exist yet.
  std::vector<Json> Read(std::optional<std::size_t> tail = std::nullopt) const;

  const std::filesystem::path& File() const { return file_; }

 private:
  std::filesystem::path file_;
};

}  // namespace ddc::tool
