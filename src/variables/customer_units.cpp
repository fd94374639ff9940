/*
 * Lists the customer units as enumeration entries with their own descriptions rather than copies
 * from a standard table; several of them carry only an English text.
 */
#include "variables/customer_units.h"

#include "variables/device_parameters.h"

namespace ddc::variables {

// Returns a fresh vector on each call, so parCustomerUnit and the editor's local copy each own
// their entries. The list order is the order written here, and the maximum value is 251, the
// blank, which is also listed last.
std::vector<EnumEntry> CustomerUnitEntries() {
  return {
      {57, "|en|%"},
      {41, "|en|l"},
      {236, "|en|hl"},
      {43, "|en|m³"},
      {244, "|en|dm³"},
      {245, "|en|cm³"},
      {112, "|en|ft³"},
      {40, "|en|usgal"},
      {42, "|en|i gal"},
      {61, "|en|kg"},
      {62, "|en|t"},
      {63, "|en|lb"},
      {64, "|en|ton"},
      {45, kMetres},
      {44, kFeet},
      {49, kMillimetres},
      {47, "|en|in"},
      {24, "|en|l/s|de|l/s|fr|l/s|it|l/s"},
      {17, "|en|l/min|de|l/min|fr|l/min|it|l/min"},
      {138, "|en|l/h|de|l/h|fr|l/h|it|l/h"},
      {28, "|en|m³/s|de|m3/s|fr|m3/s|it|m3/s"},
      {131, "|en|m3/min"},
      {19, "|en|m3/h|de|m3/h|fr|m3/h|it|m3/h"},
      {26, "|en|Ft³/s|de|Ft3/s|fr|Ft3/s|it|Ft3/s"},
      {22, "|en|gal/s|de|gal/s|fr|gal/s|it|gal/s"},
      {16, "|en|gal/m|de|gal/m|fr|gal/m|es|gal/m|it|gal/m|nl|gal/m"},
      {136, "|en|gal/hr|de|in|fr|pouce|it|in"},
      {23, "|en|mgal/d|de|mill gal/d|fr|mill gal/d|it|mill gal/d"},
      {137, "|en|igal/s|de|imp gal/s|fr|imp gal/s|it|imp gal/s"},
      {18, "|en|igal/m|de|igal/m|fr|igal/m|es|igal/m|it|igal/m|nl|igal/m"},
      {30, "|en|igal/h|de|imp gal/h|fr|imp gal/h|it|imp gal/h"},
      {251, "|en| "},
  };
}

}  // namespace ddc::variables
