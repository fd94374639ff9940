#pragma once
// Commands as the component computes them against the reference host, data items rendered as
// short text, and a kernel that can give the primary-variable record an odd shape.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "reference_host_fixture.h"

namespace ddc::test {

// The reference host, except for the array elements and collection members a test replaces;
// every GetVariable lookup is counted.
class OddKernel : public CountingKernel {
 public:
  using CountingKernel::CountingKernel;

  std::shared_ptr<host::DDItemArray> GetArray(const host::DDItemId& id) override {
    return id.Name() == "dynamic_variables" && no_dynamic_variables ? nullptr : CountingKernel::GetArray(id);
  }
  std::shared_ptr<host::DDItem> GetArrayElement(const host::DDItemArray& array, const host::DDValue& index) override {
    const auto it = array.Id() ? elements.find(array.Id()->Name()) : elements.end();
    if (it != elements.end()) return it->second;
    return CountingKernel::GetArrayElement(array, index);
  }
  std::shared_ptr<host::DDItem> GetCollectionMember(const host::DDCollection& collection,
                                                    const host::DDValue& member) override {
    const auto it = member.IsText() ? members.find(std::get<std::string>(member.Get())) : members.end();
    if (it != members.end()) return it->second;
    return CountingKernel::GetCollectionMember(collection, member);
  }

  bool no_dynamic_variables = false;  // the host answers nothing for the array itself
  // What an array answers for any index, by array name (nothing: no such element).
  std::map<std::string, std::shared_ptr<host::DDItem>> elements;
  // What a collection answers for a member, by member name (nothing: no such member).
  std::map<std::string, std::shared_ptr<host::DDItem>> members;
};

// "name", "name&0xF8", "name+INFO+INDEX", "=254" for a constant, "Nothing" for an unresolved
// reference, "name(kind 9)" for a reference to something other than a variable.
inline std::string Render(const host::DDDataItem& item) {
  if (item.Type() == host::kDataItemConstant)
    return item.Constant() ? "=" + std::to_string(*item.Constant()) : "=unset";
  if (item.Type() != host::kDataItemReference) return "type?";
  const auto& ref = item.Reference();
  std::string out = ref ? ref->Name() : "Nothing";
  if (ref && ref->Kind() != host::kVariableKind) out += "(kind " + std::to_string(ref->Kind()) + ")";
  if (!item.Mask()) {
    out += "&unset";
  } else if (*item.Mask() != 0) {
    char mask[16];
    std::snprintf(mask, sizeof mask, "&0x%02X", static_cast<unsigned>(*item.Mask()));
    out += mask;
  }
  if (item.InfoFlag()) out += *item.InfoFlag() ? "+INFO" : "-INFO";
  if (item.IndexFlag()) out += *item.IndexFlag() ? "+INDEX" : "-INDEX";
  return out;
}

inline std::vector<std::string> Rendered(const host::DDDataItemList& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(Render(*item));
  return out;
}

class WithCommands : public WithReferenceHost {
 protected:
  // Indices that select an element, so that every indexed reference resolves.
  void SetUp() override {
    host.SetValue("variable_array_index", 35);
    host.SetValue("Lin2index", 212);
    host.SetValue("format_table_index", 88);
  }

  // A fresh command computed now through the given kernel (the counting one by default).
  std::shared_ptr<host::DDCommand> Compute(const std::string& name) { return Compute(name, kernel); }
  std::shared_ptr<host::DDCommand> Compute(const std::string& name, host::IDDKernel& through) {
    auto obj = std::make_shared<host::DDCommand>();
    obj->Id(host::NewItemId(name, host::kCommandKind));
    dm->ComputeCmdAttrs(through, host, name, obj);
    return obj;
  }
  // The reply of a command's transaction at position `at`, rendered.
  std::vector<std::string> Reply(const std::string& name, std::size_t at = 0) {
    return Rendered(*Compute(name)->Transactions()->Item(at)->Reply());
  }
  std::vector<std::string> Request(const std::string& name, std::size_t at = 0) {
    return Rendered(*Compute(name)->Transactions()->Item(at)->Request());
  }
  // The diagnostics reported since the last call.
  std::vector<std::string> TakeMessages() {
    const auto& all = host.Diagnostics()->Messages();
    std::vector<std::string> out(all.begin() + static_cast<std::ptrdiff_t>(seen_), all.end());
    seen_ = all.size();
    return out;
  }

  OddKernel kernel{host};

 private:
  std::size_t seen_ = 0;
};

}  // namespace ddc::test
