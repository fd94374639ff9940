/*
 * Concatenates the eleven blocks once, on the first call, into one static vector. A variable's
 * position is its index plus one, so the block order here fixes the registration order.
 */
#include "variables/catalogue.h"

namespace ddc::variables {

const std::vector<VariableEntry>& VariableCatalogue() {
  static const std::vector<VariableEntry> all = [] {
    std::vector<VariableEntry> out;
    for (const auto* block :
         {&HartUniversalVariables(), &MeasuredValueAndAccess(), &BasicSetupAndSafety(), &LinearisationDipTableMapping(),
          &OutputDisplayCommunication(), &ServiceParameters(), &ErrorVariables(), &OperatingValuesAndIdentification(),
          &IndexAndHostVariables(), &LinEditorVariables(), &TableTransferVariables()})
      out.insert(out.end(), block->begin(), block->end());
    return out;
  }();
  return all;
}

}  // namespace ddc::variables
