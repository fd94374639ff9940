#pragma once
// The component behind a reference host, for the variable suites: run a definition through the
// engine, build a catalogue variable, and count the lookups a builder makes.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ddc/component.h"
#include "frame/build_context.h"
#include "host/reference_host.h"
#include "variables/engine.h"

namespace ddc::test {

// Hands every call on to the reference host, recording the GetVariable lookups: how many of each
// name, and the names in the order they were looked up.
class CountingKernel : public host::IDDKernel {
 public:
  explicit CountingKernel(refhost::ReferenceHost& host) : host_(host) {}

  std::shared_ptr<host::DDVariable> GetVariable(const host::DDItemId& id) override {
    ++lookups[id.Name()];
    sequence.push_back(id.Name());
    return host_.GetVariable(id);
  }
  std::shared_ptr<host::DDItemArray> GetArray(const host::DDItemId& id) override { return host_.GetArray(id); }
  std::shared_ptr<host::DDCollection> GetCollection(const host::DDItemId& id) override {
    return host_.GetCollection(id);
  }
  std::shared_ptr<host::DDMethod> GetMethod(const host::DDItemId& id) override { return host_.GetMethod(id); }
  std::shared_ptr<host::DDItem> GetArrayElement(const host::DDItemArray& a, const host::DDValue& i) override {
    return host_.GetArrayElement(a, i);
  }
  std::shared_ptr<host::DDItem> GetCollectionMember(const host::DDCollection& c, const host::DDValue& m) override {
    return host_.GetCollectionMember(c, m);
  }

  std::map<std::string, int> lookups;
  std::vector<std::string> sequence;

 private:
  refhost::ReferenceHost& host_;
};

class WithReferenceHost : public ::testing::Test {
 protected:
  // A fresh variable built by the definition alone, as a builder declaring it would.
  std::shared_ptr<host::DDVariable> Build(const variables::Definition& def) {
    auto obj = std::make_shared<host::DDVariable>();
    variables::BuildAttributes(Context(), def, *obj);
    return obj;
  }
  bool Validity(const variables::Definition& def) {
    host::DDVariable obj;
    variables::BuildValidity(Context(), def, obj);
    return obj.Valid();
  }
  BuildContext Context() { return BuildContext{host, host}; }

  std::unique_ptr<IDDDataModel> dm = CreateDataModel();
  refhost::ReferenceHost host{*dm};
};

}  // namespace ddc::test
