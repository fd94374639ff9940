#include "ddc/access_codes.h"
#include "variables/access.h"
#include "variables/catalogue.h"

namespace ddc::variables {

// The measured value, the two display settings around it and the unlock code (positions 58 to 61).
const std::vector<VariableEntry>& MeasuredValueAndAccess() {
  static const std::vector<VariableEntry> entries = {
      {"parMeasuredValue",
       {label("|en|measured value|de|Messwert|fr|Valeur de mesure|es|Messwert|it|Valore di misura|nl|gemeten waarde"),
        classes({1, 9}), read_only(), real(),
        display(Choice{"parNoOfDecimals", {{0, "9.0f"}, {1, "9.1f"}, {2, "9.2f"}, {3, "9.3f"}, {4, "9.4f"}}, "9.3f"})}},
      {"parNoOfDecimals", {}},
      {"parOperationCode",
       {label("|en|unlock parameter|de|Freigabecode|fr|code operation|es|Freigabecode|it|Modo operativo|nl|startcode"),
        operation_code_class(), operation_code_handling(), unsigned_int(2), edit("5.1u"), display("5.1u"), min(0),
        max(access::kOperationCodeMax)}},
      {"parFormatDisplay_ft", {}},
  };
  return entries;
}

}  // namespace ddc::variables
