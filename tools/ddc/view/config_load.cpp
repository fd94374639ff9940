/*
 * Loads a parsed configuration into a device. PlanLoad keeps the file values that differ from the
 * device, skipping identity values unless asked and empty ones. It adds values whose unit variable
 * changes, orders everything by unit and refresh relations and by mode effects, then checks each
 * value with the ones before it planned, sorting them into writes, skips and locked items, and
 * decides on the table. Load refuses while anything is locked, writes in plan order and then the
 * table, and re-reads the device. Each difference left gets a reason.
 */
#include "config_load.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "access_levels.h"
#include "ddc/access_codes.h"
#include "device_view.h"
#include "exit_codes.h"
#include "host/device/link.h"
#include "host/hart/values.h"
#include "text_helpers.h"
#include "texts.h"
#include "write_check.h"

namespace ddc::tool {

using host::DDValue;

namespace {

// Skip reasons when CheckedValue refuses at the planned values: kNotValid when the variable is
// still writable there, kReadOnly when it is not.
constexpr const char* kReadOnly = "read only once the values before it are loaded, so the device does not take it";
constexpr const char* kNotValid = "not valid once the values before it are loaded, so the device does not take it";

// Variable -> the variables to be written before it.
using Before = std::map<std::string, std::set<std::string>>;

// A null list yields no names.
template <class List>
std::vector<std::string> NamesIn(const std::shared_ptr<List>& list) {
  std::vector<std::string> names;
  if (list)
    for (const auto& id : *list) names.push_back(id->Name());
  return names;
}

// From the relations: a unit before the values in it, a trigger before what it refreshes.
void RelationEdges(refhost::ReferenceHost& host, const std::vector<std::string>& names, Before& before) {
  // Adds an edge only between two different names that are both being written; before[then] gains
  // first.
  const auto add = [&](const std::vector<std::string>& firsts, const std::vector<std::string>& thens) {
    for (const auto& first : firsts)
      for (const auto& then : thens)
        if (first != then && Holds(names, first) && Holds(names, then)) before[then].insert(first);
  };
  for (const auto& id : host.RelationList()) {
    if (id->Kind() == host::kUnitRelationKind) {
      const auto relation = host.BuildUnitRelation(id->Name());
      // A unit relation without a unit item adds no edges.
      if (relation->UnitItem()) add({relation->UnitItem()->Name()}, NamesIn(relation->Items()));
    } else if (id->Kind() == host::kRefreshRelationKind) {
      const auto relation = host.BuildRefreshRelation(id->Name());
      add(NamesIn(relation->TriggerItems()), NamesIn(relation->RefreshItems()));
    }
  }
}

// Whether the device takes a value of the variable: valid and writable.
bool Takes(refhost::ReferenceHost& host, const std::string& name, const refhost::ValueLayer& layer) {
  // Validity and write handling are both evaluated at the given layer, not at the host's values.
  bool takes = false;
  host.BuildingWith(
      layer, [&] { takes = host.VariableValidity(name) && host.BuildVariable(name)->Handling(host::kHandlingWrite); });
  return takes;
}

// From the description: a mode before the values it makes the device take at the planned values,
// and after those it makes the device refuse (they are written while it still takes them), over
// what the relations say.
void ModeEdges(refhost::ReferenceHost& host, const std::vector<std::string>& names, const refhost::ValueLayer& planned,
               Before& before) {
  // For each pair, asks whether name is taken with mode at its planned value and again with mode
  // removed, where the host's own value applies; if the answers differ, mode decides name.
  for (const auto& mode : names) {
    auto without = planned;
    without.erase(mode);
    for (const auto& name : names) {
      if (name == mode) continue;
      const bool with_mode = Takes(host, name, planned);
      if (with_mode == Takes(host, name, without)) continue;
      // Taken only with mode: mode goes first. Taken only without it: name goes first, written
      // before mode takes the device's acceptance away.
      const auto& [first, then] = with_mode ? std::tie(mode, name) : std::tie(name, mode);
      before[then].insert(first);
      // The opposite edge is removed, so this edge overrides a relation edge that would form a
      // two-way cycle.
      before[first].erase(then);
    }
  }
}

// The names with each after those it must follow, else in the order given; a cycle is broken by
// that order.
std::vector<std::string> Ordered(std::vector<std::string> names, Before before) {
  std::vector<std::string> ordered;
  while (!names.empty()) {
    const auto free = [&](const std::string& name) {
      return std::none_of(before[name].begin(), before[name].end(),
                          [&](const std::string& first) { return Holds(names, first); });
    };
    auto next = std::find_if(names.begin(), names.end(), free);
    // When every remaining name waits on another, which is a cycle, the first in the given order
    // goes next.
    if (next == names.end()) next = names.begin();
    ordered.push_back(*next);
    names.erase(next);
  }
  return ordered;
}

// The variables whose unit variable is among the names.
std::vector<std::string> InChangedUnits(refhost::ReferenceHost& host, const Configuration& file,
                                        const std::vector<std::string>& changed) {
  std::vector<std::string> dependents;
  for (const auto& [name, value] : file.values) {
    const auto unit = UnitVariableOf(host, name);
    if (unit && Holds(changed, *unit) && !Holds(changed, name) && !IsIdentity(name)) dependents.push_back(name);
  }
  return dependents;
}

bool Locked(refhost::ReferenceHost& host) {
  // An operation code that is absent reads as 0 and is tested like any other code.
  return !access::IsUnlockCode(hart::WholeOf(host.Value(names::parOperationCode)).value_or(0));
}

// The values to write, checked in order with the values before them planned.
void CheckInOrder(refhost::ReferenceHost& host, const Configuration& file, const Configuration& device,
                  const std::vector<std::string>& order, std::string_view lang, LoadPlan& plan) {
  // planned grows by each accepted value, so each check sees the values written before it but not
  // skipped ones.
  refhost::ValueLayer planned;
  const auto device_layer = device.Layer();
  const auto file_layer = file.Layer();
  for (const auto& name : order) {
    // As the device's type holds it: a whole number given as 2.0 goes out as 2.
    DDValue value;
    try {
      // file.Find cannot be null here, since every ordered name comes from the file's values.
      host.BuildingWith(planned, [&] { value = CheckedValue(host, name, InputText(*file.Find(name))); });
    } catch (const RefusedNow&) {
      bool writable = false;
      host.BuildingWith(planned, [&] { writable = host.BuildVariable(name)->Handling(host::kHandlingWrite); });
      // Locked and not writable means an unlock code might allow it, so the load will be refused;
      // otherwise the value is skipped with its reason.
      if (Locked(host) && !writable)
        plan.locked.push_back(name);
      else
        plan.skipped.push_back({name, writable ? kNotValid : kReadOnly});
      continue;
    } catch (const Refusal& refusal) {
      // Any other refusal means the device never takes this value, so the whole plan fails before
      // anything is sent.
      throw Refusal(std::string("configuration file: ") + refusal.what() + "; nothing was written");
    }
    planned[name] = value;
    // from is left empty when the device has no value for the name; from is built at the device's
    // values and to at the file's.
    plan.writes.push_back({name, value, device.Find(name) ? ShownAt(host, name, device_layer, lang) : ShownValue{},
                           ShownAt(host, name, file_layer, lang)});
  }
}

void PlanTable(refhost::ReferenceHost& host, const TableEditor& editor, const Configuration& file,
               const Configuration& device, LoadPlan& plan) {
  // No table in the file, or a table equal to the device's, means no table write.
  if (!file.table) return;
  const bool same = device.table && *device.table == *file.table;
  if (same) return;
  refhost::ValueLayer planned;
  for (const auto& write : plan.writes) planned[write.name] = write.value;
  try {
    // Checked at every planned write, as the table is written after them.
    host.BuildingWith(planned, [&] { CheckTable(host, editor, *file.table); });
  } catch (const PointRefused& refusal) {
    throw Refusal("configuration file: table " + std::string(refusal.what()) + "; nothing was written");
  } catch (const RefusedNow&) {
    // The write method's name goes into locked, so RequireUnlocked will name it.
    plan.locked.push_back(editor.write_method);
    return;
  }
  plan.table = true;
}

std::string NamesText(const std::vector<std::string>& names) { return Joined(names, ", ", "nothing"); }

// Where loading stopped and what it had written, for the error that ends it.
std::string Stopped(const std::string& at, const std::string& why, const LoadResult& result) {
  // With nothing written yet, the message reads "written before it: nothing", Joined's text for an
  // empty list.
  return "loading stopped at " + at + ": " + why + "; written before it: " + NamesText(result.written) +
         "; the rest is not loaded (ddc config diff FILE shows it)";
}

void WriteTable(refhost::ReferenceHost& host, refhost::DeviceAccess& access, const TableEditor& editor,
                const Configuration& file, LoadResult& result, const Ran& ran) {
  EnterTable(access, editor, *file.table);
  const auto outcome = RunUnwatched(host, editor, editor.write_method);
  // Success means no problem and no refused command; only then is the table counted as written.
  if (!outcome.problem && outcome.record.refused.empty()) {
    if (ran) ran(outcome, std::nullopt);
    result.table_written = true;
    return;
  }
  // After a failure the device is read back before the reason is built, so the message states what
  // the device was left with.
  ReadBackFromDevice(access, outcome);
  const auto why = FailureOf(host, editor, outcome, std::string(kEnglish)).value_or("");
  if (ran) ran(outcome, why);
  const auto failure = Stopped(editor.write_method, why, result);
  if (host.AbortRequested()) throw RunAborted(failure);
  // Refused commands make it kRefused; a failure without them is treated as a communication
  // failure.
  throw refhost::DeviceError(outcome.record.refused.empty() ? refhost::DeviceError::Kind::kCommunication
                                                            : refhost::DeviceError::Kind::kRefused,
                             failure);
}

// Why a difference is left after loading.
std::string WhyLeft(const std::string& name, const LoadPlan& plan, const refhost::RunRecord& table_run,
                    const TableEditor& editor, bool table_written) {
  // A skip reason comes first; a value the table run itself wrote is explained by the write method
  // only when the table write completed.
  for (const auto& skipped : plan.skipped)
    if (skipped.name == name) return "not loaded: " + skipped.why;
  if (table_written && Holds(table_run.written, name))
    return "set by " + editor.write_method + ", as the table write does";
  return "the device holds another value than the one loaded";
}

}  // namespace

LoadPlan PlanLoad(refhost::ReferenceHost& host, const TableEditor& editor, const Configuration& file,
                  const Configuration& device, bool with_identity, std::string_view lang) {
  LoadPlan plan;
  std::vector<std::string> changed;
  for (const auto& [name, value] : file.values) {
    const auto* held = device.Find(name);
    // Values the device already holds, by SameValue's comparison, are neither written nor skipped.
    if (held && SameValue(host, name, value, *held)) continue;
    if (IsIdentity(name) && !with_identity)
      plan.skipped.push_back({name, "an identity value, loaded only with --with-identity"});
    else if (value.IsEmpty())
      plan.skipped.push_back({name, "the file holds no value"});
    else
      changed.push_back(name);
  }
  // Unit dependents are appended after the changed values, then everything is put into file order
  // below.
  for (auto& name : InChangedUnits(host, file, changed)) changed.push_back(std::move(name));
  // In the offline set's order, which the file's values keep.
  std::vector<std::string> names;
  for (const auto& [name, value] : file.values)
    if (Holds(changed, name)) names.push_back(name);
  Before before;
  RelationEdges(host, names, before);
  // Mode effects are judged at all of the file's values, not only the changed ones.
  ModeEdges(host, names, file.Layer(), before);
  CheckInOrder(host, file, device, Ordered(names, before), lang, plan);
  PlanTable(host, editor, file, device, plan);
  return plan;
}

void RequireUnlocked(refhost::ReferenceHost& host, const LoadPlan& plan) {
  if (!plan.locked.empty())
    throw RefusedNow("loading needs the unlock code in effect: the device is " + AccessWords(host) +
                     ", so it does not take " + NamesText(plan.locked) + "; write the unlock code to " +
                     names::parOperationCode + " first, then load again; nothing was written");
}

LoadResult Load(refhost::ReferenceHost& host, refhost::DeviceAccess& access, const TableEditor& editor,
                const Configuration& file, const LoadPlan& plan, std::chrono::system_clock::time_point now,
                const std::function<void(const std::string& written)>& written, const Ran& ran) {
  // Checked before the first write, so a locked plan writes nothing.
  RequireUnlocked(host, plan);
  LoadResult result;
  for (const auto& write : plan.writes) {
    try {
      access.Write(write.name, write.value);
    } catch (const refhost::DeviceError& error) {
      // The kind is kept, and the message names the failing value and everything written before
      // it.
      throw refhost::DeviceError(error.GetKind(), Stopped(write.name, error.what(), result));
    }
    // Recorded only after the device has taken the write, so written lists exactly what the device
    // accepted.
    result.written.push_back(write.name);
    if (written) written(write.name);
  }
  if (plan.table) WriteTable(host, access, editor, file, result, ran);
  // Taken before the read-back, which can run the table's read method and replace the last run.
  const auto table_run = host.LastRun();
  // The device is read back in full, so result.after compares the file with what the device now
  // holds.
  const auto device = ReadConfiguration(host, access, editor, now);
  result.after = Compare(host, file, device, kEnglish);
  for (const auto& difference : result.after.values)
    result.remaining.push_back(
        {difference.name, WhyLeft(difference.name, plan, table_run, editor, result.table_written)});
  for (const auto& point : result.after.points)
    result.remaining.push_back(
        {"table point " + std::to_string(point.point), !point.a ? "the file holds no table, so the device keeps its own"
                                                       : !point.b ? "the device's table is not in use"
                                                                  : "the device holds another point"});
  return result;
}

}  // namespace ddc::tool
