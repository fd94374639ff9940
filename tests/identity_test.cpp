// KernelInformation: identity texts, the standard menu functions, extended menus, pictures and
// where the component lies.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <set>
#include <tuple>

#include "ddc/component.h"
#include "menus/menus.h"

namespace identity_test {

namespace {

using ddc::IKernelInformation;
using ddc::Picture;

// The extremes of the 32-bit range are used to probe ids and indices far outside any table.
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();

class Identity : public testing::Test {
 protected:
  // Each test makes a fresh instance through the direct factory function rather than through the
  // COM class factory.
  std::unique_ptr<IKernelInformation> info_ = ddc::CreateKernelInformation();
};

TEST_F(Identity, TextsNameTheDevice) {
  EXPECT_EQ(info_->DeviceName(), "Sondaris S / KRX 53x / V1.02");
  EXPECT_EQ(info_->DeviceDescription(), "Level (Microwave)");
  EXPECT_EQ(info_->ManufacturerName(), "Brenholt+Marr");
  EXPECT_EQ(info_->GetLocalVersion(), " 1.4.188.39");  // 11 characters, the first a space
  EXPECT_EQ(info_->ServerName(), "DDCKQT_HX7100102.dll");
  // There is no external help file: the getter returns an empty name.
  EXPECT_EQ(info_->ExternalHelpFile(), "");
}

TEST_F(Identity, StdMenuEntryNamesTheMenuOfEachFunction) {
  // Ids 1 and 2 share one menu, and so do 4 and 5. Ids 0 and below, 7 to 10, and 13 and above all
  // give an empty name.
  const std::pair<std::int32_t, const char*> table[] = {
      {kIntMin, ""},
      {-1, ""},
      {0, ""},
      {1, "UPLOAD_MENU_DTM"},
      {2, "UPLOAD_MENU_DTM"},
      {3, "menu_Print_Online"},
      {4, "menuObserveTrend"},
      {5, "menuObserveTrend"},
      {6, "__DDC__status_display"},
      {7, ""},
      {8, ""},
      {9, ""},
      {10, ""},
      {11, "menu_Simulation"},
      {12, "__DDC__connection_menu"},
      {13, ""},
      {kIntMax, ""},
  };
  for (const auto& [menu_id, name] : table) EXPECT_EQ(info_->StdMenuEntry(menu_id), name) << menu_id;
}

// The status display is the host's own; every other named menu is one the data model registers.
TEST_F(Identity, StdMenuEntriesOtherThanTheStatusDisplayAreRegisteredMenus) {
  const auto& menus = ddc::menus::MenuCatalogue();
  auto registered = [&](const std::string& name) {
    // A linear search by exact name through the menu catalogue.
    return std::any_of(menus.begin(), menus.end(), [&](const auto& menu) { return menu.name == name; });
  };
  // The ids 1, 3, 4, 11 and 12 cover every distinct non-empty name except the status display,
  // because 2 and 5 repeat the names of 1 and 4.
  for (std::int32_t menu_id : {1, 3, 4, 11, 12}) EXPECT_TRUE(registered(info_->StdMenuEntry(menu_id))) << menu_id;
  EXPECT_FALSE(registered(info_->StdMenuEntry(6)));
}

TEST_F(Identity, NoExtendedMenuEntries) {
  for (std::int32_t index : {kIntMin, -1, 0, 1, 100, kIntMax}) {
    EXPECT_EQ(info_->ExtMenuEntry(index), 0) << index;
    // The out-parameters are filled with recognisable values beforehand, so the test can tell that
    // GetExtMenuDescription left all three untouched.
    std::int32_t application_id = 77;
    std::string name = "caller's name";
    std::string description = "caller's description";
    info_->GetExtMenuDescription(index, application_id, name, description);
    EXPECT_EQ(std::tie(application_id, name, description),
              std::make_tuple(77, std::string("caller's name"), std::string("caller's description")))
        << index;
  }
}

TEST_F(Identity, IconsAreNewTrueColourPicturesOfTheirSize) {
  struct Case {
    const char* name;
    // A pointer to a const member function, so one loop can run both icon getters.
    std::shared_ptr<Picture> (IKernelInformation::*icon)() const;
    std::int32_t size;
  };
  for (const Case& c : {Case{"manufacturer", &IKernelInformation::ManufacturerIcon, 32},
                        Case{"device", &IKernelInformation::DeviceIcon, 48}}) {
    const auto first = (*info_.*c.icon)();
    ASSERT_NE(first, nullptr) << c.name;
    EXPECT_EQ(first->width, c.size) << c.name;
    EXPECT_EQ(first->height, c.size) << c.name;
    EXPECT_EQ(first->bits_per_pixel, 24) << c.name;
    // 24 bits per pixel is three bytes per pixel with no row padding: 32 × 32 × 3 = 3072 bytes,
    // and 48 × 48 × 3 = 6912.
    ASSERT_EQ(first->pixels.size(), static_cast<std::size_t>(c.size * c.size * 3)) << c.name;

    std::set<std::tuple<std::uint8_t, std::uint8_t, std::uint8_t>> colours;
    for (std::size_t i = 0; i < first->pixels.size(); i += 3)
      colours.emplace(first->pixels[i], first->pixels[i + 1], first->pixels[i + 2]);
    // At least five distinct colours rules out a blank or flat fill.
    EXPECT_GE(colours.size(), 5u) << c.name << " is not a drawing";

    // The host owns what it gets: changing it leaves the next picture as drawn.
    const std::vector<std::uint8_t> drawn = first->pixels;
    std::fill(first->pixels.begin(), first->pixels.end(), 0);
    const auto second = (*info_.*c.icon)();
    // A different pointer shows that each call hands out a new picture. Matching pixels show that
    // the new picture was not affected by the zeroing.
    EXPECT_NE(second, first) << c.name;
    EXPECT_EQ(second->pixels, drawn) << c.name;
  }
}

// Linked into this program, the component lies where the program does.
TEST_F(Identity, ServerPathIsTheFolderOfTheLoadedFile) {
  // /proc/self/exe links to the running test program. The component is linked into that program,
  // so its server path is the program's folder.
  const auto program = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(info_->ServerPath(), program.parent_path().string());
}

}  // namespace

}  // namespace identity_test
