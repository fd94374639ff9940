/*
 * Holds every item the data model registers, builds items on demand through the data model, and
 * keeps each built item or validity until a value it read changes. Builds nest: each opens a frame
 * that records the variable slots it read, with their versions, and the variables it asked for; on
 * return these are deduplicated, kept with the result and passed to the enclosing frame, so an
 * outer build goes stale whenever an inner one does. A slot's version rises when its value changes
 * or when a value layer over it is switched. Method runs record the variables they wrote or saved,
 * and the outermost run's end forgets them so they are fetched again.
 */
#include "host/reference_host.h"

#include <algorithm>
#include <utility>

#include "host/device/link.h"
#include "host/methods/run_display.h"
#include "host/methods/run_services.h"

namespace ddc::refhost {

using namespace ddc::host;

namespace {

std::string UnknownItem(const std::string& name, std::int32_t kind) {
  return "unknown item " + name + " of kind " + std::to_string(kind);
}

std::string UnknownVariable(const std::string& name) { return "unknown variable " + name; }

// A linear search keeps first-seen order without repeats.
void AddOnce(std::vector<std::string>& names, const std::string& name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

}  // namespace

// Runs the data model's initialisations in this fixed order, each with the same model and the same
// two registration lists.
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
  const auto count = items_->Count();
  // The reserve is required: by_name_ and by_id_ hold pointers into registry_, and a reallocation
  // during emplace_back would leave them dangling.
  registry_.reserve(count);
  by_name_ = decltype(by_name_)(count);
  by_id_ = decltype(by_id_)(count);
  for (const auto& item : *items_) {
    const auto& id = item->Id();
    auto& entry = registry_.emplace_back(Registered{id->Kind(), id, item, {}, {}, {&id->Name(), {}}});
    // A name registered again under its kind keeps its first entry.
    if (!by_name_.Insert({id->Name(), id->Kind()}, &entry)) {
      // The duplicate is dropped before it reaches by_id_, so its id object is later resolved
      // through name and kind to the first entry.
      registry_.pop_back();
      continue;
    }
    by_id_.Insert(id.get(), &entry);
  }
}

ReferenceHost::Registered* ReferenceHost::Entry(std::string_view name, std::int32_t kind) {
  return by_name_.Find({name, kind});
}

const ReferenceHost::Registered* ReferenceHost::Entry(std::string_view name, std::int32_t kind) const {
  // The const overload reuses the mutable lookup; nothing is changed through it.
  return const_cast<ReferenceHost*>(this)->Entry(name, kind);
}

ReferenceHost::Registered* ReferenceHost::Entry(const DDItemId& id) {
  // Looks up by the id object's address first; a different id object with the same name and kind
  // still resolves through the name.
  auto* entry = by_id_.Find(&id);
  return entry ? entry : Entry(id.Name(), id.Kind());
}

ReferenceHost::~ReferenceHost() = default;

std::shared_ptr<DDItem> ReferenceHost::Find(const std::string& name, std::int32_t kind) const {
  const auto* entry = Entry(name, kind);
  return entry ? entry->item : nullptr;
}

std::optional<std::int32_t> ReferenceHost::KindOf(const std::string& name) const {
  // Scans the items in order and returns the kind of the first with that name, whatever kinds
  // later items of that name have.
  for (const auto& item : *items_)
    if (item->Id()->Name() == name) return item->Id()->Kind();
  return std::nullopt;
}

ReferenceHost::Registered& ReferenceHost::RegisteredEntry(const std::string& name, std::int32_t kind) {
  auto* entry = Entry(name, kind);
  if (!entry) throw HostError(UnknownItem(name, kind));
  return *entry;
}

ReferenceHost::Registered& ReferenceHost::RegisteredEntry(const DDItemId& id) {
  auto* entry = Entry(id);
  if (!entry) throw HostError(UnknownItem(id.Name(), id.Kind()));
  return *entry;
}

ReferenceHost::Registered& ReferenceHost::VariableEntry(const std::string& variable) {
  auto* entry = Entry(variable, kVariableKind);
  if (!entry) throw HostError(UnknownVariable(variable));
  return *entry;
}

void ReferenceHost::SetValue(const std::string& variable, DDValue value) {
  auto& slot = VariableEntry(variable).slot;
  slot.held = true;
  // Setting an equal value marks the slot held but leaves its version, so what was built from it
  // stays kept; only a real change raises the version and makes those builds stale.
  if (slot.value == value) return;
  slot.value = std::move(value);
  ++slot.version;
}

bool ReferenceHost::Held(const std::string& variable) const {
  return const_cast<ReferenceHost*>(this)->VariableEntry(variable).slot.held;
}

// Forgetting keeps the value and its version; it only makes FetchUnlessHeld fetch the variable
// again.
void ReferenceHost::Forget(const std::string& variable) { VariableEntry(variable).slot.held = false; }

void ReferenceHost::ForgetAll() {
  for (auto& entry : registry_) entry.slot.held = false;
}

ReferenceHost::Frame& ReferenceHost::OpenFrame(const DDItemId* id, bool keep) {
  // Frames are reused: the vector grows only when nesting goes deeper than before, and depth_
  // counts the open ones. The returned reference holds only until a deeper frame is opened, since
  // growth may move frames_.
  if (depth_ == frames_.size()) frames_.emplace_back();
  auto& frame = frames_[depth_++];
  frame.id = id;
  frame.reads.clear();
  frame.keep = keep;
  frame.asked.clear();
  return frame;
}

// A frame of no item collects what the builds below it look up.
std::vector<std::string> ReferenceHost::LookupsOf(const std::function<void()>& work) {
  // depth_ is restored whether work returns or throws, and the frame is read by index afterwards
  // because nested builds may have moved frames_.
  const auto depth = depth_;
  OpenFrame(nullptr, false);
  try {
    work();
  } catch (...) {
    depth_ = depth;
    throw;
  }
  depth_ = depth;
  const auto asked = std::move(frames_[depth].asked);
  std::vector<std::string> names;
  // Each name comes out once, in the order it was first asked for.
  for (const auto& [slot, unused] : asked)
    if (std::find(names.begin(), names.end(), *slot->variable) == names.end()) names.push_back(*slot->variable);
  return names;
}

const DDValue& ReferenceHost::Value(const std::string& variable) const {
  return const_cast<ReferenceHost*>(this)->VariableEntry(variable).slot.value;
}

const DDValue& ReferenceHost::BuildValue(const Slot& slot) {
  // Records the slot's version in the innermost frame, then prefers the active layer's value, so a
  // build under a run's unsaved values sees those rather than the host's.
  if (auto* frame = Innermost()) frame->reads.emplace_back(&slot, slot.version);
  if (layer_)
    if (const auto in_layer = layer_->find(*slot.variable); in_layer != layer_->end()) return in_layer->second;
  return slot.value;
}

// Raises the version of each known variable in the layer, making every kept build that read it
// stale.
void ReferenceHost::Touch(const ValueLayer* layer) {
  if (!layer) return;
  for (const auto& [variable, value] : *layer)
    if (auto* entry = Entry(variable, kVariableKind)) ++entry->slot.version;
}

// Nothing built with one set of values is handed out under another.
void ReferenceHost::BuildingWith(const ValueLayer& layer, const std::function<void()>& work) {
  // Touching the outer and the new layer on entry and again on leaving makes anything built before
  // stale inside, and anything built inside stale after. A variable X at version 5, built outside,
  // goes to 6 on entering a layer that holds X and to 7 on leaving, so neither build is handed out
  // under the other's values.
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
  // seen holds the reads first, then the asked slots; only the first `reads` entries are compared
  // with their versions, and a result never completed (held false) is never current.
  const auto unchanged = [](const auto& read) { return read.first->version == read.second; };
  return held && std::all_of(seen.begin(), seen.begin() + reads, unchanged);
}

// What an item read, the build that looks it up read too.
void ReferenceHost::Read(SeenRange reads) {
  // Passing a nested item's reads up makes the enclosing build stale whenever the nested one is.
  if (auto* frame = Innermost()) frame->reads.insert(frame->reads.end(), reads.begin(), reads.end());
}

void ReferenceHost::Ask(const Slot& slot) {
  // Asked entries carry version 0 since they are only collected, never compared.
  if (auto* frame = Innermost()) frame->asked.emplace_back(&slot, 0);
}

void ReferenceHost::Collect(const Kept& kept) {
  const auto asked = kept.Asked();
  // Asked variables reach only a frame without an id, as LookupsOf opens, so ordinary builds do
  // not collect them.
  if (auto* frame = Innermost(); frame && !frame->id) frame->asked.insert(frame->asked.end(), asked.begin(), asked.end());
}

// Within one build a value is read at one version; should it change in between, the first
// version read makes the build stale, as it should.
void ReferenceHost::DropRepeated(Seen& seen) {
  // Each call takes a fresh pass number; a slot whose met stamp already equals it appeared earlier
  // in this list, so only its first entry, with the first version read, stays.
  const auto pass = ++passes_;
  const auto repeated = [pass](const auto& entry) { return std::exchange(entry.first->met, pass) == pass; };
  seen.erase(std::remove_if(seen.begin(), seen.end(), repeated), seen.end());
}

template <class Compute>
const ReferenceHost::Kept& ReferenceHost::Current(Kept& kept, const Registered& entry, Compute compute) {
  // A current result is returned without computing, but its reads and asked slots are still passed
  // up so the enclosing build depends on them.
  if (kept.Current()) {
    Read(kept.Reads());
    Collect(kept);
    return kept;
  }
  const auto* id = entry.id.get();
  // An open frame with this item's id means the item is being built inside its own build; that is
  // refused rather than recursing without end.
  if (std::any_of(frames_.begin(), frames_.begin() + depth_, [id](const Frame& frame) { return frame.id == id; }))
    throw HostError("item " + id->Name() + " refers to itself while it is built");
  // Marking the result not held first means a compute that throws never leaves a half-made result
  // taken as current.
  kept.held = false;
  const auto depth = depth_;
  OpenFrame(id, true);
  try {
    compute(kept);
  } catch (...) {
    // What failed here is not known to depend on recorded values only: whoever goes on is not kept.
    depth_ = depth;
    // Every enclosing frame is marked not to keep, so the builds around this failure are computed
    // again next time even if they catch it.
    for (std::size_t i = 0; i < depth_; ++i) frames_[i].keep = false;
    throw;
  }
  // The frame is taken again by index, since nested builds may have grown and moved frames_.
  auto& frame = frames_[depth];
  depth_ = depth;
  DropRepeated(frame.reads);
  DropRepeated(frame.asked);
  kept.seen.clear();
  kept.seen.reserve(frame.reads.size() + frame.asked.size());
  kept.seen.insert(kept.seen.end(), frame.reads.begin(), frame.reads.end());
  kept.seen.insert(kept.seen.end(), frame.asked.begin(), frame.asked.end());
  kept.reads = frame.reads.size();
  // held follows the frame's keep flag, which is false when a nested build failed inside this one.
  kept.held = frame.keep;
  Read(kept.Reads());
  Collect(kept);
  return kept;
}

template <class Obj>
std::shared_ptr<Obj> ReferenceHost::NewObject(Registered& entry) {
  auto obj = std::make_shared<Obj>();
  obj->Id(entry.id);
  if constexpr (std::is_same_v<Obj, DDVariable>) {
    // A variable object asks for its own slot and takes its value through BuildValue, so its build
    // depends on that value and sees the active layer.
    Ask(entry.slot);
    obj->Value(BuildValue(entry.slot));
  }
  return obj;
}

template <class Obj>
std::shared_ptr<Obj> ReferenceHost::Build(Registered& entry, Operation<Obj> operation) {
  // Built items are kept in entry.built and validities in entry.validity, so the two are cached
  // and go stale separately.
  const auto& kept = Current(entry.built, entry, [&](Kept& made) {
    auto obj = NewObject<Obj>(entry);
    (data_model_.*operation)(*this, *this, entry.id->Name(), obj);
    made.item = std::move(obj);
  });
  return std::static_pointer_cast<Obj>(kept.item);
}

template <class Obj>
bool ReferenceHost::Validity(Registered& entry, ValidityOperation<Obj> operation) {
  return Current(entry.validity, entry, [&](Kept& made) {
           auto obj = NewObject<Obj>(entry);
           made.valid = (data_model_.*operation)(*this, *this, entry.id->Name(), obj);
         }).valid;
}

std::shared_ptr<DDItem> ReferenceHost::Built(Registered& entry) {
  switch (entry.kind) {
    case kVariableKind: return Build(entry, &IDDDataModel::ComputeVarAttrs);
    case kCommandKind: return Build(entry, &IDDDataModel::ComputeCmdAttrs);
    case kMenuKind: return Build(entry, &IDDDataModel::ComputeMenuAttrs);
    case kMethodKind: return Build(entry, &IDDDataModel::ComputeMethodAttrs);
    case kRefreshRelationKind: return Build(entry, &IDDDataModel::ComputeRefreshSpecifier);
    case kUnitRelationKind: return Build(entry, &IDDDataModel::ComputeUnitSpecifier);
    case kArrayKind: return Build(entry, &IDDDataModel::ComputeArrayAttrs);
    case kCollectionKind: return Build(entry, &IDDDataModel::ComputeCollectionAttrs);
    // Kinds outside the switch build nothing and give nullptr.
    default: return nullptr;
  }
}

std::shared_ptr<DDVariable> ReferenceHost::BuildVariable(const std::string& name) {
  return std::static_pointer_cast<DDVariable>(Built(RegisteredEntry(name, kVariableKind)));
}

std::shared_ptr<DDVariable> ReferenceHost::BuildVariableForEntries(const std::string& name) {
  auto& entry = RegisteredEntry(name, kVariableKind);
  // The asked count is saved as a number rather than a frame reference, for the same reason.
  const auto collecting = depth_;  // frames_ may move while it builds
  const auto asked = collecting == 0 ? 0 : frames_[collecting - 1].asked.size();
  auto built = std::static_pointer_cast<DDVariable>(Built(entry));
  if (collecting > 0 && !frames_[collecting - 1].id) {
    // In an id-less collecting frame, what the variable's build asked for is cut off again and
    // only this variable is recorded, so a lookup names the variable itself rather than those its
    // attributes depend on.
    frames_[collecting - 1].asked.resize(asked);
    Ask(entry.slot);
  }
  return built;
}

bool ReferenceHost::VariableValidity(const std::string& name) {
  return Validity(RegisteredEntry(name, kVariableKind), &IDDDataModel::ComputeVarValidity);
}

std::shared_ptr<DDCommand> ReferenceHost::BuildCommand(const std::string& name) {
  return std::static_pointer_cast<DDCommand>(Built(RegisteredEntry(name, kCommandKind)));
}

std::shared_ptr<DDMenu> ReferenceHost::BuildMenu(const std::string& name) {
  return std::static_pointer_cast<DDMenu>(Built(RegisteredEntry(name, kMenuKind)));
}

std::shared_ptr<DDMethod> ReferenceHost::BuildMethod(const std::string& name) {
  return std::static_pointer_cast<DDMethod>(Built(RegisteredEntry(name, kMethodKind)));
}

bool ReferenceHost::MethodValidity(const std::string& name) {
  return Validity(RegisteredEntry(name, kMethodKind), &IDDDataModel::ComputeMethodValidity);
}

std::shared_ptr<DDRefreshRelation> ReferenceHost::BuildRefreshRelation(const std::string& name) {
  return std::static_pointer_cast<DDRefreshRelation>(Built(RegisteredEntry(name, kRefreshRelationKind)));
}

std::shared_ptr<DDUnitRelation> ReferenceHost::BuildUnitRelation(const std::string& name) {
  return std::static_pointer_cast<DDUnitRelation>(Built(RegisteredEntry(name, kUnitRelationKind)));
}

std::shared_ptr<DDItemArray> ReferenceHost::BuildArray(const std::string& name) {
  return std::static_pointer_cast<DDItemArray>(Built(RegisteredEntry(name, kArrayKind)));
}

std::shared_ptr<DDCollection> ReferenceHost::BuildCollection(const std::string& name) {
  return std::static_pointer_cast<DDCollection>(Built(RegisteredEntry(name, kCollectionKind)));
}

std::shared_ptr<DDItem> ReferenceHost::BuildItem(const DDItemId& id) {
  auto* entry = Entry(id);
  return entry ? Built(*entry) : nullptr;
}

std::shared_ptr<DDVariable> ReferenceHost::GetVariable(const DDItemId& id) {
  if (id.Kind() != kVariableKind) throw HostError("GetVariable: " + id.Name() + " is not named as a variable");
  auto* entry = Entry(id);
  if (!entry) throw HostError(UnknownVariable(id.Name()));
  // The slot is asked for even when the kept build is reused without computing.
  Ask(entry->slot);
  return std::static_pointer_cast<DDVariable>(Built(*entry));
}

std::shared_ptr<DDItemArray> ReferenceHost::GetArray(const DDItemId& id) {
  if (id.Kind() != kArrayKind) throw HostError("GetArray: " + id.Name() + " is not named as an array");
  return std::static_pointer_cast<DDItemArray>(Built(RegisteredEntry(id)));
}

std::shared_ptr<DDCollection> ReferenceHost::GetCollection(const DDItemId& id) {
  if (id.Kind() != kCollectionKind) throw HostError("GetCollection: " + id.Name() + " is not named as a collection");
  return std::static_pointer_cast<DDCollection>(Built(RegisteredEntry(id)));
}

std::shared_ptr<DDMethod> ReferenceHost::GetMethod(const DDItemId& id) {
  if (id.Kind() != kMethodKind) throw HostError("GetMethod: " + id.Name() + " is not named as a method");
  return std::static_pointer_cast<DDMethod>(Built(RegisteredEntry(id)));
}

std::shared_ptr<DDItem> ReferenceHost::GetArrayElement(const DDItemArray& array, const DDValue& index) {
  // Gives nullptr for an array without elements or without a match; the first element whose index
  // equals and that names an item is built.
  if (!array.Elements()) return nullptr;
  for (const auto& element : *array.Elements())
    if (element->Index() && index == *element->Index() && element->Item())
      return BuildItem(*element->Item());
  return nullptr;
}

std::shared_ptr<DDItem> ReferenceHost::GetCollectionMember(const DDCollection& collection, const DDValue& member) {
  // Only a text member can name a member; the first member of that name with an item is built.
  if (!collection.Members() || !member.IsText()) return nullptr;
  const auto& wanted = std::get<std::string>(member.Get());
  for (const auto& m : *collection.Members())
    if (m->Name() == wanted && m->Item()) return BuildItem(*m->Item());
  return nullptr;
}

void ReferenceHost::AttachDevice(transport::Transport& link, const DeviceChoice& choice) {
  // A new link replaces any earlier one.
  device_ = std::make_unique<DeviceLink>(*this, link, choice);
}

DeviceLink& ReferenceHost::Device() {
  if (!device_) throw HostError("no device is attached");
  return *device_;
}

void ReferenceHost::ShowRunsOn(std::shared_ptr<RunDisplay> display) {
  // A null display falls back to one that shows nothing, so display_ never becomes null.
  display_ = display ? std::move(display) : std::make_shared<RunDisplay>();
}

bool ReferenceHost::RunMethod(const std::string& name) {
  auto obj = BuildMethod(name);
  bool in_abort = false;
  std::shared_ptr<RunServices> run;
  // The record of written and saved variables is reset only when no run is under way, so nested
  // runs add to the outermost run's record.
  if (runs_under_way_ == 0) last_run_ = {};
  // started_run_ points at this run's empty `run`; MethodServices fills it with the first services
  // object made during the body, and services made later for abort methods find it already filled.
  auto* outer = std::exchange(started_run_, &run);
  ++runs_under_way_;
  const auto end_run = [&] {
    --runs_under_way_;
    started_run_ = outer;
    // Only the outermost run's end forgets what was written or saved, so the host fetches those
    // variables again rather than trusting its own copies.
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
  // Returns false only when the body's own services were aborted; a body that made no services
  // counts as not aborted.
  return !(run && run->Aborted());
}

void ReferenceHost::RunActions(const std::string& variable, Actions which) {
  const auto built = BuildVariable(variable);
  // Picks the post-read or post-write list, and the post-edit list for any other value; a variable
  // without that list runs nothing.
  const auto& list = which == Actions::kPostRead    ? built->PostReadActions()
                     : which == Actions::kPostWrite ? built->PostWriteActions()
                                                    : built->PostEditActions();
  if (!list) return;
  // Each action is a full RunMethod, and whether it aborted is not passed back.
  for (const auto& method : *list) RunMethod(method->Name());
}

void ReferenceHost::FetchUnlessHeld(const std::string& variable) {
  // Without a fetch callback nothing is fetched and the host keeps whatever it holds.
  if (fetch_ && !Held(variable)) fetch_(variable);
}

void ReferenceHost::NoteWritten(const std::string& variable, bool taken) {
  // A write the device did not confirm still counts as written; taken lists only confirmed ones.
  AddOnce(last_run_.written, variable);
  if (taken) AddOnce(last_run_.taken, variable);
}

void ReferenceHost::NoteSaved(const std::string& variable) { AddOnce(last_run_.saved, variable); }

// One services object per run, each with its own values over the host's. The user's Abort is
// for the body the host's user started, not for the runs it starts itself.
std::shared_ptr<DDMethodServices> ReferenceHost::MethodServices(const std::shared_ptr<DDMethod>&,
                                                                const std::string& name) {
  if (!device_) throw HostError("this host cannot run method " + name + ": no device is attached");
  // body is true only while the body started by RunMethod has no services yet.
  const bool body = started_run_ && !*started_run_;  // the body's own, not its abort methods'
  // Only the outermost run's body heeds the user's abort: an action run nested inside sees
  // runs_under_way_ of 2 and ignores it.
  auto services = std::make_shared<RunServices>(*this, name, body && runs_under_way_ == 1);
  if (body) *started_run_ = services;
  return services;
}

}  // namespace ddc::refhost
