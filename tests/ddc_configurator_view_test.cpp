// What the view layer gives a browser host beyond the command line: a menu's own entries, the
// languages of the labels, an enumeration's entries to pick from, and the variables a change of
// the access level brings into the menus, read at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ddc/component.h"
#include "host/reference_host.h"
#include "host/sim/transmitter.h"
#include "tools/ddc/view/connection.h"
#include "tools/ddc/view/device_view.h"
#include "tools/ddc/view/texts.h"
#include "tools/ddc/view/value_text.h"

namespace ddc_configurator_view_test {

namespace {

using namespace ddc::tool;

TEST(DdcConfiguratorView, LanguagesOfATextInTheOrderWritten) {
  const struct {
    const char* text;
    std::vector<std::string> languages;
  } cases[] = {
      {"|en|tank shape|de|Tankgeometrie", {"en", "de"}},
      {"Online|fr|Exploitation|kt|onnrainn", {"en", "fr", "kt"}},  // leading text is English
      {"a|b|c", {"en"}},
      {"", {}},
  };
  // Each case pairs a label text with the languages LanguagesOf finds in it, in the order they
  // occur: text before the first marker counts as "en", "a|b|c" yields only "en", and an empty
  // text yields no language at all.
  for (const auto& c : cases) EXPECT_EQ(LanguagesOf(c.text), c.languages) << c.text;
}

// For three menus, the rows MenuEntries returns after its first one must match the depth-1 rows of
// MenuTree by name and label. The first row is the menu itself, at depth 0, with the same label as
// the tree's first row.
TEST(DdcConfiguratorView, AMenusOwnEntriesAreTheFirstLevelOfItsTree) {
  const auto dm = ddc::CreateDataModel();
  ddc::refhost::ReferenceHost host(*dm);
  // The root menu, a named submenu and CALIBRATION, so both the top of the tree and menus further
  // down are covered.
  for (const auto* menu : {ddc::names::root_menu, "matrix_parameters", "CALIBRATION"}) {
    const auto tree = MenuTree(host, menu, "de");
    std::vector<std::string> tree_level;
    // Only depth 1 is collected, because deeper rows belong to the submenus, which MenuEntries
    // does not expand.
    for (const auto& entry : tree)
      if (entry.depth == 1) tree_level.push_back(entry.name + " " + entry.label);
    const auto entries = MenuEntries(host, menu, "de");
    EXPECT_EQ(entries.front().label, tree.front().label) << menu;
    EXPECT_EQ(entries.front().depth, 0u);
    std::vector<std::string> own;
    // Starts at begin() + 1 to skip the row for the menu itself, which was checked above.
    for (auto entry = entries.begin() + 1; entry != entries.end(); ++entry)
      own.push_back(entry->name + " " + entry->label);
    EXPECT_EQ(own, tree_level) << menu;
  }

  // The host overload gathers the languages of every label under the root menu. "en" comes first,
  // and each other language appears exactly once, however many labels carry it.
  const auto languages = LanguagesOf(host, ddc::names::root_menu);
  EXPECT_EQ(languages.front(), "en");
  for (const auto* lang : {"de", "fr", "it", "nl"})
    EXPECT_EQ(std::count(languages.begin(), languages.end(), lang), 1) << lang;
}

TEST(DdcConfiguratorView, AnEnumerationOffersItsEntriesInTheLanguageAsked) {
  const auto dm = ddc::CreateDataModel();
  ddc::refhost::ReferenceHost host(*dm);
  // ChoicesOf takes the built variable and a language, and gives a value and a text for each entry
  // of the enumeration.
  const auto shapes = ChoicesOf(*host.BuildVariable("parTankShape"), "de");
  std::vector<std::int64_t> values;
  for (const auto& choice : shapes) values.push_back(choice.value);
  // 245 sits second, so the choices keep the description's order instead of being sorted by value.
  EXPECT_EQ(values, (std::vector<std::int64_t>{0, 245, 2, 3, 4, 5})) << "in the description's order";
  // The bypass entry is found by its value rather than its position, so this check holds whatever
  // the order.
  const auto bypass = std::find_if(shapes.begin(), shapes.end(), [](const Choice& c) { return c.value == 2; });
  ASSERT_NE(bypass, shapes.end());
  EXPECT_EQ(bypass->text, "Bypass");
  // A plain number and a bit variable both give an empty list, so a host offers a picker only when
  // ChoicesOf is non-empty.
  EXPECT_TRUE(ChoicesOf(*host.BuildVariable("parEmptyCalibration"), "en").empty()) << "a number has none";
  EXPECT_TRUE(ChoicesOf(*host.BuildVariable("device_status"), "en").empty()) << "nor do bits";
}

TEST(DdcConfiguratorView, WhatAServiceCodeBringsIntoTheMenusIsReadAndNothingElse) {
  // The connection gets a fresh data model and default options; everything that touches the device
  // runs inside Run.
  Connection connection(ddc::CreateDataModel(), {});
  auto& host = connection.Host();
  connection.Run([&] {
    connection.ReadDataSet(ddc::names::root_menu);
    // While the device is locked, the service menu variable has never been read, so it holds no
    // value.
    EXPECT_TRUE(host.Value("parHystereseWidth").IsEmpty()) << "the service menu is not shown while locked";
    host.SetValue("parEmptyCalibration", 3.0);  // not the device's: kept, since it holds a value
    // Changing parOperationCode changes the access level, which changes which menus and variables
    // are visible.
    connection.Access().Write("parOperationCode", std::int64_t{210});
    // ReadFor runs the menu walk and reads the variables it reaches that still hold no value:
    // parHystereseWidth is fetched, and parEmptyCalibration, already holding 3.0, is left as set.
    connection.ReadFor([&] { MenuTree(host, ddc::names::root_menu, "en"); });
  });
  EXPECT_FALSE(host.Value("parHystereseWidth").IsEmpty()) << "read once the service menu showed it";
  EXPECT_EQ(host.Value("parEmptyCalibration"), ddc::host::DDValue(3.0)) << "what was read before is not read again";
}

}  // namespace

}  // namespace ddc_configurator_view_test
