#pragma once
// What the device-parameter groups share: the selectors read across groups, the choices by
// distance unit, and the texts several parameters use.

#include <string_view>
#include <vector>

#include "ddc/item_names.h"
#include "variables/definition.h"

namespace ddc::variables {

// A value by distance unit, in the column order of the device's tables: m (45), ft (44),
// in (47), mm (49), then any other unit code.
inline Choice by_distance_unit(DDValue m, DDValue ft, DDValue in, DDValue mm, DDValue other) {
  return {names::parDistanceUnit, {{45, std::move(m)}, {44, std::move(ft)}, {47, std::move(in)}, {49, std::move(mm)}},
          other};
}
// Upper limit of a distance: the 40 m measuring range in the current unit.
inline Choice distance_range(DDValue other) { return by_distance_unit(40, 131.234, 1574.8, 40000, std::move(other)); }

// Level and volume in the customer unit ("level CU", "ullage CU") rather than the distance unit.
inline Cond customer_unit_mode() { return eq(names::parLevelUllageMode, {0, 2}); }

// --- Texts used by several parameters ------------------------------------------------------

inline constexpr const char* kOff = "|en|off|de|aus|fr|inactif|es|desconectado|it|disattivato|nl|uit";
inline constexpr const char* kOn = "|en|on|de|an|fr|actif|es|conectado|it|attivato|nl|aan";
inline std::vector<EnumEntry> off_on() { return {{0, kOff}, {1, kOn}}; }

inline constexpr const char* kHorizontalCylinder =
    "|en|horizontal cyl|de|zyl.liegend|fr|cyl. horizont.|es|cilind. horiz.|it|cilind. orizz.|nl|horizont. cyl.";
inline constexpr const char* kInactive =
    "|en|inactive|de|inaktiv|fr|inactif|es|inactivo|it|inattivato|nl|inactief";

inline constexpr const char* kMetres = "|en|m";
inline constexpr const char* kFeet = "|en|ft";
inline constexpr const char* kMillimetres = "|en|mm";

// parDistanceUnit and its diagnostic copy show the same label and units.
inline constexpr const char* kDistanceUnitLabel =
    "|en|distance unit|de|Längeneinheit|fr|unite longueur|es|Laengeneinheit|it|Unità distanza|nl|lengte-eenheid";
inline Step distance_units() {
  return enumerated(1, {{45, kMetres}, {44, kFeet}, {49, kMillimetres}, {47, "|en|inch"}});
}

inline constexpr const char* kMilliamperes = "|en|mA";
inline constexpr const char* kSeconds = "|en|s";
inline constexpr const char* kDecibels = "|en|dB";

}  // namespace ddc::variables
