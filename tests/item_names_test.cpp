// The name registry against the catalogues: every registered name is an item of its kind, in
// registration order, and every item's name is registered.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "ddc/item_names.h"
#include "menus/menus.h"
#include "methods/methods.h"
#include "relations/arrays.h"
#include "relations/collections.h"
#include "relations/relations.h"
#include "variables/catalogue.h"

namespace item_names_test {

namespace {

using Names = std::vector<std::string>;

template <class Entry>
Names NamesOf(const std::vector<Entry>& entries) {
  Names out;
  for (const auto& entry : entries) out.emplace_back(entry.name);
  return out;
}

// The catalogue's variables with the editor's generated point names (positions 232 to 295) in
// their place: 32 levels, then 32 volumes.
Names RegisteredVariables() {
  Names out;
#define DDC_VARIABLE(name) out.emplace_back(#name);
#include "ddc/item_names.def"
  Names generated;
  for (const char* prefix : {ddc::names::kLevelPointPrefix, ddc::names::kVolumePointPrefix})
    for (int n = 0; n < 32; ++n) generated.push_back(prefix + std::to_string(n));
  out.insert(out.begin() + 231, generated.begin(), generated.end());
  return out;
}

TEST(ItemNames, RegistryListsEveryItemOfEachKindInRegistrationOrder) {
  EXPECT_EQ(RegisteredVariables(), NamesOf(ddc::variables::VariableCatalogue()));
  Names commands, menus, methods, relations, arrays, collections;
#define DDC_COMMAND(name) commands.emplace_back(#name);
#define DDC_MENU(name) menus.emplace_back(#name);
#define DDC_METHOD(name) methods.emplace_back(#name);
#define DDC_RELATION(name) relations.emplace_back(#name);
#define DDC_ARRAY(name) arrays.emplace_back(#name);
#define DDC_COLLECTION(name) collections.emplace_back(#name);
#include "ddc/item_names.def"
  EXPECT_EQ(commands, NamesOf(ddc::commands::CommandCatalogue()));
  EXPECT_EQ(menus, NamesOf(ddc::menus::MenuCatalogue()));
  EXPECT_EQ(methods, NamesOf(ddc::methods::MethodCatalogue()));
  EXPECT_EQ(relations, NamesOf(ddc::relations::RelationCatalogue()));
  EXPECT_EQ(arrays, NamesOf(ddc::relations::ArrayCatalogue()));
  EXPECT_EQ(collections, NamesOf(ddc::relations::CollectionCatalogue()));
}

// No member name registered that no collection has, and each once, in the order of first use.
TEST(ItemNames, MemberRegistryListsEveryCollectionMemberOnceInOrderOfFirstUse) {
  Names registered, used;
#define DDC_MEMBER(name) registered.emplace_back(#name);
#include "ddc/member_names.def"
  for (const auto& collection : ddc::relations::CollectionCatalogue())
    for (const auto& member : collection.definition.members)
      if (std::find(used.begin(), used.end(), member.name) == used.end()) used.emplace_back(member.name);
  EXPECT_EQ(registered, used);
}

}  // namespace

}  // namespace item_names_test
