/*
 * Each override throws the HostError that Called builds and none returns anything, so a test that
 * passes this one object as both kernel and component model turns any variable, array, collection
 * or method lookup, any element or member lookup, any item listing, diagnostics or method-services
 * request into an exception it sees at once. The object holds no state.
 */
#pragma once
// A kernel and component model that fail on any call: proves an operation made none.

#include <memory>
#include <string>

#include "ddc/host/host.h"

namespace ddc::test {

class UntouchableHost : public host::IDDKernel, public host::IDDComponentModel {
 public:
  std::shared_ptr<host::DDVariable> GetVariable(const host::DDItemId&) override { throw Called(); }
  std::shared_ptr<host::DDItemArray> GetArray(const host::DDItemId&) override { throw Called(); }
  std::shared_ptr<host::DDCollection> GetCollection(const host::DDItemId&) override { throw Called(); }
  std::shared_ptr<host::DDMethod> GetMethod(const host::DDItemId&) override { throw Called(); }
  std::shared_ptr<host::DDItem> GetArrayElement(const host::DDItemArray&, const host::DDValue&) override {
    throw Called();
  }
  std::shared_ptr<host::DDItem> GetCollectionMember(const host::DDCollection&, const host::DDValue&) override {
    throw Called();
  }
  std::shared_ptr<host::DDItemList> Items() override { throw Called(); }
  std::shared_ptr<host::DDDiagnostics> Diagnostics() override { throw Called(); }
  std::shared_ptr<host::DDMethodServices> MethodServices(const std::shared_ptr<host::DDMethod>&,
                                                         const std::string&) override {
    throw Called();
  }

 private:
  // Built fresh at each throw site, so whichever member is reached, the failure carries the same
  // message.
  static host::HostError Called() { return host::HostError("unexpected host call"); }
};

}  // namespace ddc::test
