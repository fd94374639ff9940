/*
 * Finds the names of dynamic variables in two passes. The first pass takes every reference in the
 * replies of commands numbered 1 to 3, except the unit variables of unit relations. The second
 * pass takes each variable item whose class set has flag 10, or has flag 9 when no code in
 * kAccessCodes makes it writable. All items are built through the host, so the result follows the
 * description as it computes now.
 */
#include "host/device/dynamic_values.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "ddc/access_codes.h"
#include "ddc/item_names.h"

namespace ddc::refhost {

using host::DDVariable;

namespace {

constexpr std::int32_t kDiagnosticClass = 9;
constexpr std::int32_t kStatusClass = 10;
constexpr std::array<std::int32_t, 3> kDynamicCommands = {1, 2, 3};
// Locked, each unlock code, each service code.
constexpr std::array<std::int64_t, 7> kAccessCodes = {
    0, access::kUnlockCode1, access::kUnlockCode2, access::kUnlockCode3,
    access::kServiceCode1, access::kServiceCode2, access::kServiceCode3};

// A variable without a class set has no flag.
bool HasClass(const DDVariable& variable, std::int32_t flag) {
  return variable.ClassSet() && variable.ClassSet()->Item(flag);
}

std::set<std::string> UnitVariables(ReferenceHost& host) {
  std::set<std::string> units;
  for (const auto& id : host.RelationList())
    if (id->Kind() == host::kUnitRelationKind)
      if (const auto& unit = host.BuildUnitRelation(id->Name())->UnitItem()) units.insert(unit->Name());
  return units;
}

// Commands without a number are skipped. The unit variables are gathered once, before the loop
// over commands.
void AddCarriedByDynamicCommands(ReferenceHost& host, std::set<std::string>& dynamic) {
  const auto units = UnitVariables(host);
  for (const auto& id : host.CommandList()) {
    const auto command = host.BuildCommand(id->Name());
    if (!command->Number() || std::ranges::find(kDynamicCommands, *command->Number()) == kDynamicCommands.end()) continue;
    for (const auto& transaction : *command->Transactions())
      for (const auto& item : *transaction->Reply())
        if (item->Reference() && !units.contains(item->Reference()->Name())) dynamic.insert(item->Reference()->Name());
  }
}

// Builds the variable once for each access code, with the operation-code parameter set to that
// code for that build only. The search stops at the first code that yields write handling. Code 0
// is tried too.
bool WritableAtSomeCode(ReferenceHost& host, const std::string& variable) {
  return std::ranges::any_of(kAccessCodes, [&](std::int64_t code) {
    bool writable = false;
    host.BuildingWith({{names::parOperationCode, code}},
                      [&] { writable = host.BuildVariable(variable)->Handling(host::kHandlingWrite); });
    return writable;
  });
}

}  // namespace

std::set<std::string> DynamicValues(ReferenceHost& host) {
  std::set<std::string> dynamic;
  AddCarriedByDynamicCommands(host, dynamic);
  for (const auto& item : *host.Items()) {
    if (item->Id()->Kind() != host::kVariableKind) continue;
    const auto& name = item->Id()->Name();
    const auto built = host.BuildVariable(name);
    // Flag 10 alone suffices. For flag 9, the writability search runs only when flag 9 is present.
    if (HasClass(*built, kStatusClass) || (HasClass(*built, kDiagnosticClass) && !WritableAtSomeCode(host, name)))
      dynamic.insert(name);
  }
  return dynamic;
}

}  // namespace ddc::refhost
