/*
 * Builds, on first call, the table entries for the measured value and the three parameters tied to
 * it. The measured value's display format follows the current parNoOfDecimals: 2 picks "9.2f", and
 * a value outside 0 to 4 falls back to "9.3f". parNoOfDecimals is valid only while
 * parFormatDisplay_ft is 0, the decimal format. The unlock code is limited to the range 0 to
 * access::kOperationCodeMax.
 */
#include "ddc/access_codes.h"
#include "ddc/item_names.h"
#include "variables/access.h"
#include "variables/catalogue.h"
#include "variables/device_parameters.h"

namespace ddc::variables {

// The measured value, the two display settings around it and the unlock code (positions 58 to 61).
const std::vector<VariableEntry>& MeasuredValueAndAccess() {
  // Static local, so the vector is built once and the reference returned below stays valid for the
  // rest of the program. The Choice and the valid_if name other entries, whose current values are
  // read when a variable is built, not here.
  static const std::vector<VariableEntry> entries = {
      {names::parMeasuredValue,
       {label("|en|measured value|de|Messwert|fr|Valeur de mesure|es|Messwert|it|Valore di misura|nl|gemeten waarde"),
        classes({kReadOnlyClass, kDiagnosticClass}), read_only(), real(),
        display(Choice{names::parNoOfDecimals, {{0, "9.0f"}, {1, "9.1f"}, {2, "9.2f"}, {3, "9.3f"}, {4, "9.4f"}},
                       "9.3f"})}},
      {names::parNoOfDecimals,
       {valid_if(eq(names::parFormatDisplay_ft, {0})),
        label("|en|no.of decimals|de|Nachkommast.|fr|decimales|es|Nachkommast.|it|decimali|nl|aantal decim."),
        unlock_class(), unlock_handling(),
        enumerated(1, {{0, "|en|x"}, {1, "|en|x.x"}, {2, "|en|x.xx"}, {3, "|en|x.xxx"}, {4, "|en|x.xxxx"}})}},
      {names::parOperationCode,
       {label("|en|unlock parameter|de|Freigabecode|fr|code operation|es|Freigabecode|it|Modo operativo|nl|startcode"),
        operation_code_class(), operation_code_handling(), unsigned_int(2), formats("5.1u"), min(0),
        max(access::kOperationCodeMax)}},
      {names::parFormatDisplay_ft,
       {label("|en|format display|de|Anzeigeformat|fr|format affichage|es|Anzeigeformat|it|formato display"
              "|nl|aanwijsformaat"),
        unlock_class(), unlock_handling(),
        enumerated(1, {{0, "|en|decimal|de|dezimal|fr|decimal|es|decimal|it|decimale|nl|decimaal"},
                       {1, "|en|1/16''"}})}},
  };
  // The same vector is returned on every call.
  return entries;
}

}  // namespace ddc::variables
