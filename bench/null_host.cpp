/*
 * Supplies the benchmark's null host. ReadyMadeItems builds every registered item once through a
 * reference host, then indexes array elements and collection members by the address of their
 * ready-made container plus the index or name. NullHost runs the Init operations into its own item
 * list when constructed, then answers the component's kernel lookups from those ready-made
 * objects. What remains per operation is the component's own compute call on a fresh object.
 * Diagnostics are dropped, and no method can run.
 */
#include "null_host.h"

#include <optional>
#include <variant>

namespace ddc::bench {

using namespace ddc::host;

namespace {

// Swallows every report, so a sweep spends nothing on recording diagnostics.
class DroppedDiagnostics final : public DDDiagnostics {
 public:
  void Report(const std::string&) override {}
};

// Only an int64 alternative counts: an index given as a floating number, even 2.0, yields nothing,
// and Element then answers nullptr.
std::optional<std::int64_t> WholeNumber(const DDValue& value) {
  const auto number = value.AsNumber();
  const auto* whole = number ? std::get_if<std::int64_t>(&*number) : nullptr;
  return whole ? std::optional<std::int64_t>(*whole) : std::nullopt;
}

}  // namespace

// Every item must be built before the array and collection loops run, since those loops resolve
// their targets through Item, which throws HostError for an unregistered name. by_kind_.at throws
// for any kind above the collection kind.
ReadyMadeItems::ReadyMadeItems(refhost::ReferenceHost& host) {
  for (const auto& item : *host.Items())
    by_kind_.at(item->Id()->Kind()).emplace(item->Id()->Name(), host.BuildItem(*item->Id()));
  // Keys hold the address of the ready-made array object, so Element finds an entry only for an
  // array this instance handed out, as GetArray does.
  for (const auto& [name, array] : by_kind_[kArrayKind])
    for (const auto& element : *array->AsArray()->Elements())
      elements_.emplace(std::make_pair(array->AsArray().get(), element->Index().value()), Item(*element->Item()));
  for (const auto& [name, collection] : by_kind_[kCollectionKind])
    for (const auto& member : *collection->AsCollection()->Members())
      members_.emplace(std::make_pair(collection->AsCollection().get(), member->Name().value()),
                       Item(*member->Item()));
}

const std::shared_ptr<DDItem>& ReadyMadeItems::Item(const DDItemId& id) const {
  const auto& items = by_kind_.at(id.Kind());
  const auto found = items.find(id.Name());
  if (found == items.end()) throw HostError("no ready-made item " + id.Name());
  return found->second;
}

std::shared_ptr<DDItem> ReadyMadeItems::Element(const DDItemArray& array, const DDValue& index) const {
  const auto whole = WholeNumber(index);
  const auto found = whole ? elements_.find({&array, *whole}) : elements_.end();
  return found == elements_.end() ? nullptr : found->second;
}

std::shared_ptr<DDItem> ReadyMadeItems::Member(const DDCollection& collection, const DDValue& member) const {
  const auto* name = std::get_if<std::string>(&member.Get());
  const auto found = name ? members_.find({&collection, *name}) : members_.end();
  return found == members_.end() ? nullptr : found->second;
}

NullHost::NullHost(IDDDataModel& data_model, const ReadyMadeItems& ready)
    : data_model_(data_model), ready_(ready), diagnostics_(std::make_shared<DroppedDiagnostics>()) {
  refhost::RunInitOperations(data_model, *this, commands_, relations_);
}

// Each call makes a new Obj, so every operation starts from a blank object as with the reference
// host, and this host serves as both kernel and model.
template <class Obj, class Result>
Result NullHost::Compute(Result (IDDDataModel::*operation)(Kernel&, Model&, const std::string&, std::shared_ptr<Obj>&),
                         const std::string& name) {
  auto obj = std::make_shared<Obj>();
  return (data_model_.*operation)(*this, *this, name, obj);
}

std::shared_ptr<DDItem> NullHost::BuildItem(const DDItemId& id) {
  const auto& name = id.Name();
  switch (id.Kind()) {
    case kVariableKind: return Compute(&IDDDataModel::ComputeVarAttrs, name);
    case kCommandKind: return Compute(&IDDDataModel::ComputeCmdAttrs, name);
    case kMenuKind: return Compute(&IDDDataModel::ComputeMenuAttrs, name);
    case kMethodKind: return Compute(&IDDDataModel::ComputeMethodAttrs, name);
    case kRefreshRelationKind: return Compute(&IDDDataModel::ComputeRefreshSpecifier, name);
    case kUnitRelationKind: return Compute(&IDDDataModel::ComputeUnitSpecifier, name);
    case kArrayKind: return Compute(&IDDDataModel::ComputeArrayAttrs, name);
    case kCollectionKind: return Compute(&IDDDataModel::ComputeCollectionAttrs, name);
    // A kind outside the eight listed gives nullptr rather than an error.
    default: return nullptr;
  }
}

bool NullHost::VariableValidity(const std::string& name) {
  return Compute(&IDDDataModel::ComputeVarValidity, name);
}

bool NullHost::MethodValidity(const std::string& name) {
  return Compute(&IDDDataModel::ComputeMethodValidity, name);
}

// Lookups made during a computation come from the ready-made set, so nothing is built here, and an
// unknown id throws HostError.
std::shared_ptr<DDVariable> NullHost::GetVariable(const DDItemId& id) { return ready_.Item(id)->AsVariable(); }
std::shared_ptr<DDItemArray> NullHost::GetArray(const DDItemId& id) { return ready_.Item(id)->AsArray(); }
std::shared_ptr<DDCollection> NullHost::GetCollection(const DDItemId& id) { return ready_.Item(id)->AsCollection(); }
std::shared_ptr<DDMethod> NullHost::GetMethod(const DDItemId& id) { return ready_.Item(id)->AsMethod(); }

std::shared_ptr<DDItem> NullHost::GetArrayElement(const DDItemArray& array, const DDValue& index) {
  return ready_.Element(array, index);
}

std::shared_ptr<DDItem> NullHost::GetCollectionMember(const DDCollection& collection, const DDValue& member) {
  return ready_.Member(collection, member);
}

std::shared_ptr<DDMethodServices> NullHost::MethodServices(const std::shared_ptr<DDMethod>&, const std::string& name) {
  throw HostError("the null host runs no method, " + name + " included");
}

}  // namespace ddc::bench
