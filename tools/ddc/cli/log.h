#pragma once
// ddc log: the change log, as a table or as JSON.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <ostream>

namespace ddc::tool {

// The log's last `tail` changes (all without), oldest first: a table with a heading, or with json
// {"file", "changes": [the lines]}. Refusal for a log with a line that is no JSON object.
void RunLog(const std::filesystem::path& file, std::optional<std::size_t> tail, bool json, std::ostream& out);

}  // namespace ddc::tool
