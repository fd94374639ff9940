#include "relations/collections.h"

namespace ddc::relations {

const std::vector<CollectionEntry>& CollectionCatalogue() {
  static const std::vector<CollectionEntry> entries = {
      {"meas_val_unit"},
      {"var_collection_level_1"},
      {"col_Linearisation"},
      {"DTMData"},
      {"LinearisationMenus"},
      {"LinearisationMethods"},
      {"LinearisationTables"},
      {"LinearisationVariables"},
      {"LinearisationArray_00"},
      {"LinearisationMethods_00"},
      {"LinearisationVariables_00"},
      {"LinMenu_00"},
      {"LinearisationMethods_00_00"},
      {"LinearisationVariables_00_00"},
  };
  return entries;
}

}  // namespace ddc::relations
