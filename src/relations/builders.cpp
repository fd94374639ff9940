/*
 * Copies the fixed definitions from the relation, array and collection catalogues into the host's
 * relation, item-array and collection objects. Each Build installs freshly made lists on the
 * target and appends entries in definition order. Every name is turned into an item id through
 * frame::ItemId, using the kind the definition gives; plain name lists are always treated as
 * variables.
 */
#include "relations/builders.h"

#include <memory>
#include <string>

#include "frame/item_ids.h"

namespace ddc::relations {

using namespace ddc::host;

namespace {

const DDItemIdPtr& Id(std::string_view name, std::int32_t kind) { return frame::ItemId(name, kind); }

void AppendVariables(DDItemIdList& list, const Names& names) {
  for (auto name : names) list.Add(Id(name, kVariableKind), 0, 0);
}

}  // namespace

void Build(const RefreshRelation& def, DDRefreshRelation& obj) {
  // A new list is installed first and then filled through the getter, so any earlier contents of
  // obj are replaced rather than added to.
  obj.RefreshItems(std::make_shared<DDItemIdList>());
  AppendVariables(*obj.RefreshItems(), def.refresh);
  obj.TriggerItems(std::make_shared<DDItemIdList>());
  AppendVariables(*obj.TriggerItems(), def.triggers);
}

void Build(const UnitRelation& def, DDUnitRelation& obj) {
  obj.UnitItem(Id(def.unit, kVariableKind));
  obj.Items(std::make_shared<DDItemIdList>());
  AppendVariables(*obj.Items(), def.items);
}

void Build(const ArrayDefinition& def, DDItemArray& obj) {
  // When the label is absent, obj keeps whatever label it already had.
  if (def.label) obj.Label(std::string(*def.label));
  obj.Elements(std::make_shared<DDArrayElementList>());
  for (const auto& e : def.elements) {
    auto element = std::make_shared<DDArrayElement>();
    element->Index(e.index);
    element->Item(Id(e.item, e.kind));
    element->Description(std::string(e.description));
    element->Help(std::string(e.help));
    obj.Elements()->Add(element, 0, 0);
  }
}

void Build(const CollectionDefinition& def, DDCollection& obj) {
  if (def.label) obj.Label(std::string(*def.label));
  obj.Members(std::make_shared<DDCollectionMemberList>());
  for (const auto& m : def.members) {
    auto member = std::make_shared<DDCollectionMember>();
    member->Name(std::string(m.name));
    member->Item(Id(m.item, m.kind));
    member->Description(std::string(m.description));
    // Members carry no help text, so help is always set to an empty string.
    member->Help("");
    obj.Members()->Add(member, 0, 0);
  }
}

}  // namespace ddc::relations
