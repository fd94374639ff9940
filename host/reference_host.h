#pragma once
// The reference host: an in-memory kernel and component model around one IDDDataModel. It
// registers every item, keeps a current value per variable and builds items on demand through
// the component, exactly as a foreign host would, so lookups always see current attributes.
// Built attributes are a function of the values their build saw, its lookups' included, so each
// built item is kept with the values it read and built again only once one of them has changed.
// With a field device attached it runs methods against it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ddc/IDDDataModel.h"
#include "ddc/host/host.h"
#include "host/device/addressing.h"
#include "host/flat_index.h"

namespace ddc::transport {
class Transport;
}

namespace ddc::refhost {

// The eight Init operations, in the order a host calls them.
void RunInitOperations(IDDDataModel& data_model, host::IDDComponentModel& model, host::DDRegistrationList& commands,
                       host::DDRegistrationList& relations);

class DeviceLink;
class RunDisplay;
class RunServices;

// Values that builds see over the host's own, by variable name.
using ValueLayer = std::map<std::string, host::DDValue>;

// What a method run did at the device, its abort methods and the actions it triggered included.
struct RunRecord {
  std::vector<std::string> written;  // the variables its write commands carried, each once, in order
  std::vector<std::string> taken;    // those of them whose command the device answered with success
  std::vector<std::string> saved;    // the variables it made current by saving, each once, in order
  std::vector<std::string> refused;  // each exchange the device answered with an error-class code
};

// The action lists a variable carries.
enum class Actions { kPostRead, kPostWrite, kPostEdit };

class ReferenceHost final : public host::IDDKernel, public host::IDDComponentModel {
 public:
  // Runs the eight Init operations. Reference problems go to `diagnostics`, which keeps them
  // unless told otherwise.
  explicit ReferenceHost(IDDDataModel& data_model,
                         std::shared_ptr<host::DDDiagnostics> diagnostics = std::make_shared<host::DDDiagnostics>());
  ~ReferenceHost() override;

  IDDDataModel& DataModel() { return data_model_; }
  const host::DDRegistrationList& CommandList() const { return commands_; }
  const host::DDRegistrationList& RelationList() const { return relations_; }

  // The registered item of that name and kind, or nothing.
  std::shared_ptr<host::DDItem> Find(const std::string& name, std::int32_t kind) const;
  // The kind of the first registered item of that name, if any.
  std::optional<std::int32_t> KindOf(const std::string& name) const;

  // Current values; an unknown variable is a HostError.
  void SetValue(const std::string& variable, host::DDValue value);
  const host::DDValue& Value(const std::string& variable) const;
  // Whether the host holds the variable's value as it need not ask the device for it again: set
  // (by a reply, by its user, by a run) and not forgotten since. A run forgets, once it has
  // ended, what it wrote or saved: the device may hold something else now. Kept in memory only.
  bool Held(const std::string& variable) const;
  void Forget(const std::string& variable);
  void ForgetAll();
  // Runs `work` and answers the variables whose values the items it built asked for, each once:
  // each item's own value and the variables the component looked up while it built the item
  // (kept builds count with what they asked for when they were made). What building a looked-up
  // variable asked for in turn does not count: the component read only its value.
  std::vector<std::string> LookupsOf(const std::function<void()>& work);

  // Objects computed by the component, now or for an earlier call that saw the same values;
  // shared, so not to be changed. An unknown name is a HostError.
  std::shared_ptr<host::DDVariable> BuildVariable(const std::string& name);
  // As BuildVariable, for a caller that reads only the variable's value and its entries' texts,
  // as a unit is named: LookupsOf counts the variable's own value but not what its build looked
  // up, which decides its access and validity but no entry (a test checks every unit variable
  // over every value its build reads).
  std::shared_ptr<host::DDVariable> BuildVariableForEntries(const std::string& name);
  bool VariableValidity(const std::string& name);
  std::shared_ptr<host::DDCommand> BuildCommand(const std::string& name);
  std::shared_ptr<host::DDMenu> BuildMenu(const std::string& name);
  std::shared_ptr<host::DDMethod> BuildMethod(const std::string& name);
  bool MethodValidity(const std::string& name);
  std::shared_ptr<host::DDRefreshRelation> BuildRefreshRelation(const std::string& name);
  std::shared_ptr<host::DDUnitRelation> BuildUnitRelation(const std::string& name);
  std::shared_ptr<host::DDItemArray> BuildArray(const std::string& name);
  std::shared_ptr<host::DDCollection> BuildCollection(const std::string& name);
  // Any registered item, built as its kind; nothing when no such item is registered.
  std::shared_ptr<host::DDItem> BuildItem(const host::DDItemId& id);
  // Runs `work` with every build seeing `layer` over the host's values: a method run computes its
  // commands with its unsaved values this way. `layer` stays as it is while `work` runs.
  void BuildingWith(const ValueLayer& layer, const std::function<void()>& work);

