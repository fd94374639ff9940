#include "variables/access.h"
#include "variables/catalogue.h"

namespace ddc::variables {

// The present and the previous error (positions 205 and 206).
const std::vector<VariableEntry>& ErrorVariables() {
  static const std::vector<VariableEntry> entries = {
      {"parActualError", {}},
      {"parLastError", {}},
  };
  return entries;
}

}  // namespace ddc::variables
