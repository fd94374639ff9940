#include "host/reference_host.h"

#include <algorithm>
#include <utility>

#include "host/device/link.h"
#include "host/methods/run_display.h"
#include "host/methods/run_services.h"

namespace ddc::refhost {

using namespace ddc::host;

namespace {

void AddOnce(std::vector<std::string>& names, const std::string& name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

}  // namespace

void RunInitOperations(IDDDataModel& data_model, IDDComponentModel& model, DDRegistrationList& commands,
                       DDRegistrationList& relations) {
  data_model.InitVariables(model, commands, relations);
  data_model.InitCommands(model, commands, relations);
  data_model.InitMenus(model, commands, relations);
  data_model.InitEditDisplays(model, commands, relations);
  data_model.InitMethods(model, commands, relations);
  data_model.InitRelations(model, commands, relations);
  data_model.InitArrays(model, commands, relations);
  data_model.InitCollections(model, commands, relations);
}

ReferenceHost::ReferenceHost(IDDDataModel& data_model, std::shared_ptr<DDDiagnostics> diagnostics)
    : data_model_(data_model), diagnostics_(std::move(diagnostics)), display_(std::make_shared<RunDisplay>()) {
  RunInitOperations(data_model_, *this, commands_, relations_);
  registry_.reserve(items_->Count());
  for (const auto& item : *items_) {
    const auto& id = *item->Id();
    if (!Entry(id.Name(), id.Kind())) registry_.emplace(id.Name(), Registered{id.Kind(), item, {}, {}, {id.Name(), {}, 0, false}});
  }
}

ReferenceHost::Registered* ReferenceHost::Entry(const std::string& name, std::int32_t kind) {
  const auto [first, last] = registry_.equal_range(name);
  for (auto it = first; it != last; ++it)
    if (it->second.kind == kind) return &it->second;
  return nullptr;
}

const ReferenceHost::Registered* ReferenceHost::Entry(const std::string& name, std::int32_t kind) const {
  return const_cast<ReferenceHost*>(this)->Entry(name, kind);
}

ReferenceHost::~ReferenceHost() = default;

std::shared_ptr<DDItem> ReferenceHost::Find(const std::string& name, std::int32_t kind) const {
  const auto* entry = Entry(name, kind);
  return entry ? entry->item : nullptr;
}

std::optional<std::int32_t> ReferenceHost::KindOf(const std::string& name) const {
  for (const auto& item : *items_)
    if (item->Id()->Name() == name) return item->Id()->Kind();
  return std::nullopt;
}

ReferenceHost::Registered& ReferenceHost::RegisteredEntry(const std::string& name, std::int32_t kind) {
  auto* entry = Entry(name, kind);
  if (!entry) throw HostError("unknown item " + name + " of kind " + std::to_string(kind));
  return *entry;
}

ReferenceHost::Slot& ReferenceHost::VariableSlot(const std::string& variable) {
  auto* entry = Entry(variable, kVariableKind);
  if (!entry) throw HostError("unknown variable " + variable);
  return entry->slot;
}

void ReferenceHost::SetValue(const std::string& variable, DDValue value) {
  auto& slot = VariableSlot(variable);
  slot.held = true;
  if (slot.value == value) return;
  slot.value = std::move(value);
  ++slot.version;
}

bool ReferenceHost::Held(const std::string& variable) const {
  return const_cast<ReferenceHost*>(this)->VariableSlot(variable).held;
}

void ReferenceHost::Forget(const std::string& variable) { VariableSlot(variable).held = false; }

void ReferenceHost::ForgetAll() {
  for (auto& [name, entry] : registry_) entry.slot.held = false;
}

// A frame of no item collects what the builds below it look up.
std::vector<std::string> ReferenceHost::LookupsOf(const std::function<void()>& work) {
  building_.push_back({nullptr, {}, false, {}});
  try {
    work();
  } catch (...) {
    building_.pop_back();
    throw;
  }
  const auto asked = std::move(building_.back().asked);
  building_.pop_back();
  std::vector<std::string> names;
  for (const auto* slot : asked)
    if (std::find(names.begin(), names.end(), slot->variable) == names.end()) names.emplace_back(slot->variable);
  return names;
}

const DDValue& ReferenceHost::Value(const std::string& variable) const {
  return const_cast<ReferenceHost*>(this)->VariableSlot(variable).value;
}

const DDValue& ReferenceHost::BuildValue(const std::string& variable) {
  const auto& slot = VariableSlot(variable);
  if (!building_.empty()) building_.back().reads.emplace_back(&slot, slot.version);
  if (layer_)
    if (const auto in_layer = layer_->find(variable); in_layer != layer_->end()) return in_layer->second;
  return slot.value;
}

void ReferenceHost::Touch(const ValueLayer* layer) {
  if (!layer) return;
  for (const auto& [variable, value] : *layer)
    if (auto* entry = Entry(variable, kVariableKind)) ++entry->slot.version;
}

// Nothing built with one set of values is handed out under another.
void ReferenceHost::BuildingWith(const ValueLayer& layer, const std::function<void()>& work) {
  const auto* outer = std::exchange(layer_, &layer);
  const auto switch_back = [&] {
    Touch(layer_);
    layer_ = outer;
    Touch(outer);
  };
  Touch(outer);
  Touch(layer_);
  try {
    work();
  } catch (...) {
    switch_back();
    throw;
  }
  switch_back();
}

bool ReferenceHost::Kept::Current() const {
  return held && std::all_of(reads.begin(), reads.end(), [](const auto& read) { return read.first->version == read.second; });
}

// What an item read, the build that looks it up read too.
void ReferenceHost::Read(const Reads& reads) {
  if (!building_.empty()) building_.back().reads.insert(building_.back().reads.end(), reads.begin(), reads.end());
}

void ReferenceHost::Ask(const std::string& variable) {
  if (!building_.empty()) building_.back().asked.push_back(&VariableSlot(variable));
}

void ReferenceHost::Collect(const Kept& kept) {
  if (!building_.empty() && !building_.back().id)
    building_.back().asked.insert(building_.back().asked.end(), kept.asked.begin(), kept.asked.end());
}

template <class Compute>
const ReferenceHost::Kept& ReferenceHost::Current(Kept& kept, const Registered& entry, Compute compute) {
  if (kept.Current()) {
    Read(kept.reads);
    Collect(kept);
    return kept;
  }
  const auto* id = entry.item->Id().get();
  if (std::any_of(building_.begin(), building_.end(), [id](const Frame& frame) { return frame.id == id; }))
    throw HostError("item " + id->Name() + " refers to itself while it is built");
  kept.held = false;
  building_.push_back({id, {}, true, {}});
  try {
    compute(kept);
  } catch (...) {
    // What failed here is not known to depend on recorded values only: whoever goes on is not kept.
    building_.pop_back();
    for (auto& frame : building_) frame.keep = false;
    throw;
  }
  auto frame = std::move(building_.back());
  building_.pop_back();
  std::sort(frame.reads.begin(), frame.reads.end());
  frame.reads.erase(std::unique(frame.reads.begin(), frame.reads.end()), frame.reads.end());
  kept.reads = std::move(frame.reads);
  kept.asked = std::move(frame.asked);
  kept.held = frame.keep;
  Read(kept.reads);
  Collect(kept);
  return kept;
}

template <class Obj, class Compute>
std::shared_ptr<Obj> ReferenceHost::Build(const std::string& name, std::int32_t kind, Compute compute) {
  auto& entry = RegisteredEntry(name, kind);
  const auto& kept = Current(entry.built, entry, [&](Kept& made) {
    auto obj = std::make_shared<Obj>();
    obj->Id(entry.item->Id());
    compute(obj);
    made.item = std::move(obj);
  });
  return std::static_pointer_cast<Obj>(kept.item);
}

std::shared_ptr<DDVariable> ReferenceHost::BuildVariable(const std::string& name) {
  return Build<DDVariable>(name, kVariableKind, [&](auto& obj) {
    Ask(name);
    obj->Value(BuildValue(name));
    data_model_.ComputeVarAttrs(*this, *this, name, obj);
  });
}

bool ReferenceHost::VariableValidity(const std::string& name) {
  auto& entry = RegisteredEntry(name, kVariableKind);
  return Current(entry.validity, entry, [&](Kept& made) {
           auto obj = std::make_shared<DDVariable>();
           obj->Id(entry.item->Id());
           Ask(name);
           obj->Value(BuildValue(name));
           made.valid = data_model_.ComputeVarValidity(*this, *this, name, obj);
         }).valid;
}

std::shared_ptr<DDCommand> ReferenceHost::BuildCommand(const std::string& name) {
  return Build<DDCommand>(name, kCommandKind,
                          [&](auto& obj) { data_model_.ComputeCmdAttrs(*this, *this, name, obj); });
}

std::shared_ptr<DDMenu> ReferenceHost::BuildMenu(const std::string& name) {
  return Build<DDMenu>(name, kMenuKind, [&](auto& obj) { data_model_.ComputeMenuAttrs(*this, *this, name, obj); });
}

std::shared_ptr<DDMethod> ReferenceHost::BuildMethod(const std::string& name) {
  return Build<DDMethod>(name, kMethodKind,
                         [&](auto& obj) { data_model_.ComputeMethodAttrs(*this, *this, name, obj); });
}

bool ReferenceHost::MethodValidity(const std::string& name) {
  auto& entry = RegisteredEntry(name, kMethodKind);
  return Current(entry.validity, entry, [&](Kept& made) {
           auto obj = std::make_shared<DDMethod>();
           obj->Id(entry.item->Id());
           made.valid = data_model_.ComputeMethodValidity(*this, *this, name, obj);
         }).valid;
}

std::shared_ptr<DDRefreshRelation> ReferenceHost::BuildRefreshRelation(const std::string& name) {
  return Build<DDRefreshRelation>(name, kRefreshRelationKind,
                                  [&](auto& obj) { data_model_.ComputeRefreshSpecifier(*this, *this, name, obj); });
}

std::shared_ptr<DDUnitRelation> ReferenceHost::BuildUnitRelation(const std::string& name) {
  return Build<DDUnitRelation>(name, kUnitRelationKind,
                               [&](auto& obj) { data_model_.ComputeUnitSpecifier(*this, *this, name, obj); });
}

std::shared_ptr<DDItemArray> ReferenceHost::BuildArray(const std::string& name) {
  return Build<DDItemArray>(name, kArrayKind,
                            [&](auto& obj) { data_model_.ComputeArrayAttrs(*this, *this, name, obj); });
}

std::shared_ptr<DDCollection> ReferenceHost::BuildCollection(const std::string& name) {
  return Build<DDCollection>(name, kCollectionKind,
                             [&](auto& obj) { data_model_.ComputeCollectionAttrs(*this, *this, name, obj); });
}

std::shared_ptr<DDItem> ReferenceHost::BuildItem(const DDItemId& id) {
  if (!Find(id.Name(), id.Kind())) return nullptr;
  switch (id.Kind()) {
    case kVariableKind: return BuildVariable(id.Name());
    case kCommandKind: return BuildCommand(id.Name());
    case kMenuKind: return BuildMenu(id.Name());
    case kMethodKind: return BuildMethod(id.Name());
    case kRefreshRelationKind: return BuildRefreshRelation(id.Name());
    case kUnitRelationKind: return BuildUnitRelation(id.Name());
    case kArrayKind: return BuildArray(id.Name());
    case kCollectionKind: return BuildCollection(id.Name());
    default: return nullptr;
  }
}

std::shared_ptr<DDVariable> ReferenceHost::GetVariable(const DDItemId& id) {
  if (id.Kind() != kVariableKind) throw HostError("GetVariable: " + id.Name() + " is not named as a variable");
  Ask(id.Name());
  return BuildVariable(id.Name());
}

std::shared_ptr<DDItemArray> ReferenceHost::GetArray(const DDItemId& id) {
  if (id.Kind() != kArrayKind) throw HostError("GetArray: " + id.Name() + " is not named as an array");
  return BuildArray(id.Name());
}

std::shared_ptr<DDCollection> ReferenceHost::GetCollection(const DDItemId& id) {
  if (id.Kind() != kCollectionKind) throw HostError("GetCollection: " + id.Name() + " is not named as a collection");
  return BuildCollection(id.Name());
}

std::shared_ptr<DDMethod> ReferenceHost::GetMethod(const DDItemId& id) {
  if (id.Kind() != kMethodKind) throw HostError("GetMethod: " + id.Name() + " is not named as a method");
  return BuildMethod(id.Name());
}

std::shared_ptr<DDItem> ReferenceHost::GetArrayElement(const DDItemArray& array, const DDValue& index) {
  if (!array.Elements()) return nullptr;
  for (const auto& element : *array.Elements())
    if (element->Index() && index == *element->Index() && element->Item())
      return BuildItem(*element->Item());
  return nullptr;
}

std::shared_ptr<DDItem> ReferenceHost::GetCollectionMember(const DDCollection& collection, const DDValue& member) {
  if (!collection.Members() || !member.IsText()) return nullptr;
  const auto& wanted = std::get<std::string>(member.Get());
  for (const auto& m : *collection.Members())
    if (m->Name() == wanted && m->Item()) return BuildItem(*m->Item());
  return nullptr;
}

void ReferenceHost::AttachDevice(transport::Transport& link, const DeviceChoice& choice) {
  device_ = std::make_unique<DeviceLink>(*this, link, choice);
}

DeviceLink& ReferenceHost::Device() {
  if (!device_) throw HostError("no device is attached");
  return *device_;
}

void ReferenceHost::ShowRunsOn(std::shared_ptr<RunDisplay> display) {
  display_ = display ? std::move(display) : std::make_shared<RunDisplay>();
}

bool ReferenceHost::RunMethod(const std::string& name) {
  auto obj = BuildMethod(name);
  bool in_abort = false;
  std::shared_ptr<RunServices> run;
  if (runs_under_way_ == 0) last_run_ = {};
  auto* outer = std::exchange(started_run_, &run);
  ++runs_under_way_;
  const auto end_run = [&] {
    --runs_under_way_;
    started_run_ = outer;
    if (runs_under_way_ > 0) return;
    for (const auto& variable : last_run_.written) Forget(variable);
    for (const auto& variable : last_run_.saved) Forget(variable);
  };
  try {
    data_model_.ExecuteMethodBody(*this, *this, name, obj, in_abort);
  } catch (...) {
    end_run();
    throw;
  }
  end_run();
  return !(run && run->Aborted());
}

void ReferenceHost::RunActions(const std::string& variable, Actions which) {
  const auto built = BuildVariable(variable);
  const auto& list = which == Actions::kPostRead    ? built->PostReadActions()
                     : which == Actions::kPostWrite ? built->PostWriteActions()
                                                    : built->PostEditActions();
  if (!list) return;
  for (const auto& method : *list) RunMethod(method->Name());
}

void ReferenceHost::NoteWritten(const std::string& variable, bool taken) {
  AddOnce(last_run_.written, variable);
  if (taken) AddOnce(last_run_.taken, variable);
}

void ReferenceHost::NoteSaved(const std::string& variable) { AddOnce(last_run_.saved, variable); }

// One services object per run, each with its own values over the host's. The user's Abort is
// for the body the host's user started, not for the runs it starts itself.
std::shared_ptr<DDMethodServices> ReferenceHost::MethodServices(const std::shared_ptr<DDMethod>&,
                                                                const std::string& name) {
  if (!device_) throw HostError("this host cannot run method " + name + ": no device is attached");
  const bool body = started_run_ && !*started_run_;  // the body's own, not its abort methods'
  auto services = std::make_shared<RunServices>(*this, name, body && runs_under_way_ == 1);
  if (body) *started_run_ = services;
  return services;
}

}  // namespace ddc::refhost
