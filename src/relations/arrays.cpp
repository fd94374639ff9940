#include "relations/arrays.h"

namespace ddc::relations {

const std::vector<ArrayEntry>& ArrayCatalogue() {
  static const std::vector<ArrayEntry> entries = {
      {"hart_var"},
      {"variable_array_val"},
      {"variable_array_unit"},
      {"format_table"},
      {"dynamic_variables"},
      {"XValue_00_00"},
      {"XValue_00_00_com"},
      {"YValue_00_00"},
      {"YValue_00_00_com"},
  };
  return entries;
}

}  // namespace ddc::relations
