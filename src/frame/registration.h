#pragma once
// Registration: one new host object per item with the item's shared identity, appended to the
// component model's item list, and for commands and relations also to the host's registration
// list.

#include <memory>
#include <string_view>
#include <vector>

#include "ddc/host/services.h"
#include "frame/item_ids.h"

namespace ddc::frame {

template <class Obj>
void RegisterItem(host::IDDComponentModel& model, std::string_view name, std::int32_t kind,
                  host::DDRegistrationList* also) {
  auto obj = std::make_shared<Obj>();
  const auto& id = ItemId(name, kind);
  if (also) also->Add(id, 0, 0);
  obj->Id(id);
  model.Items()->Add(obj->AsItem(), 0, 0);
}

template <class Obj, class Entry>
void RegisterAll(host::IDDComponentModel& model, const std::vector<Entry>& entries, std::int32_t kind,
                 host::DDRegistrationList* also = nullptr) {
  for (const auto& entry : entries) RegisterItem<Obj>(model, entry.name, kind, also);
}

}  // namespace ddc::frame
