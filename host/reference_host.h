#pragma once
// The reference host: an in-memory kernel and component model around one IDDDataModel. It
// registers every item, keeps a current value per variable and builds items on demand through
// the component, exactly as a foreign host would, so lookups always see current attributes.
// While an item is being built, each item the component looks up is built once for the whole
// build: no value can change before the build ends. With a field device attached it runs
// methods against it.

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ddc/IDDDataModel.h"
#include "ddc/host/host.h"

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

  // Fresh objects, computed by the component now. An unknown name is a HostError.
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
  // commands with its unsaved values this way.
  void BuildingWith(const ValueLayer& layer, const std::function<void()>& work);

  // --- The field device ---------------------------------------------------------------------
  // Attaches the device behind `link`, which must outlive the host, learning its identity and
  // long address by command 0 at polling address 0. HostError when no device answers there; a
  // device attached before stays.
  void AttachDevice(transport::Transport& link);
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
  // (a read's post-read actions are such runs too).
  const RunRecord& LastRun() const { return last_run_; }
  RunRecord& RecordedRun() { return last_run_; }

  // IDDKernel
  std::shared_ptr<host::DDVariable> GetVariable(const host::DDItemId& id) override;
  std::shared_ptr<host::DDItemArray> GetArray(const host::DDItemId& id) override;
  std::shared_ptr<host::DDCollection> GetCollection(const host::DDItemId& id) override;
  std::shared_ptr<host::DDMethod> GetMethod(const host::DDItemId& id) override;
  std::shared_ptr<host::DDItem> GetArrayElement(const host::DDItemArray& array, const host::DDValue& index) override;
  std::shared_ptr<host::DDItem> GetCollectionMember(const host::DDCollection& collection,
                                                    const host::DDValue& member) override;

  // IDDComponentModel
  std::shared_ptr<host::DDItemList> Items() override {
    ++asked_;
    return items_;
  }
  std::shared_ptr<host::DDDiagnostics> Diagnostics() override {
    ++asked_;
    return diagnostics_;
  }
  std::shared_ptr<host::DDMethodServices> MethodServices(const std::shared_ptr<host::DDMethod>& obj,
                                                         const std::string& name) override;

 private:
  template <class Obj, class Compute>
  std::shared_ptr<Obj> Build(const std::string& name, std::int32_t kind, Compute compute);
  template <class BuildIt>
  auto LookUp(const host::DDItemId& id, BuildIt build) -> decltype(build());
  const host::DDItemIdPtr& RegisteredId(const std::string& name, std::int32_t kind) const;
  void ForgetLookups();
  // The value builds see: the layer's, else the host's.
  const host::DDValue& BuildValue(const std::string& variable) const;

  IDDDataModel& data_model_;
  std::shared_ptr<host::DDItemList> items_ = std::make_shared<host::DDItemList>();
  std::shared_ptr<host::DDDiagnostics> diagnostics_;
  host::DDRegistrationList commands_;
  host::DDRegistrationList relations_;
  // A registered item, what it was built as for a lookup during the build in progress, and what
  // it was built as once and for all when that build asked the host for nothing.
  struct Registered {
    std::int32_t kind;
    std::shared_ptr<host::DDItem> item;
    mutable std::shared_ptr<host::DDItem> looked_up;
    mutable std::shared_ptr<host::DDItem> kept;
  };
  const Registered* Entry(const std::string& name, std::int32_t kind) const;
  // Builds the item, keeping it for good when its build asked the host for nothing.
  template <class BuildIt>
  auto KeptIfConstant(const Registered& entry, BuildIt build) -> decltype(build());

  // By name: the first registration of each name and kind.
  std::unordered_multimap<std::string, Registered> registry_;
  std::unordered_map<std::string, host::DDValue> values_;
  const ValueLayer* layer_ = nullptr;
  // How often the component has asked this host for a value, an item or its diagnostics: a build
  // during which it did not move depends on nothing that can change.
  mutable std::size_t asked_ = 0;
  std::unique_ptr<DeviceLink> device_;
  std::shared_ptr<RunDisplay> display_;
  // The services of the body RunMethod runs now, once the body has asked for them.
  std::shared_ptr<RunServices>* started_run_ = nullptr;
  int runs_under_way_ = 0;  // RunMethod calls, nested ones included
  std::atomic<bool> abort_requested_ = false;
  RunRecord last_run_;
  // Items being built right now, outermost first: a builder that needs its own item again would
  // never end.
  std::vector<const host::DDItemId*> building_;
  // The entries that hold a looked-up item.
  std::vector<const Registered*> looked_up_;
};

}  // namespace ddc::refhost
