#pragma once
// The 321 variables in registration order: one list, the only place a variable name is written.
// It is made of the blocks below, each in its own file, concatenated in this order.

#include <vector>

#include "variables/definition.h"

namespace ddc::variables {

const std::vector<VariableEntry>& HartUniversalVariables();  // 1 to 57
const std::vector<VariableEntry>& DeviceParameters();        // 58 to 217
const std::vector<VariableEntry>& IndexAndHostVariables();   // 218 to 231
const std::vector<VariableEntry>& LinEditorVariables();      // 232 to 295
const std::vector<VariableEntry>& TableTransferVariables();  // 296 to 321

const std::vector<VariableEntry>& VariableCatalogue();

}  // namespace ddc::variables
