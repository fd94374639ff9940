#pragma once
// The simulated device's memory as the codec sees it: the values its own host holds, each
// variable's type as the description builds it at those values, and the values of a request
// held apart until the device takes them.

#include <map>
#include <memory>
#include <string>

#include "host/hart/data_items.h"
#include "host/reference_host.h"

namespace ddc::sim {

class DeviceMemory final : public hart::ItemValues {
 public:
  explicit DeviceMemory(refhost::ReferenceHost& host) : host_(host) {}
  host::DDValue Value(const std::string& name) override { return host_.Value(name); }
  void Store(const std::string& name, host::DDValue value) override { host_.SetValue(name, std::move(value)); }
  std::shared_ptr<host::DDVarType> Type(const std::string& name) override { return host_.BuildVariable(name)->Type(); }

 private:
  refhost::ReferenceHost& host_;
};

class PendingValues final : public hart::ItemValues {
 public:
  explicit PendingValues(hart::ItemValues& memory) : memory_(memory) {}
  host::DDValue Value(const std::string& name) override {
    auto it = pending_.find(name);
    return it == pending_.end() ? memory_.Value(name) : it->second;
  }
  void Store(const std::string& name, host::DDValue value) override { pending_[name] = std::move(value); }
  std::shared_ptr<host::DDVarType> Type(const std::string& name) override { return memory_.Type(name); }

 private:
  hart::ItemValues& memory_;
  std::map<std::string, host::DDValue> pending_;
};

}  // namespace ddc::sim
