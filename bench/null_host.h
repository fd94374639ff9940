#pragma once
// A host that builds nothing: its kernel hands out ready-made objects and its diagnostics keep
// nothing, so a sweep against it costs what the component costs, plus the fresh object a host
// gives every operation.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "ddc/IDDDataModel.h"
#include "host/reference_host.h"

namespace ddc::bench {

// Every item a reference host has registered, built once with the host's current values, and
// the items its arrays and collections refer to.
class ReadyMadeItems {
 public:
  explicit ReadyMadeItems(refhost::ReferenceHost& host);

  // An unknown item is a HostError.
  const std::shared_ptr<host::DDItem>& Item(const host::DDItemId& id) const;
  // Nothing when there is no such element or member; element indices are whole numbers.
  std::shared_ptr<host::DDItem> Element(const host::DDItemArray& array, const host::DDValue& index) const;
  std::shared_ptr<host::DDItem> Member(const host::DDCollection& collection, const host::DDValue& member) const;

 private:
  static constexpr std::size_t kKinds = host::kCollectionKind + 1;
  std::array<std::unordered_map<std::string, std::shared_ptr<host::DDItem>>, kKinds> by_kind_;
  std::map<std::pair<const host::DDItemArray*, std::int64_t>, std::shared_ptr<host::DDItem>> elements_;
  std::map<std::pair<const host::DDCollection*, std::string>, std::shared_ptr<host::DDItem>> members_;
};

class NullHost final : public host::IDDKernel, public host::IDDComponentModel {
 public:
  using Kernel = host::IDDKernel;
  using Model = host::IDDComponentModel;

  // Runs the eight Init operations into a new item list.
  NullHost(IDDDataModel& data_model, const ReadyMadeItems& ready);

  // As the reference host has them: each computed by the component on a fresh object, which
  // the component does not need to carry the item's identity.
  std::shared_ptr<host::DDItem> BuildItem(const host::DDItemId& id);
  bool VariableValidity(const std::string& name);
  bool MethodValidity(const std::string& name);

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
  std::shared_ptr<host::DDDiagnostics> Diagnostics() override { return diagnostics_; }
  // The sweep runs no method.
  std::shared_ptr<host::DDMethodServices> MethodServices(const std::shared_ptr<host::DDMethod>& obj,
                                                         const std::string& name) override;

 private:
  template <class Obj, class Result>
  Result Compute(Result (IDDDataModel::*operation)(Kernel&, Model&, const std::string&, std::shared_ptr<Obj>&),
                 const std::string& name);

  IDDDataModel& data_model_;
  const ReadyMadeItems& ready_;
  std::shared_ptr<host::DDItemList> items_ = std::make_shared<host::DDItemList>();
  std::shared_ptr<host::DDDiagnostics> diagnostics_;
  host::DDRegistrationList commands_;
  host::DDRegistrationList relations_;
};

}  // namespace ddc::bench
