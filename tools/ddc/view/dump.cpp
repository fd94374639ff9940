/*
 * Builds the dump: DumpDocument walks every registered item, ItemJson builds each one fresh on the
 * host by its kind code and turns it into JSON, and the result goes under its kind's section, with
 * the host's diagnostics added last.
 */
#include "dump.h"

#include <stdexcept>
#include <string>

#include "item_kinds.h"

namespace ddc::tool {

using namespace ddc::host;

Json ItemJson(refhost::ReferenceHost& host, const DDItemId& id) {
  const auto& name = id.Name();
  switch (id.Kind()) {
    case kVariableKind: return ToJson(*host.BuildVariable(name), host.VariableValidity(name));
    case kCommandKind: return ToJson(*host.BuildCommand(name));
    case kMenuKind: return ToJson(*host.BuildMenu(name));
    case kMethodKind: return ToJson(*host.BuildMethod(name), host.MethodValidity(name));
    case kRefreshRelationKind: return ToJson(*host.BuildRefreshRelation(name));
    case kUnitRelationKind: return ToJson(*host.BuildUnitRelation(name));
    case kArrayKind: return ToJson(*host.BuildArray(name));
    case kCollectionKind: return ToJson(*host.BuildCollection(name));
    // DumpDocument does not catch this, so a single item of a kind with no case stops the whole
    // dump.
    default:
      throw std::runtime_error("item " + name + " is of kind " + std::to_string(id.Kind()) + ", which ddc cannot show");
  }
}

Json DumpDocument(refhost::ReferenceHost& host, Json state) {
  Json doc = {{"state", std::move(state)}};
  // Every section starts as an empty array, so a kind with no items still shows as [].
  for (const auto& kind : kKinds) doc[std::string(kind.section)] = Json::array();
  for (const auto& item : *host.Items()) {
    auto json = ItemJson(host, *item->Id());  // throws for a kind without a section
    doc[std::string(FindKind(item->Id()->Kind())->section)].push_back(std::move(json));
  }
  doc["diagnostics"] = host.Diagnostics()->Messages();
  return doc;
}

}  // namespace ddc::tool
