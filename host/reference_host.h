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
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ddc/IDDDataModel.h"
#include "ddc/host/host.h"
#include "host/device/addressing.h"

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
    for (auto& frame : building_) frame.keep = false;
    return diagnostics_;
  }
  std::shared_ptr<host::DDMethodServices> MethodServices(const std::shared_ptr<host::DDMethod>& obj,
                                                         const std::string& name) override;

 private:
  // A variable's current value, how often it has changed, and whether it is held (see Held).
  struct Slot {
    std::string_view variable;
    host::DDValue value;
    std::uint64_t version = 0;
    bool held = false;
  };
  // The values a build read, each at the version it saw.
  using Reads = std::vector<std::pair<const Slot*, std::uint64_t>>;
  // The variables whose values a build asked for itself.
  using Asked = std::vector<const Slot*>;
  // What a build made, with what it read; current while none of that has changed since.
  struct Kept {
    bool held = false;
    std::shared_ptr<host::DDItem> item;
    bool valid = true;
    Reads reads;
    Asked asked;
    bool Current() const;
  };
  // A registered item with its kept attributes and validity, and a variable's value.
  struct Registered {
    std::int32_t kind;
    std::shared_ptr<host::DDItem> item;
    Kept built;
    Kept validity;
    Slot slot;
  };
  // A build in progress (or, without an item, LookupsOf collecting): what it has read and asked
  // for so far, and whether it may be kept.
  struct Frame {
    const host::DDItemId* id;
    Reads reads;
    bool keep = true;
    Asked asked;
  };

  template <class Obj, class Compute>
  std::shared_ptr<Obj> Build(const std::string& name, std::int32_t kind, Compute compute);
  template <class Compute>
  const Kept& Current(Kept& kept, const Registered& entry, Compute compute);
  void Read(const Reads& reads);
  // The build in progress asks for the variable's value.
  void Ask(const std::string& variable);
  // What a build asked for goes to LookupsOf when it collects right above it.
  void Collect(const Kept& kept);
  Registered* Entry(const std::string& name, std::int32_t kind);
  const Registered* Entry(const std::string& name, std::int32_t kind) const;
  Registered& RegisteredEntry(const std::string& name, std::int32_t kind);
  Slot& VariableSlot(const std::string& variable);
  // Everything built from the layer's values, or from the host's values the layer hides, is stale.
  void Touch(const ValueLayer* layer);
  // The value builds see: the layer's, else the host's.
  const host::DDValue& BuildValue(const std::string& variable);

  IDDDataModel& data_model_;
  std::shared_ptr<host::DDItemList> items_ = std::make_shared<host::DDItemList>();
  std::shared_ptr<host::DDDiagnostics> diagnostics_;
  host::DDRegistrationList commands_;
  host::DDRegistrationList relations_;
  // By name, as the registered item's identity holds it: the first registration of each name
  // and kind.
  std::unordered_multimap<std::string_view, Registered> registry_;
  const ValueLayer* layer_ = nullptr;
  std::unique_ptr<DeviceLink> device_;
  std::shared_ptr<RunDisplay> display_;
  // The services of the body RunMethod runs now, once the body has asked for them.
  std::shared_ptr<RunServices>* started_run_ = nullptr;
  int runs_under_way_ = 0;  // RunMethod calls, nested ones included
  std::atomic<bool> abort_requested_ = false;
  RunRecord last_run_;
  // Items being built right now, outermost first: a builder that needs its own item again would
  // never end.
  std::vector<Frame> building_;
};

}  // namespace ddc::refhost
