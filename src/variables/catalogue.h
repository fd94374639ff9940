#pragma once
// The 321 variables in registration order: one list, the only place a variable name is written.
// It is made of the blocks below, each defined with the group it belongs to, concatenated in
// this order.

#include <vector>

#include "variables/definition.h"

namespace ddc::variables {

const std::vector<VariableEntry>& HartUniversalVariables();            // 1 to 57
const std::vector<VariableEntry>& MeasuredValueAndAccess();            // 58 to 61
const std::vector<VariableEntry>& BasicSetupAndSafety();               // 62 to 80
const std::vector<VariableEntry>& LinearisationDipTableMapping();      // 81 to 101
const std::vector<VariableEntry>& OutputDisplayCommunication();        // 102 to 117
const std::vector<VariableEntry>& ServiceParameters();                 // 118 to 204
const std::vector<VariableEntry>& ErrorVariables();                    // 205 to 206
const std::vector<VariableEntry>& OperatingValuesAndIdentification();  // 207 to 217
const std::vector<VariableEntry>& IndexAndHostVariables();             // 218 to 231
const std::vector<VariableEntry>& LinEditorVariables();                // 232 to 295
const std::vector<VariableEntry>& TableTransferVariables();            // 296 to 321

const std::vector<VariableEntry>& VariableCatalogue();

}  // namespace ddc::variables