  // --- The field device ---------------------------------------------------------------------
  // Attaches the device chosen behind `link` (polling address 0 unless told), which must outlive
  // the host, learning its identity and long address (see DeviceLink). HostError when no device
  // answers; a device attached before stays.
  void AttachDevice(transport::Transport& link, const DeviceChoice& choice = {});
  // The attached device; HostError when there is none.
  DeviceLink& Device();
  // Where method runs show what their user should see; nothing is shown unless told.
  void ShowRunsOn(std::shared_ptr<RunDisplay> display);
  RunDisplay& Display() { return *display_; }
  // Runs a method as the host does on its own (InAbort false), against the attached device; false
  // when the run was aborted.
  bool RunMethod(const std::string& name);
  // Runs the methods of that action list of the variable, in list order.
  void RunActions(const std::string& variable, Actions which);
  // How a run gets the device's value of a variable the host does not hold (see Held) once it
  // needs it: a value its body asks for or copies, or one its command's request carries. Without
  // it, the run sees what the host has.
  using Fetch = std::function<void(const std::string& variable)>;
  void FetchWith(Fetch fetch) { fetch_ = std::move(fetch); }
  // Fetches the variable unless the host holds it.
  void FetchUnlessHeld(const std::string& variable);
  // The user's Abort, from any thread: the body RunMethod runs now (or runs next, while this
  // stands) is aborted at its next abort test, once the exchange in progress has completed; its
  // abort methods then run. It stands until cleared.
  void RequestAbort() { abort_requested_ = true; }
  void ClearAbortRequest() { abort_requested_ = false; }
  bool AbortRequested() const { return abort_requested_; }
  // What the last run RunMethod started on its own did at the device, until it starts another
  // (a read's post-read actions are such runs too). Once it has ended, what it wrote or saved is
  // no longer taken for the device's value.
  const RunRecord& LastRun() const { return last_run_; }
  // What a run notes there: a variable a write command carried (taken when the device answered
  // with success), a variable it saved, an exchange the device refused. Each variable once.
  void NoteWritten(const std::string& variable, bool taken);
  void NoteSaved(const std::string& variable);
  void NoteRefused(const std::string& problem) { last_run_.refused.push_back(problem); }

  // IDDKernel
  std::shared_ptr<host::DDVariable> GetVariable(const host::DDItemId& id) override;
  std::shared_ptr<host::DDItemArray> GetArray(const host::DDItemId& id) override;
  std::shared_ptr<host::DDCollection> GetCollection(const host::DDItemId& id) override;
  std::shared_ptr<host::DDMethod> GetMethod(const host::DDItemId& id) override;
  std::shared_ptr<host::DDItem> GetArrayElement(const host::DDItemArray& array, const host::DDValue& index) override;
  std::shared_ptr<host::DDItem> GetCollectionMember(const host::DDCollection& collection,
                                                    const host::DDValue& member) override;

  // IDDComponentModel
  std::shared_ptr<host::DDItemList> Items() override { return items_; }
  // A build that reports a problem is not kept, so that it reports it again next time.
  std::shared_ptr<host::DDDiagnostics> Diagnostics() override {
    for (std::size_t i = 0; i < depth_; ++i) frames_[i].keep = false;
    return diagnostics_;
  }
  std::shared_ptr<host::DDMethodServices> MethodServices(const std::shared_ptr<host::DDMethod>& obj,
                                                         const std::string& name) override;

