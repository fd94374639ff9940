// The name index behind dispatch: every registered name of every kind finds its own entry, a
// near miss finds nothing, and a name listed twice finds its first entry.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "commands/commands.h"
#include "frame/name_index.h"
#include "menus/menus.h"
#include "methods/methods.h"
#include "relations/arrays.h"
#include "relations/collections.h"
#include "relations/relations.h"
#include "variables/catalogue.h"

namespace name_index_test {

namespace {

using ddc::frame::IndexOf;
using ddc::frame::NameIndex;

// Runs once per catalogue. Each entry's own name must lead back to the address of that very entry,
// not to an equal copy elsewhere. The extra parentheses around IndexOf<Entry, Catalogue>() are
// needed because the comma between the template arguments would otherwise split the EXPECT_EQ
// macro's arguments.
template <class Entry, const std::vector<Entry>& (*Catalogue)()>
void ExpectEveryNameFindsItsEntry() {
  for (const auto& entry : Catalogue()) EXPECT_EQ((IndexOf<Entry, Catalogue>().Find(entry.name)), &entry) << entry.name;
}

// Covers seven catalogues, each checked through the index that IndexOf gives for its own entry
// type and catalogue function.
TEST(NameIndex, EveryRegisteredNameFindsItsOwnEntry) {
  ExpectEveryNameFindsItsEntry<ddc::variables::VariableEntry, ddc::variables::VariableCatalogue>();
  ExpectEveryNameFindsItsEntry<ddc::commands::CommandEntry, ddc::commands::CommandCatalogue>();
  ExpectEveryNameFindsItsEntry<ddc::menus::MenuEntry, ddc::menus::MenuCatalogue>();
  ExpectEveryNameFindsItsEntry<ddc::methods::MethodEntry, ddc::methods::MethodCatalogue>();
  ExpectEveryNameFindsItsEntry<ddc::relations::RelationEntry, ddc::relations::RelationCatalogue>();
  ExpectEveryNameFindsItsEntry<ddc::relations::ArrayEntry, ddc::relations::ArrayCatalogue>();
  ExpectEveryNameFindsItsEntry<ddc::relations::CollectionEntry, ddc::relations::CollectionCatalogue>();
}

// Builds five variants of each variable name: a leading space, a trailing space, the first
// character dropped, the last character dropped, and the name in upper case. For "abc" these are "
// abc", "abc ", "bc", "ab" and "ABC". A variant that is itself a registered name is skipped,
// because finding it would be correct.
TEST(NameIndex, NearMissesOfEveryVariableNameFindNothing) {
  const auto& catalogue = ddc::variables::VariableCatalogue();
  const auto& index = IndexOf<ddc::variables::VariableEntry, ddc::variables::VariableCatalogue>();
  // Holds every registered name, so variants that happen to be real names can be told apart from
  // misses.
  std::set<std::string_view> names;
  for (const auto& entry : catalogue) names.insert(entry.name);
  for (const auto& entry : catalogue) {
    const std::string name(entry.name);
    std::string upper = name;
    // Casts to unsigned char before std::toupper, because passing a negative char value is
    // undefined behaviour.
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const auto& miss : {" " + name, name + " ", name.substr(1), name.substr(0, name.size() - 1), upper})
      if (!names.count(miss)) {
        EXPECT_EQ(index.Find(miss), nullptr) << '"' << miss << '"';
      }
  }
  // An empty string and a default string_view (null data, size zero) must both find nothing.
  EXPECT_EQ(index.Find(""), nullptr);
  EXPECT_EQ(index.Find(std::string_view()), nullptr);
}

// A minimal entry type for building indexes by hand. The checks compare addresses, so position
// only tells duplicates apart for a reader.
struct Listed {
  std::string_view name;
  int position;
};

TEST(NameIndex, ANameListedTwiceFindsItsFirstEntryAndAnEmptyListNothing) {
  // "abc" sits at indexes 0 and 2, and "parTankShape" at 1 and 3. The first of each pair is the
  // one expected back.
  const std::vector<Listed> list{{"abc", 1}, {"parTankShape", 2}, {"abc", 3}, {"parTankShape", 4}, {"x", 5}};
  const NameIndex<Listed> index(list);
  EXPECT_EQ(index.Find("abc"), &list[0]);
  EXPECT_EQ(index.Find("parTankShape"), &list[1]);
  EXPECT_EQ(index.Find("x"), &list[4]);

  // An index over an empty vector must answer a lookup with nullptr rather than fail.
  const std::vector<Listed> none;
  EXPECT_EQ(NameIndex<Listed>(none).Find("abc"), nullptr);
}

// Thousands of names, each in a slot of its own.
TEST(NameIndex, ThousandsOfNamesEachFindTheirEntry) {
  // All texts are pushed before list is filled. Growing texts afterwards could move the characters
  // that the string_views in list point at.
  std::vector<std::string> texts;
  // For example, i = 5 gives "par5_of_a_long_name_5" and i = 100 gives "par100_of_a_long_name_3",
  // since 100 % 97 = 3.
  for (int i = 0; i < 5000; ++i) texts.push_back("par" + std::to_string(i) + "_of_a_long_name_" + std::to_string(i % 97));
  std::vector<Listed> list;
  for (int i = 0; i < 5000; ++i) list.push_back({texts[i], i});
  const NameIndex<Listed> index(list);
  for (const auto& entry : list) EXPECT_EQ(index.Find(entry.name), &entry) << entry.name;
}

// Names of one length that differ only between their first and last eight bytes share a hash.
TEST(NameIndex, NamesSharingAHashAreEachFoundAllTheSame) {
  std::vector<std::string> texts;
  for (int i = 0; i < 100; ++i) {
    // Each text is 8 + 3 + 8 + 3 + 8 = 30 characters, plus the terminating NUL, which fills all 31
    // bytes.
    char text[31];
    // For example, i = 7 gives "headhead007middlemi092tailtail", because 99 - 7 = 92.
    std::snprintf(text, sizeof text, "headhead%03dmiddlemi%03dtailtail", i, 99 - i);
    texts.push_back(text);
  }
  std::vector<Listed> list;
  for (int i = 0; i < 100; ++i) list.push_back({texts[i], i});
  // Appends a second entry for texts[7] at position 100. The lookup below must still return
  // list[7], the first one.
  list.push_back({texts[7], 100});
  const NameIndex<Listed> index(list);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(index.Find(texts[i]), &list[i]) << texts[i];
  // This string has the same length, head and tail as the listed ones, but the pair 100/099 never
  // occurs: the first number only runs from 000 to 099. It must therefore find nothing.
  EXPECT_EQ(index.Find("headhead100middlemi099tailtail"), nullptr);
}

}  // namespace

}  // namespace name_index_test
