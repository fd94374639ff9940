/*
 * Lists the menu catalogue as a function-local static vector of 42 entries in registration order.
 * Each entry gives only its name, so its definition is default, with no label and no items, and
 * BuildMenu gives such a menu just an empty item list.
 */
#include "menus/menus.h"

namespace ddc::menus {

const std::vector<MenuEntry>& MenuCatalogue() {
  // Built once, on the first call, and kept for the program's life, so the returned reference
  // stays valid.
  static const std::vector<MenuEntry> entries = {
      {"CALIBRATION"},
      {"MOUNTING_CALIBRATION"},
      {"SAFETY_SETTINGS"},
      {"LINEARISATION"},
      {"EXTENDED_CALIBRATION"},
      {"OUTPUT"},
      {"DISPLAY"},
      {"SERVICE_MENU"},
      {"service_lv_0"},
      {"service_lv_1"},
      {"service_lv_2"},
      {"service_lv_3"},
      {"service_lv_4"},
      {"service_lv_5"},
      {"service_lv_6"},
      {"service_lv_7"},
      {"service_lv_8"},
      {"service_lv_9"},
      {"service_lv_10"},
      {"service_lv_11"},
      {"service_lv_12"},
      {"service_lv_13"},
      {"service_lv_15"},
      {"OPERATING_PARAMETER"},
      {"SYSTEM_PARAMETER"},
      {"matrix_parameters"},
      {"device_data"},
      {"hart_specific"},
      {"root_menu"},
      {"upload_variables"},
      {"menuObserveTrend"},
      {"UPLOAD_MENU_DTM"},
      {"__DDC__connection_menu"},
      {"menu_Diagnosis"},
      {"menu_Header"},
      {"menu_Print_Online"},
      {"menu_Print_Offline"},
      {"menu_Reset"},
      {"menu_Lock"},
      {"menu_Simulation"},
      {"INSERT_LANGUAGES_MENU"},
      {"LinMenu_00_00"},
  };
  return entries;
}

}  // namespace ddc::menus