 private:
  // A variable's current value, how often it has changed, and whether it is held (see Held).
  struct Slot {
    const std::string* variable;
    host::DDValue value;
    std::uint64_t version = 0;
    bool held = false;
    // The last pass that met this slot while it dropped what a build saw twice.
    mutable std::uint64_t met = 0;
  };
  // The values a build read, each at the version it saw; or the variables it asked for, without
  // a version.
  using Seen = std::vector<std::pair<const Slot*, std::uint64_t>>;
  using SeenRange = std::span<const Seen::value_type>;
  // What a build made, with what it read and asked for (in one allocation); current while none
  // of what it read has changed since.
  struct Kept {
    bool held = false;
    std::shared_ptr<host::DDItem> item;
    bool valid = true;
    Seen seen;  // what it read, then what it asked for
    std::size_t reads = 0;
    SeenRange Reads() const { return SeenRange(seen).first(reads); }
    SeenRange Asked() const { return SeenRange(seen).subspan(reads); }
    bool Current() const;
  };
  // A registered item with its kept attributes and validity, and a variable's value. The
  // identity is held here too, so that no other identity can ever sit at its address.
  struct Registered {
    std::int32_t kind;
    host::DDItemIdPtr id;
    std::shared_ptr<host::DDItem> item;
    Kept built;
    Kept validity;
    Slot slot;
  };
  // A build in progress (or, without an item, LookupsOf collecting): what it has read and asked
  // for so far, and whether it may be kept.
  struct Frame {
    const host::DDItemId* id = nullptr;
    Seen reads;
    bool keep = true;
    Seen asked;
  };
  struct NameAndKind {
    std::string_view name;
    std::int32_t kind;
    bool operator==(const NameAndKind&) const = default;
  };
  struct NameAndKindHash {
    std::size_t operator()(const NameAndKind& key) const {
      return std::hash<std::string_view>{}(key.name) ^ static_cast<std::size_t>(key.kind);
    }
  };
  template <class Obj>
  using Operation = std::shared_ptr<Obj> (IDDDataModel::*)(host::IDDKernel&, host::IDDComponentModel&,
                                                           const std::string&, std::shared_ptr<Obj>&);
  template <class Obj>
  using ValidityOperation = bool (IDDDataModel::*)(host::IDDKernel&, host::IDDComponentModel&, const std::string&,
                                                   std::shared_ptr<Obj>&);

  // The entry's item built as its kind.
  std::shared_ptr<host::DDItem> Built(Registered& entry);
  template <class Obj>
  std::shared_ptr<Obj> Build(Registered& entry, Operation<Obj> operation);
  template <class Obj>
  bool Validity(Registered& entry, ValidityOperation<Obj> operation);
  // A new object of the entry's item for a build to fill; a variable's carries the value builds see.
  template <class Obj>
  std::shared_ptr<Obj> NewObject(Registered& entry);
  template <class Compute>
  const Kept& Current(Kept& kept, const Registered& entry, Compute compute);
  // Frames stay in frames_ with their storage once closed, for the next builds to reuse.
  Frame& OpenFrame(const host::DDItemId* id, bool keep);
  Frame* Innermost() { return depth_ == 0 ? nullptr : &frames_[depth_ - 1]; }
  // Each variable once, as first seen.
  void DropRepeated(Seen& seen);
  void Read(SeenRange reads);
  // The build in progress asks for the variable's value.
  void Ask(const Slot& slot);
  // What a build asked for goes to LookupsOf when it collects right above it.
  void Collect(const Kept& kept);
  Registered* Entry(std::string_view name, std::int32_t kind);
  const Registered* Entry(std::string_view name, std::int32_t kind) const;
  // By the identity itself when it is the registered one, else by its name and kind.
  Registered* Entry(const host::DDItemId& id);
  Registered& RegisteredEntry(const std::string& name, std::int32_t kind);
  Registered& RegisteredEntry(const host::DDItemId& id);
  Registered& VariableEntry(const std::string& variable);
  // Everything built from the layer's values, or from the host's values the layer hides, is stale.
  void Touch(const ValueLayer* layer);
  // The value builds see: the layer's, else the host's.
  const host::DDValue& BuildValue(const Slot& slot);

  IDDDataModel& data_model_;
  std::shared_ptr<host::DDItemList> items_ = std::make_shared<host::DDItemList>();
  std::shared_ptr<host::DDDiagnostics> diagnostics_;
  host::DDRegistrationList commands_;
  host::DDRegistrationList relations_;
  // The first registration of each name and kind, in registration order; never grows once made,
  // so its entries stay where they are.
  std::vector<Registered> registry_;
  FlatIndex<NameAndKind, Registered, NameAndKindHash> by_name_;
  // The identities the component registered, which it hands to its lookups too.
  FlatIndex<const host::DDItemId*, Registered> by_id_;
  const ValueLayer* layer_ = nullptr;
  std::unique_ptr<DeviceLink> device_;
  std::shared_ptr<RunDisplay> display_;
  Fetch fetch_;
  // The services of the body RunMethod runs now, once the body has asked for them.
  std::shared_ptr<RunServices>* started_run_ = nullptr;
  int runs_under_way_ = 0;  // RunMethod calls, nested ones included
  std::atomic<bool> abort_requested_ = false;
  RunRecord last_run_;
  // Items being built right now, outermost first, are frames_[0, depth_): a builder that needs
  // its own item again would never end.
  std::vector<Frame> frames_;
  std::size_t depth_ = 0;
  std::uint64_t passes_ = 0;  // see Slot::met
};

}  // namespace ddc::refhost
