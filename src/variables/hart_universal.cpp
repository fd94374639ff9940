/*
 * Builds the catalogue of HART identification, status and configuration variables as one static
 * list of name and Definition pairs. Helpers in the anonymous namespace make the repeated parts.
 * code_table turns a standard code table into a one-byte enumerated variable in the host-only
 * class. The StatusClasses helpers tag status bits, and status_byte pads a device-specific status
 * byte out to all eight bits. The list holds the sixteen standard tables first, then thirty
 * universal and common-practice variables, then eleven device values, 57 in all. Several variables
 * take entry texts from a table variable by name through copied_entries, copied_bits or
 * copied_entry.
 */
#include <algorithm>

#include "ddc/hart_codes.h"
#include "ddc/item_names.h"
#include "variables/catalogue.h"
#include "variables/hart_tables.h"
#include "variables/hart_texts.h"

namespace ddc::variables {

namespace {

// A standard table variable: only its table, for the host and for entry texts copied from it.
Definition code_table(std::vector<EnumEntry> entries) { return {enumerated(1, std::move(entries)),
                                                                classes({kHostOnlyClass})}; }

// Status classes of status bits; what they mean is the host's business.
StatusClasses comm_error() { return {{0, 9}}; }
// Like comm_error, warning and unsignalled, this returns a new StatusClasses with only its first
// list filled, here from one braced pair. output() instead leaves that list empty and fills the
// second. What the pair means is left to the host, as noted above. In this list alarm() tags six
// bits of Status Group 1 (0x02 to 0x40), all eight of Status Group 2, and four of Status Group 3
// (0x01 to 0x08). Device_status writes its classes inline rather than using these helpers.
StatusClasses alarm() { return {{0, 10}}; }         // codes A... and E...
// Differs from alarm() only in its pair. It tags twelve bits in this list: 0x40 and 0x80 of Status
// Group 3, all eight of Status Group 4, and 0x01 and 0x02 of Status Group 5. Moving a bit from one
// helper to another changes only the classes the host receives, not its text or mask.
StatusClasses warning() { return {{7, 8}}; }        // codes W...
// Holds a single value in its first list. It ends up on eighteen bits here. Seventeen are fillers
// that status_byte adds: one in group 1 (0x01), two in group 3 (0x10, 0x20), six in group 5 and
// eight in group 6. The eighteenth is A171 at 0x80 of group 1, which has a full text but gets the
// same classes as a filler.
StatusClasses unsignalled() { return {{15}}; }      // bits without text, and A171
// A transmitter status byte: the listed bits, and every other bit without text.
std::vector<Bit> status_byte(std::vector<Bit> listed) {
  // Filled in ascending mask order. The result therefore has exactly eight Bits, 0x01 first and
  // 0x80 last, whatever order the caller lists them in and however many it lists.
  std::vector<Bit> byte;
  // Mask takes the values 0x01, 0x02, 0x04 up to 0x80, eight passes in all. The shift after 0x80
  // gives 0x100, which fails the test and ends the loop. A listed Bit whose value is not one of
  // these eight single bits, such as 0x03 or 0x100, never matches any pass and is left out of the
  // byte.
  for (std::int64_t mask = 0x01; mask <= 0x80; mask <<= 1) {
    // find_if stops at the first match. If two listed Bits share a value, only the earlier one is
    // kept. The lambda reads mask by reference, so it compares against the current pass's mask.
    auto it = std::find_if(listed.begin(), listed.end(), [&](const Bit& bit) { return bit.value == mask; });
    // Worked case, Status Group 5 with listed {0x01, 0x02}. Passes 0x01 and 0x02 copy the listed
    // Bits with their texts and warning classes. Passes 0x04 to 0x80 push Bit{mask, "",
    // unsignalled()}, giving two texts and six blanks. An empty list, as in Status Group 6, yields
    // eight blank Bits.
    byte.push_back(it != listed.end() ? *it : Bit{mask, "", unsignalled()});
  }
  // Returned by value. Since listed was also taken by value, each status variable gets its own
  // vector and no Bit is shared between groups.
  return byte;
}
// The analog-output side of a device status bit: output kind, then its two flags.
StatusClasses output(std::int32_t kind, bool flag0, bool flag1) { return {{}, {{kind, flag0, flag1}}}; }

}  // namespace

// HART identification, status and configuration items with their code tables (positions 1 to 57).
const std::vector<VariableEntry>& HartUniversalVariables() {
  // Function-local static. It is built once, on the first call, and C++ runs that initialisation
  // only once even if several threads make the first call together. Every helper and table
  // function below runs then, including UnitCodes() and copied_entries. The standard tables come
  // first, ahead of the five entries that copy texts from them by name: physical_signaling_code,
  // device_flags, write_protect, private_label_distributor and output_transfer_function.
  static const std::vector<VariableEntry> entries = {
      // The standard tables.
      {names::unique_device_type_code, code_table(UniqueDeviceTypeCodes())},
      {names::rosemount_model_code, code_table(RosemountModelCodes())},
      {names::rosemount_analytical_model_code, code_table(RosemountAnalyticalModelCodes())},
      {names::kayray_model_code, code_table(KayrayModelCodes())},
      {names::micro_motion_model_code, code_table(MicroMotionModelCodes())},
      {names::units_code, code_table(UnitCodes())},
      {names::transfer_function_code, code_table(TransferFunctionCodes())},
      {names::material_code, code_table(MaterialCodes())},
      {names::alarm_selection_code, code_table(AlarmSelectionCodes())},
      {names::write_protect_code, code_table(WriteProtectCodes())},
      {names::company_identification_code, code_table(CompanyIdentificationCodes())},
      {names::burst_mode_control_code, code_table(BurstModeControlCodes())},
      {names::physical_signaling_codes, code_table(PhysicalSignalingCodes())},
      {names::flag_assignment, code_table(FlagAssignments())},
      {names::operating_mode_code, code_table(OperatingModeCodes())},
      {names::analog_output_numbers_code, code_table(AnalogOutputNumbers())},

      // The universal and common-practice variables.
      {names::response_code,
       {help("Response Code- Outcome of the last command as reported by the Field Device, or the communication "
             "errors it found in the request"),
        classes({kStatusClass, kHostOnlyClass}), enumerated(1, {{0, "Success"}})}},
      {names::comm_status,
       {help("Communication Status- Communication errors the Field Device detected in the request it received"),
        classes({kHartClass, kDiagnosticClass, kStatusClass}),
        bit_enumerated(1, {{0x02, "Buffer overflow", comm_error()},
                           {0x08, "Longitudinal parity error", comm_error()},
                           {0x10, "Framing error", comm_error()},
                           {0x20, "Overrun error", comm_error()},
                           {0x40, "Vertical parity error", comm_error()}})}},
      {names::device_status,
       {label("Device status|de|Gerätestatus"),
        help("Field Device Status- Summary of the operational state of the Field Device, returned with every reply"),
        read_only(), classes({kHartClass, kDiagnosticClass, kStatusClass}),
        bit_enumerated(1, {
            {0x01, "Process applied to the primary variable is outside the operating limits of the field device",
             output(0, false, true)},
            {0x02, "Process applied to the non-primary variable is outside the operating limits of the field device",
             output(0, false, true)},
            {0x04, "Analog output 1 and its digital representation are outside the operating range limits, and not "
                   "responding to input",
             output(2, false, true)},
            {hart::kStatusLoopCurrentFixed,
             "Analog output 1 and its digital representation are in fixed mode, and not responsive to input changes",
             output(2, true, false)},
            {0x10, "Field device has more status available", StatusClasses{{13}}},
            {hart::kStatusColdStart,
             "A reset or self test of the field device has occurred, or power has been removed and reapplied",
             StatusClasses{{5}}},
            {hart::kStatusConfigurationChanged,
             "A modification has been made to the configuration of the field device", StatusClasses{{5, 15}}},
            {0x80, "Field device has malfunctioned due to a hardware error or failure", StatusClasses{{13}}},
        })}},
      {names::manufacturer_id,
       {help("Manufacturer Identification Code- Code of the manufacturer of the Field Device, as registered with the "
             "HART Communication Foundation"),
        label("Manufacturer|fr|Fabricant|de|Hersteller|kt|me-ka-"), read_only(), classes({kHartClass}),
        enumerated(1, {{0xB5, "Brenholt & Marr|kt|.b.Brenholt & Marr.e."}})}},
      {names::device_type,
       {help("Model- Model of the Field Device, as the manufacturer's device type code identifies it"), label("Model"),
        read_only(), classes({kHartClass}), enumerated(1, {{16, "KRX53x"}})}},
      {names::request_preambles,
       {help("Number of Request Preambles- Number of preambles the Field Device requires at the start of a request "
             "from the Host"),
        label("Num req preams"), read_only(), classes({kHartClass}), unsigned_int(1), min(2), max(20)}},
      {names::universal_revision,
       {help("Universal Revision- Revision of the universal command set the Field Device implements"),
        label("Universal rev"), read_only(), classes({kHartClass}), unsigned_int(1), max(253)}},
      {names::transmitter_revision,
       {help("Field Device Revision- Revision of the device-specific command set the Field Device implements"),
        label("Fld dev rev"), read_only(), classes({kHartClass}), unsigned_int(1), min(1), max(1)}},
      {names::software_revision,
       {help("Software Revision- Revision of the software embedded in the Field Device"), label("Software rev"),
        read_only(), classes({kDeviceDataClass}), unsigned_int(1), max(253)}},
      {names::hardware_revision,
       {help("Hardware Revision- Revision of the electronics hardware of the Field Device"), label("Hardware rev"),
        read_only(), classes({kDeviceDataClass}), unsigned_int(1)}},
      {names::physical_signaling_code,
       {help("Physical Signaling Code- Physical layer signaling the Field Device communicates with"),
        label("Physicl signl code"), read_only(), classes({kDeviceDataClass}),
        enumerated(1, copied_entries(names::physical_signaling_codes, {0, 1, 2}))}},
      {names::device_flags,
       {help("Field Device Flags- Special properties of the Field Device"), label("Dev flags"), read_only(),
        classes({kHartClass}), bit_enumerated(1, copied_bits(names::flag_assignment, {0x01, 0x02, 0x04}))}},
      {names::device_id,
       {help("Device Identification Number- Number that, with the manufacturer and model, identifies the Field "
             "Device uniquely"),
        label(std::string(kDeviceIdText)), read_only(), classes({kHartClass}), unsigned_int(3)}},
      {names::polling_address,
       {help("Polling Address- Address used by the Host to identify a Field Device"), label("Poll addr"),
        write_only(), classes({kHartClass}), unsigned_int(1), max(15)}},
      {names::tag,
       {help("Tag- Text associated with the Field Device installation, which the operator can use in any way. This "
             "variable is also used as a type of data link layer address handle."),
        label("Tag"), classes({kDeviceDataClass}), text(8)}},
      {names::message,
       {help("Message- Text associated with the Field Device, which the operator can use in any way"),
        label("Message"), classes({kDeviceDataClass}), text(32)}},
      {names::descriptor,
       {help("Descriptor- Text associated with the Field Device, which the operator can use in any way"),
        label("Descriptor"), classes({kDeviceDataClass}), text(16)}},
      {names::date,
       {help("Date- Calendar date stored in the Field Device, which the operator can use in any way"), label("Date"),
        classes({kDeviceDataClass}), date()}},
      {names::write_protect,
       {help("Write Protect- Whether the Field Device refuses changes to its configuration"), label("Write protect"),
        read_only(), classes({kDeviceDataClass}),
        enumerated(1, copied_entries(names::write_protect_code, {0, 1, {250, 253}}))}},
      {names::private_label_distributor,
       {help("Private Label Distributor- Company that distributes the Field Device under its own label"),
        label("Distributor"), read_only(), classes({kDeviceDataClass}),
        enumerated(1, copied_entries(names::company_identification_code, {{1, 74}, 100, {250, 253}}))}},
      {names::final_assembly_number,
       {help("Final Assembly Number- Number identifying the materials and electronics that make up the Field "
             "Device"),
        label("Final asmbly num"), classes({kDeviceDataClass}), unsigned_int(3), display("6u"), edit("6u")}},
      {names::xmtr_specific_status_0,
       {help("Status Group 1- First byte of the device-specific status of the Field Device"),
        label("Status group 1"), read_only(), classes({kDeviceDataClass, kDiagnosticClass, kStatusClass}),
        bit_enumerated(1, status_byte({
            {0x02, "|en|A111    electronics defect"
                   "|de|A111    Elektronik defekt"
                   "|fr|A111    defaut electronique"
                   "|it|A111    Guasto elettron.", alarm()},
            {0x04, "|en|A113    electronics defect"
                   "|de|A113    Elektronik defekt"
                   "|fr|A113    defaut electronique"
                   "|it|A113    Guasto elettron.", alarm()},
            {0x08, "|en|A114    electronics defect"
                   "|de|A114    Elektronik defekt"
                   "|fr|A114    defaut electronique"
                   "|it|A114    Guasto elettron.", alarm()},
            {0x10, "|en|A164    electronics defect"
                   "|de|A164    Elektronik defekt"
                   "|fr|A164    defaut electronique"
                   "|it|A164    Guasto elettron.", alarm()},
            {0x20, "|en|A102    checksum error - general reset & new calibr.required"
                   "|de|A102    Prüfsummenfehler Totalreset & Neu- abgl. erfordert"
                   "|fr|A102    erreur somme test reset general nouvel etalonn."
                   "|it|A102    errore check sum ripristino totale nuova calibraz.", alarm()},
            {0x40, "|en|A121    electronics defect"
                   "|de|A121    Elektronik defekt"
                   "|fr|A121    defaut electronique"
                   "|it|A121    Guasto elettron.", alarm()},
            {0x80, "|en|A171    electronics defect"
                   "|de|A171    Elektronik defekt"
                   "|fr|A171    defaut electronique"
                   "|it|A171    Guasto elettron.", unsignalled()},
        }))}},
      {names::xmtr_specific_status_1,
       {help("Status Group 2- Second byte of the device-specific status of the Field Device"),
        label("Status group 2"), read_only(), classes({kDeviceDataClass, kDiagnosticClass, kStatusClass}),
        bit_enumerated(1, status_byte({
            {0x01, "|en|A110    checksum error - general reset & new calibr.required"
                   "|de|A110    Prüfsummenfehler Totalreset & Neu- abgl. erfordert"
                   "|fr|A110    erreur somme test reset general nouvel etalonn."
                   "|it|A110    errore di check sum riprist. totale nuova calibr.", alarm()},
            {0x02, "|en|A160    checksum error - general reset & new calibr.required"
                   "|de|A160    Prüfsummenfehler Totalreset & Neu- abgl. erfordert"
                   "|fr|A160    erreur somme test reset general nouvel etalonn."
                   "|it|A160    errore check sum ripristino totale nuova calibraz.", alarm()},
            {0x04, "|en|A155    electronics defect"
                   "|de|A155    Elektronik defekt"
                   "|fr|A155    defaut electronique"
                   "|it|A155    Guasto elettron.", alarm()},
            {0x08, "|en|A231    sensor 1 defect - check connection"
                   "|de|A231    Sensor 1 defekt Prüfe Verbindung"
                   "|fr|A231    defaut sonde 1 verifier connexion"
                   "|it|A231    Sens.1 guasto controll. conness.", alarm()},
            {0x10, "|en|A115    electronics defect"
                   "|de|A115    Elektronik defekt"
                   "|fr|A115    defaut electronique"
                   "|it|A115    Guasto elettron.", alarm()},
            {0x20, "|en|A272    electronics defect - amplifier"
                   "|de|A272    Elektronik defekt Verstärker"
                   "|fr|A272    defaut electron. amplificateur"
                   "|it|A272    guasto elettron. amplificatore", alarm()},
            {0x40, "|en|A106    downloading - please wait"
                   "|de|A106    Download läuft - bitte warten"
                   "|fr|A106    download en cours-attendre"
                   "|it|A106    download in corso-attendere", alarm()},
            {0x80, "|en|A116    download error - repeat download"
                   "|de|A116    Downloadfehler Download wiederholen"
                   "|fr|A116    erreur download repeter download"
                   "|it|A116    Errore download ripetere download", alarm()},
        }))}},
      {names::xmtr_specific_status_2,
       {help("Status Group 3- Third byte of the device-specific status of the Field Device"),
        label("Status group 3"), read_only(), classes({kDeviceDataClass, kDiagnosticClass, kStatusClass}),
        bit_enumerated(1, status_byte({
            {0x01, "|en|E641    no usable echo channel 1 - check calibr."
                   "|de|E641    kein auswertbares Echo K1 Abgleich prüfen"
                   "|fr|E641    pas d'echo evaluable en voie 1 verifier calib."
                   "|it|E641    mancanza eco per elabor. C1 controll. cali.", alarm()},
            {0x02, "|en|A671    linearisation ch1 not complete, not usable"
                   "|de|A671    Linearisation Ch1 nicht vollständig, unbrauchbar"
                   "|fr|A671    linearistion voie incomplete, inutilisable"
                   "|it|A671    linearizzaz. C1 non completa, non utilizzabile", alarm()},
            {0x04, "|en|E651    level in safety distance - risk of overspill"
                   "|de|E651    Sicherheitsabst. erreicht Überfüllgefahr"
                   "|fr|E651    distance de securite atteinte danger debord."
                   "|it|E651    Raggiunta distanza di sicurezza Pericolo tracim", alarm()},
            {0x08, "|en|A270    custody switch undef - check position"
                   "|de|A270    Schalter undefiniert überprüfe Position"
                   "|fr|A270    commutateur indefini verifier position"
                   "|it|A270    Interr. non def. contr. posizione", alarm()},
            {0x40, "|en|W271    reduced accuracy - check installation"
                   "|de|W271    reduz. Genauigkeit Installation prüfen"
                   "|fr|W271    precision reduit verifier installat."
                   "|it|W271    precis. ridotto controll. Installaz.", warning()},
            {0x80, "|en|W273    reduced accuracy"
                   "|de|W273    reduz. Genauigkeit"
                   "|fr|W273    precision reduit"
                   "|it|W273    precis. ridotto", warning()},
        }))}},
      {names::xmtr_specific_status_3,
       {help("Status Group 4- Fourth byte of the device-specific status of the Field Device"),
        label("Status group 4"), read_only(), classes({kDeviceDataClass, kDiagnosticClass, kStatusClass}),
        bit_enumerated(1, status_byte({
            {0x01, "|en|W274    reduced accuracy - check pipe diameter"
                   "|de|W274    reduz. Genauigkeit Prüfe Rohr- durchmesser"
                   "|fr|W274    precision reduit ver. diametre du tube"
                   "|it|W274    precis. ridotto controll. diametro del tubo guida", warning()},
            {0x02, "|en|W275    electronics defect - factory settings"
                   "|de|W275    Elektronik defekt Werksabgleich"
                   "|fr|W275    defaut electron. calibration usine"
                   "|it|W275    defaut electron. calibrazione di fabbrica", warning()},
            {0x04, "|en|W681    current ch1 out of range"
                   "|de|W681    Strom Ch1 ausserhalb des Messbereichs"
                   "|fr|W681    courant voie hors gamme"
                   "|it|W681    usc. corr. C1 fuori range", warning()},
            {0x08, "|en|W512    recording of mapping - please wait"
                   "|de|W512    Aufnahme Ausblendung - warten"
                   "|fr|W512    suppressionen cours attendre"
                   "|it|W512    registr. mappatura in corso-attendere", warning()},
            {0x10, "|en|W511    no factory calibration ch1"
                   "|de|W511    kein Werksabgl. vorhanden K1"
                   "|fr|W511    pas de reglage usine disponible voie 1"
                   "|it|W511    assenza calibr. di fabbrica C1", warning()},
            {0x20, "|en|W611    less than 2 linearisation points for channel 1"
                   "|de|W611    Linearisierungspkt. Anzahl <2 (K1)"
                   "|fr|W611    linearisation voie 1 moins de 2 points"
                   "|it|W611    N° punti linearizz. minori di 2 (C1)", warning()},
            {0x40, "|en|W601    linearisation ch1 - curve not monotone"
                   "|de|W601    Linearisierung K1 Kurve nicht monoton"
                   "|fr|W601    linearisation voie 1 courbe non monotone"
                   "|it|W601    Linearizzazione C1 curva non monotona", warning()},
            {0x80, "|en|W621    simulation ch. 1 - on"
                   "|de|W621    Simulation K1 eingeschaltet"
                   "|fr|W621    simulation voie 1 active"
                   "|it|W621    Simulazione C1 attiva", warning()},
        }))}},
      {names::xmtr_specific_status_4,
       {help("Status Group 5- Fifth byte of the device-specific status of the Field Device"),
        label("Status group 5"), read_only(), classes({kDeviceDataClass, kDiagnosticClass, kStatusClass}),
        bit_enumerated(1, status_byte({
            {0x01, "|en|W103    initialising - please wait"
                   "|de|W103    Initialisierung - bitte warten"
                   "|fr|W103    initialisation en cours-attendre"
                   "|it|W103    inizializzazione in corso-attendere", warning()},
            {0x02, "|en|W153    initialising - please wait"
                   "|de|W153    Initialisierung - bitte warten"
                   "|fr|W153    initialisation en cours-attendre"
                   "|it|W153    inizializzazione in corso-attendere", warning()},
        }))}},
      {names::xmtr_specific_status_5,
       {help("Status Group 6- Sixth byte of the device-specific status of the Field Device"),
        label("Status group 6"), read_only(), classes({kDeviceDataClass, kDiagnosticClass, kStatusClass}),
        bit_enumerated(1, status_byte({}))}},
      {names::response_preambles,
       {help("Number of Response Preambles- Number of preambles the Field Device sends at the start of each reply "
             "to the Host"),
        label("Num resp preams"), classes({kHartClass}), unsigned_int(1), write_only()}},
      {names::burst_command_number,
       {help("Burst Option- Command whose reply the Field Device sends repeatedly in burst mode"),
        label("Burst option"), classes({kHartClass}),
        enumerated(1, {{1, "PV"}, {2, "% range/current"}, {3, "Process vars/crnt"}}), write_only()}},
      {names::burst_mode_select,
       {help("Burst Mode- Whether the Field Device sends burst messages on its own, without requests"),
        label("Burst mode"), classes({kHartClass}), write_only(), enumerated(1, {{1, "On"}, {0, "Off"}})}},

      // Device values under common-practice names.
      {names::percent_range,
       {label("PERCENT RANGE"), classes({kReadOnlyClass}), read_only(), unit("%"), real(), display("6.1f")}},
      {names::output_transfer_function,
       {label(std::string(kTransferFunctionText)), classes({kReadOnlyClass}), read_only(),
        enumerated(1, {copied_entry(names::transfer_function_code, 0),
                       {245, "|en|horizonzal zyl.|de|zylindrisch liegend        "},
                       {241, "|en|manual|de|manuell"},
                       {242, "|en|semi automatic|de|halbautomatisch"},
                       {4, "|en|activate table|de|Tabelle aktivieren"},
                       {243, "|en|clear table|de|Tabelle löschen"}})}},
      {names::sensor_minimum_span,
       {label("MIN. SPAN"), classes({kReadOnlyClass}), read_only(), real(), display("6.1f")}},
      {names::sensor_lower_limit,
       {label("LOW SENSOR LIMIT"), classes({kReadOnlyClass}), read_only(), real(), display(".4f")}},
      {names::sensor_upper_limit,
       {label("HIGH SENSOR LIMIT"), classes({kReadOnlyClass}), read_only(), real(), display(".4f")}},
      {names::sensor_serial_number,
       {label("SERIAL-NO. SENS."), classes({kReadOnlyClass}), read_only(), unsigned_int(3), display("7u")}},
      {names::value_4mA, {label("VALUE AT 4MA"), classes({kReadOnlyClass}), read_only(), real(), display(".4f")}},
      {names::value_20mA, {label("VALUE AT 20MA"), classes({kReadOnlyClass}), read_only(), real(), display(".4f")}},
      {names::format,
       {label("FORMAT"), classes({kFormatClass}), read_only(), unsigned_int(1), display("01u"), min(0), max(4)}},
      {names::nul_unit, {label("NUL_UNIT"), classes({kReadOnlyClass}), read_only(), enumerated(1, {{251, "none"}})}},
      {names::dummy_float, {label("DUMMY_FLOAT"), classes({kReadOnlyClass}), read_only(), real()}},
  };
  // Returns a reference to the same const vector on every call. It stays valid until the program
  // ends, and callers cannot change it. The list holds 16 tables, 30 universal and common-practice
  // variables and 11 device values, which makes the 57 positions the function comment names.
  // Adding or removing an entry changes that count.
  return entries;
}

}  // namespace ddc::variables
