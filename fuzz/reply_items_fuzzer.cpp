// Any bytes as the data of a reply to one of the description's commands (the first byte picks
// the transaction): decoded into values, all or none, or refused with a DataError.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ddc/component.h"
#include "ddc/device_layout.h"
#include "ddc/item_names.h"
#include "host/hart/data_items.h"
#include "host/reference_host.h"

namespace {

using namespace ddc::host;

// The host's values, and the variables' types built once.
class Values : public ddc::hart::ItemValues {
 public:
  explicit Values(ddc::refhost::ReferenceHost& host) : host_(host) {}
  DDValue Value(const std::string& name) override { return values_[name]; }
  void Store(const std::string& name, DDValue value) override { values_[name] = std::move(value); }
  std::shared_ptr<DDVarType> Type(const std::string& name) override {
    auto& type = types_[name];
    if (!type) type = host_.BuildVariable(name)->Type();
    return type;
  }
  std::size_t Count() const { return values_.size(); }
  void Clear() { values_.clear(); }

 private:
  ddc::refhost::ReferenceHost& host_;
  std::map<std::string, DDValue> values_;
  std::map<std::string, std::shared_ptr<DDVarType>> types_;
};

struct Description {
  std::unique_ptr<ddc::IDDDataModel> model = ddc::CreateDataModel();
  ddc::refhost::ReferenceHost host{*model};
  std::vector<std::shared_ptr<DDTransaction>> transactions;
  Values values{host};

  Description() {
    host.SetValue(ddc::names::variable_array_index, ddc::device::kMeasuredDistanceKrxIndex);
    host.SetValue(ddc::names::Lin2index, ddc::device::kFirstTablePosition);
    for (const auto& item : *host.Items()) {
      if (item->Id()->Kind() != kCommandKind) continue;
      const auto command = host.BuildCommand(item->Id()->Name());
      for (const auto& transaction : *command->Transactions()) transactions.push_back(transaction);
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Description description;
  if (size == 0) return 0;
  const auto& transaction = *description.transactions[data[0] % description.transactions.size()];
  description.values.Clear();
  try {
    ddc::hart::DecodeItems(ddc::hart::ItemsOf(*transaction.Reply()), ddc::hart::ByteView(data + 1, size - 1),
                           description.values);
  } catch (const ddc::hart::DataError&) {
    if (description.values.Count() != 0) std::abort();  // a refused reply stored something
  }
  return 0;
}
