#pragma once
// One symbol per item name, made from item_names.def: catalogues register these and every
// reference between items (conditions, command data items, menu entries, method terms, the
// simulated transmitter, the tool) uses them, so a misspelt or unregistered name does not
// compile. Each is a character array like the literal it replaces.

namespace ddc::names {

#define DDC_ITEM(name) inline constexpr char name[] = #name;
#include "ddc/item_names.def"

// The linearisation editor's point variables: a prefix, then the point's number from 0.
inline constexpr char kLevelPointPrefix[] = "LEInputLevelManual_1_";
inline constexpr char kVolumePointPrefix[] = "LE_InputVolume_1_";

}  // namespace ddc::names
