#pragma once
// The error variables, shared with the diagnostic copy of the present error.

#include <string>

#include "variables/definition.h"

namespace ddc::variables {

// A read-only error of the transmitter over its error table, followed by the given steps.
Definition error_variable(std::string label, std::vector<Step> then = {});

// The present error's label, also carried by its diagnostic copy.
inline constexpr const char* kPresentErrorLabel =
    "|en|present error|de|aktueller Fehler|fr|defaut actuel|es|aktueller Fehler|it|errore attuale|nl|actuele fout";

}  // namespace ddc::variables
