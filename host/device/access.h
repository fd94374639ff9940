#pragma once
// Reading and writing variables through the attached device, as a host does it. A variable is
// read by the command whose reply carries it and written by the write command whose request
// carries it. The device's index-parameter commands come first, their index variable set to the
// variable's index for that exchange alone (the host's own index value is left as it is); then
// the commands that carry the variable itself. After a read the post-read actions of what the
// reply brought run; after a write the variable's post-write actions, then the reads of the
// refresh relations it triggers. What replies bring stays the device's value for the connection
// (see ReferenceHost::Held) unless it is one of the device's dynamic values.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/device/link.h"
#include "host/reference_host.h"

namespace ddc::refhost {

class DeviceAccess {
 public:
  explicit DeviceAccess(ReferenceHost& host) : host_(host) {}

  // HostError naming the variable when no command reads it; DeviceError naming it when the device
  // does not answer, reports communication errors or refuses (with its response-code text).
  // Warnings are shown on the host's run display.
  void Read(const std::string& variable);
  // Read, by the command whose reply brings the most of `wanted` along with the variable (Read's
  // own among equals), so that what an action needs takes as few exchanges as the commands allow.
  // The variables the reply brought.
  std::vector<std::string> Read(const std::string& variable, const std::set<std::string>& wanted);
  // Reads each variable so, unless a reply before brought it; what the replies brought.
  std::set<std::string> ReadEach(const std::vector<std::string>& variables, const std::set<std::string>& wanted);
  // Errors as for Read. Other variables the write command carries that the host does not hold are
  // read first. The value becomes current once the device has taken it (its echo, when it sends
  // one); a refused write changes nothing. What the refresh reads cannot read is shown on
  // the run display: the write itself is done.
  void Write(const std::string& variable, host::DDValue value);
  // The host's user edits a value: it becomes current, then the variable's post-edit actions run.
  void Edit(const std::string& variable, host::DDValue value);
  // Whether a command reads the variable.
  bool Readable(const std::string& variable);
  // Whether the host need not read the variable again: it holds its value (see
  // ReferenceHost::Held) and it is none of the device's dynamic values (see DynamicValues).
  bool Current(const std::string& variable);
  bool Dynamic(const std::string& variable);

  // Told of each write once the device has taken it, with the value the host held before (none
  // when it held none); the variable then holds what the device took.
  using WriteWatch = std::function<void(const std::string& variable, const std::optional<host::DDValue>& before)>;
  void WatchWrites(WriteWatch watch) { watch_writes_ = std::move(watch); }

 private:
  // The command and transaction that carry a variable, and the index they need.
  struct Carrier {
    static Carrier At(const host::DDCommand& command, const host::DDTransaction& transaction, ValueLayer index);
    std::int16_t command;
    std::int16_t transaction;
    ValueLayer index;
  };
  enum class Direction { kRead, kWrite };

  const Carrier& CarrierOf(const std::string& variable, Direction direction);
  // A read without an index and the variables its reply brings.
  struct Bringing {
    Carrier carrier;
    std::set<std::string> brought;
  };
  // Every read without an index, listed once.
  const std::vector<Bringing>& DirectReads();
  // Tries each index at which an array names the variable on each transaction that takes an index.
  std::optional<Carrier> IndexedCarrier(const std::string& variable, Direction direction,
                                        const std::vector<std::shared_ptr<host::DDCommand>>& commands);
  std::optional<ValueLayer> IndexCarrying(const std::string& variable, Direction direction,
                                          const host::DDCommand& command, const host::DDTransaction& transaction,
                                          const std::string& index_variable, const std::vector<host::DDValue>& indices);
  std::vector<host::DDValue> IndicesOf(const std::string& variable);
  Exchanged Transfer(const std::string& variable, const Carrier& carrier, const ValueLayer& layer);
  void ReadUnheld(const std::string& written, const Carrier& carrier, const ValueLayer& layer);
  void Refresh(const std::string& written);
  void ReadShowingFailure(const std::string& variable);

  ReferenceHost& host_;
  std::map<std::pair<std::string, Direction>, Carrier> carriers_;
  std::optional<std::vector<Bringing>> direct_reads_;
  std::set<std::string> unreadable_;
  std::optional<std::set<std::string>> dynamic_;
  WriteWatch watch_writes_;
};

}  // namespace ddc::refhost
