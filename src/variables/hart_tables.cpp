/*
 * Tables of numeric codes with their texts, each returned as a new vector of EnumEntry on every
 * call, for use as the entries of enumerated variables. Most tables pass through WithReserved,
 * which appends codes 250 to 253 after the listed ones. The model-code tables are built by
 * ModelCodes from values and ranges, and a few tables are returned exactly as listed. Entries are
 * stored by value once they reach a variable's type, so the order inside a table only groups
 * related codes and does not have to be sorted.
 */
#include "variables/hart_tables.h"

#include <string>

namespace ddc::variables {

namespace {

// The reserved codes that close every table having them.
std::vector<EnumEntry> WithReserved(std::vector<EnumEntry> entries) {
  // Appended after the caller's codes. None of the tables passed here in this file list 250 to 253
  // themselves, so the values stay distinct. An enumerated type built from such a table therefore
  // has 253 as its highest value, since no listed code here exceeds it.
  entries.insert(entries.end(), {{250, "Not used"}, {251, "None"}, {252, "Unknown"}, {253, "Spcl"}});
  // The parameter is taken by value, so the caller's list is extended as a copy and returned.
  return entries;
}

// Model codes carry a neutral text naming the code.
std::vector<EnumEntry> ModelCodes(std::initializer_list<ValueRange> values) {
  // Each value that each_value yields becomes one entry whose text is "Model " and the number,
  // e.g. 8 gives "Model 8". No help text and no reserved codes are added.
  std::vector<EnumEntry> out;
  for (auto v : each_value(values)) out.push_back({v, "Model " + std::to_string(v)});
  return out;
}

}  // namespace

// Not passed through WithReserved: it lists 253 itself, adds 254, and has no 250 to 252. Its
// highest value is therefore 254.
std::vector<EnumEntry> UniqueDeviceTypeCodes() {
  return {
      {0, "ASCII Term|fr|Term ASCII|kt|.b.ASCII Term.e."},
      {253, "Spcl"},
      {254, "Expansion|fr|Expansion|de|Expansion|kt|kakutyou"},
  };
}

// Built from two ranges, while the other model-code tables list single values.
std::vector<EnumEntry> RosemountModelCodes() { return ModelCodes({{1, 6}, {11, 39}}); }
// Eight single values, each becoming "Model N".
std::vector<EnumEntry> RosemountAnalyticalModelCodes() { return ModelCodes({6, 7, 10, 11, 20, 21, 80, 81}); }
// Three single values, so three entries.
std::vector<EnumEntry> KayrayModelCodes() { return ModelCodes({8, 9, 15}); }
// Four single values, so four entries.
std::vector<EnumEntry> MicroMotionModelCodes() { return ModelCodes({7, 20, 21, 30}); }

// Grouped by quantity: the unit's symbol, with its name as help.
std::vector<EnumEntry> UnitCodes() {
  // Because codes follow quantity rather than value, values jump. Pressure, for example, runs 1 to
  // 14, then 237 to 239. The symbol is the description and the name is the help, so a display of
  // the description shows the short form.
  return WithReserved({
      {32, "degC", "Degrees Celsius"},
      {33, "degF", "Degrees Fahrenheit"},
      {34, "degR", "Degrees Rankine"},
      {35, "K", "Kelvin"},
      {1, "inH2O@68F", "Inches of water at 68 degF"},
      {2, "inHg@0C", "Inches of mercury at 0 degC"},
      {3, "ftH2O@68F", "Feet of water at 68 degF"},
      {4, "mmH2O@68F", "Millimeters of water at 68 degF"},
      {5, "mmHg@0C", "Millimeters of mercury at 0 degC"},
      {6, "psi", "Pounds per square inch"},
      {7, "bar", "Bars"},
      {8, "mbar", "Millibars"},
      {9, "g/cm2", "Grams per square centimeter"},
      {10, "kg/cm2", "Kilograms per square centimeter"},
      {11, "Pa", "Pascals"},
      {12, "kPa", "Kilopascals"},
      {13, "torr", "Torr"},
      {14, "atm", "Atmospheres"},
      {237, "MPa", "Megapascals"},
      {238, "inH2O@4C", "Inches of water at 4 degC"},
      {239, "mmH2O@4C", "Millimeters of water at 4 degC"},
      {15, "ft3/min", "Cubic feet per minute"},
      {16, "gal/min", "US gallons per minute"},
      {17, "L/min", "Liters per minute"},
      {18, "impgal/min", "Imperial gallons per minute"},
      {19, "m3/h", "Cubic meters per hour"},
      {22, "gal/s", "US gallons per second"},
      {23, "Mgal/d", "Million US gallons per day"},
      {24, "L/s", "Liters per second"},
      {25, "ML/d", "Million liters per day"},
      {26, "ft3/s", "Cubic feet per second"},
      {27, "ft3/d", "Cubic feet per day"},
      {28, "m3/s", "Cubic meters per second"},
      {29, "m3/d", "Cubic meters per day"},
      {30, "impgal/h", "Imperial gallons per hour"},
      {31, "impgal/d", "Imperial gallons per day"},
      {121, "Nm3/h", "Normal cubic meters per hour"},
      {122, "NL/h", "Normal liters per hour"},
      {123, "SCFM", "Standard cubic feet per minute"},
      {130, "ft3/h", "Cubic feet per hour"},
      {131, "m3/min", "Cubic meters per minute"},
      {132, "bbl/s", "Barrels per second"},
      {133, "bbl/min", "Barrels per minute"},
      {134, "bbl/h", "Barrels per hour"},
      {135, "bbl/d", "Barrels per day"},
      {136, "gal/h", "US gallons per hour"},
      {137, "impgal/s", "Imperial gallons per second"},
      {138, "L/h", "Liters per hour"},
      {235, "gal/d", "US gallons per day"},
      {20, "ft/s", "Feet per second"},
      {21, "m/s", "Meters per second"},
      {114, "in/s", "Inches per second"},
      {115, "in/min", "Inches per minute"},
      {116, "ft/min", "Feet per minute"},
      {120, "m/h", "Meters per hour"},
      {40, "gal", "US gallons"},
      {41, "L", "Liters"},
      {42, "impgal", "Imperial gallons"},
      {43, "m3", "Cubic meters"},
      {46, "bbl", "Barrels (42 US gallons)"},
      {110, "bu", "Bushels"},
      {111, "yd3", "Cubic yards"},
      {112, "ft3", "Cubic feet"},
      {113, "in3", "Cubic inches"},
      {124, "bbl liq", "Liquid barrels (31.5 US gallons)"},
      {166, "Nm3", "Normal cubic meters"},
      {167, "NL", "Normal liters"},
      {168, "SCF", "Standard cubic feet"},
      {236, "hL", "Hectoliters"},
      {44, "ft", "Feet"},
      {45, "m", "Meters"},
      {47, "in", "Inches"},
      {48, "cm", "Centimeters"},
      {49, "mm", "Millimeters"},
      {50, "min", "Minutes"},
      {51, "s", "Seconds"},
      {52, "h", "Hours"},
      {53, "d", "Days"},
      {60, "g", "Grams"},
      {61, "kg", "Kilograms"},
      {62, "t", "Metric tons"},
      {63, "lb", "Pounds"},
      {64, "STon", "Short tons"},
      {65, "LTon", "Long tons"},
      {125, "oz", "Ounces"},
      {70, "g/s", "Grams per second"},
      {71, "g/min", "Grams per minute"},
      {72, "g/h", "Grams per hour"},
      {73, "kg/s", "Kilograms per second"},
      {74, "kg/min", "Kilograms per minute"},
      {75, "kg/h", "Kilograms per hour"},
      {76, "kg/d", "Kilograms per day"},
      {77, "t/min", "Metric tons per minute"},
      {78, "t/h", "Metric tons per hour"},
      {79, "t/d", "Metric tons per day"},
      {80, "lb/s", "Pounds per second"},
      {81, "lb/min", "Pounds per minute"},
      {82, "lb/h", "Pounds per hour"},
      {83, "lb/d", "Pounds per day"},
      {84, "STon/min", "Short tons per minute"},
      {85, "STon/h", "Short tons per hour"},
      {86, "STon/d", "Short tons per day"},
      {87, "LTon/h", "Long tons per hour"},
      {88, "LTon/d", "Long tons per day"},
      {90, "SGU", "Specific gravity units"},
      {91, "g/cm3", "Grams per cubic centimeter"},
      {92, "kg/m3", "Kilograms per cubic meter"},
      {93, "lb/gal", "Pounds per US gallon"},
      {94, "lb/ft3", "Pounds per cubic foot"},
      {95, "g/mL", "Grams per milliliter"},
      {96, "kg/L", "Kilograms per liter"},
      {97, "g/L", "Grams per liter"},
      {98, "lb/in3", "Pounds per cubic inch"},
      {99, "STon/yd3", "Short tons per cubic yard"},
      {100, "degTwad", "Degrees Twaddell"},
      {102, "degBaum hv", "Degrees Baume heavy"},
      {103, "degBaum lt", "Degrees Baume light"},
      {104, "degAPI", "Degrees API"},
      {54, "cSt", "Centistokes"},
      {55, "cP", "Centipoise"},
      {36, "mV", "Millivolts"},
      {58, "V", "Volts"},
      {39, "mA", "Milliamperes"},
      {37, "Ohm", "Ohms"},
      {163, "kOhm", "Kilohms"},
      {69, "N m", "Newton meters"},
      {89, "Dth", "Deka therms"},
      {126, "ft lbf", "Foot pound force"},
      {128, "kWh", "Kilowatt hours"},
      {164, "MJ", "Megajoules"},
      {165, "Btu", "British thermal units"},
      {162, "Mcal", "Megacalories"},
      {127, "kW", "Kilowatts"},
      {129, "hp", "Horsepower"},
      {140, "Mcal/h", "Megacalories per hour"},
      {141, "MJ/h", "Megajoules per hour"},
      {142, "Btu/h", "British thermal units per hour"},
      {117, "deg/s", "Degrees per second"},
      {118, "rev/s", "Revolutions per second"},
      {119, "rpm", "Revolutions per minute"},
      {38, "Hz", "Hertz"},
      {56, "uS", "Microsiemens"},
      {57, "%", "Percent"},
      {59, "pH", "pH"},
      {66, "mS/cm", "Millisiemens per centimeter"},
      {67, "uS/cm", "Microsiemens per centimeter"},
      {68, "N", "Newtons"},
      {101, "degBrix", "Degrees Brix"},
      {105, "%sol/wt", "Percent solids per weight"},
      {106, "%sol/vol", "Percent solids per volume"},
      {107, "degBall", "Degrees Balling"},
      {108, "proof/vol", "Proof per volume"},
      {109, "proof/mass", "Proof per mass"},
      {139, "ppm", "Parts per million"},
      {143, "deg", "Degrees (angle)"},
      {144, "rad", "Radians"},
      {150, "%StmQual", "Percent steam quality"},
      {151, "ftin16", "Feet in sixteenths"},
      {152, "ft3/lb", "Cubic feet per pound"},
      {153, "pF", "Picofarads"},
      {160, "%Plato", "Percent Plato"},
  });
}

// Codes 0 to 5 and 231 to 233 plus the reserved ones. The help gives each curve's formula in raw
// and in percent-of-range form, and notes that 231 to 233 are marked Do Not Use.
std::vector<EnumEntry> TransferFunctionCodes() {
  return WithReserved({
      {0, "Linear", "y = m*x + b (output proportional to input; in percent: y = x)"},
      {1, "Square root", "y = sqrt(x) (in percent of range: y = 10*sqrt(x))"},
      {2, "Square root third power", "y = sqrt(x^3) (in percent of range: y = 0.1*sqrt(x^3))"},
      {3, "Square root fifth power", "y = sqrt(x^5) (in percent of range: y = 0.001*sqrt(x^5))"},
      {4, "Special curve", "Special (table-defined) curve"},
      {5, "Square", "y = x^2 (in percent of range: y = 0.01*x^2)"},
      {231, "Square root plus special curve", "Square root followed by a special curve; marked Do Not Use"},
      {232, "Square root third power plus special curve", "sqrt(x^3) followed by a special curve; marked Do Not Use"},
      {233, "Square root fifth power plus special curve", "sqrt(x^5) followed by a special curve; marked Do Not Use"},
  });
}

// Descriptions only, without help. Codes are missing between 28 and 30 and from 38 to 233, so a
// device value there matches no entry.
std::vector<EnumEntry> MaterialCodes() {
  return WithReserved({
      {0, "Carbon steel"},
      {1, "Stainless steel 304"},
      {2, "Stainless steel 316"},
      {3, "Hastelloy C"},
      {4, "Monel"},
      {5, "Tantalum"},
      {6, "Titanium"},
      {7, "Platinum-iridium (Pt-Ir)"},
      {8, "Alloy 20"},
      {9, "Cobalt-chromium-nickel (Co-Cr-Ni)"},
      {10, "PTFE"},
      {11, "Viton"},
      {12, "Buna-N"},
      {13, "Ethylene propylene"},
      {14, "Urethane"},
      {15, "Gold Monel"},
      {16, "Tefzel"},
      {17, "Ryton"},
      {18, "Ceramic"},
      {19, "Stainless steel 316L"},
      {20, "PVC"},
      {21, "Nitrile rubber"},
      {22, "Kalrez"},
      {23, "Inconel"},
      {24, "Kynar"},
      {25, "Aluminium"},
      {26, "Nickel"},
      {27, "FEP"},
      {28, "Stainless steel 316 Ti"},
      {30, "Hastelloy C276"},
      {31, "Klinger C4401"},
      {32, "Thermotork"},
      {33, "Grafoil"},
      {34, "PTFE coated 316L SST"},
      {35, "Gold plated Hastelloy C276"},
      {36, "PTFE glass"},
      {37, "PTFE graphite"},
      {234, "PTFE Hastelloy"},
      {235, "Stainless steel CF-8M"},
      {236, "Hastelloy Nitrile SST"},
      {237, "Gold plated SST"},
      {239, "Monel 400"},
  });
}

// Three choices with gaps between them (0, 1 and 239), then the reserved codes.
std::vector<EnumEntry> AlarmSelectionCodes() {
  return WithReserved({
      {0, "High"},
      {1, "Low"},
      {239, "Hold last output value"},
  });
}

// Two choices, each with a help text spelling out its meaning.
std::vector<EnumEntry> WriteProtectCodes() {
  return WithReserved({
      {0, "No", "Not write protected"},
      {1, "Yes", "Write protected"},
  });
}

// Some texts appear under more than one code: 5 and 18 share one, as do 22 and 26, and 47 and 87.
// Entries are distinct by value, so this does not clash, but a lookup by text would not be unique.
// Code 17 carries a neutral text naming its code, like the model-code tables, and there is no code
// 0.
std::vector<EnumEntry> CompanyIdentificationCodes() {
  return WithReserved({
      {1, "Acromag"},
      {2, "Allen Bradley"},
      {3, "Ametek"},
      {4, "Analog Devices"},
      {5, "Elsag Bailey"},
      {6, "Beckman"},
      {7, "Bell Microsensor"},
      {8, "Bourns"},
      {9, "Bristol Babcock"},
      {10, "Brooks Instrument"},
      {11, "Chessell"},
      {12, "Combustion Engineering"},
      {13, "Daniel Industries"},
      {14, "Delta"},
      {15, "Dieterich Standard"},
      {16, "Dohrmann"},
      {17, "Manufacturer 17"},
      {18, "Elsag Bailey"},
      {19, "Fisher Controls"},
      {20, "Foxboro"},
      {21, "Fuji"},
      {22, "ABB Automation"},
      {23, "Honeywell"},
      {24, "ITT Barton"},
      {25, "Kay Ray/Sensall"},
      {26, "ABB Automation"},
      {27, "Leeds & Northrup"},
      {28, "Leslie"},
      {29, "M-System Co."},
      {30, "Measurex"},
      {31, "Micro Motion"},
      {32, "Moore Industries"},
      {33, "Moore Products"},
      {34, "Ohkura Electric"},
      {35, "Paine"},
      {36, "Rochester Instrument Systems"},
      {37, "Ronan"},
      {38, "Rosemount"},
      {39, "Peek Measurement"},
      {40, "Schlumberger"},
      {41, "Sensall"},
      {42, "Siemens"},
      {43, "Weed"},
      {44, "Toshiba"},
      {45, "Transmation"},
      {46, "Rosemount Analytic"},
      {47, "Metso Automation"},
      {48, "Flowserve"},
      {49, "Varec"},
      {50, "Viatran"},
      {51, "Delta/Weed"},
      {52, "Westinghouse"},
      {53, "Xomox"},
      {54, "Yamatake"},
      {55, "Yokogawa"},
      {56, "Nuovo Pignone"},
      {57, "Promac"},
      {58, "Exac Corporation"},
      {59, "Meggitt Mobrey"},
      {60, "Arcom Control System"},
      {61, "Princo"},
      {62, "Smar"},
      {63, "Foxboro Eckardt"},
      {64, "Measurement Technology"},
      {65, "Applied System Technologies"},
      {66, "Samson"},
      {67, "Sparling Instruments"},
      {68, "Fireye"},
      {69, "Krohne"},
      {70, "Betz"},
      {71, "Druck"},
      {72, "SOR"},
      {73, "Elcon Instruments"},
      {74, "EMCO"},
      {75, "Termiflex Corporation"},
      {76, "VAF Instruments"},
      {77, "Westlock Controls"},
      {78, "Drexelbrook"},
      {79, "Saab Tank Control"},
      {80, "K-TEK"},
      {81, "Flowdata"},
      {82, "Draeger"},
      {83, "Raytek"},
      {84, "Siemens Milltronics PI"},
      {85, "BTG"},
      {86, "Magnetrol"},
      {87, "Metso Automation"},
      {88, "Milltronics"},
      {89, "HELIOS"},
      {90, "Anderson Instrument Company"},
      {91, "INOR"},
      {92, "ROBERTSHAW"},
      {93, "PEPPERL+FUCHS"},
      {94, "ACCUTECH"},
      {95, "Flow Measurement"},
      {96, "KAMSTRUP"},
      {97, "Knick"},
      {98, "VEGA"},
      {99, "MTS Systems Corp."},
      {100, "Oval"},
      {101, "Masoneilan-Dresser"},
      {102, "BESTA"},
      {103, "Ohmart"},
      {104, "Harold Beck and Sons"},
      {105, "rittmeyer instrumentation"},
      {106, "Rossel Messtechnik"},
      {107, "WIKA"},
      {108, "Bopp & Reuther Heinrichs"},
      {109, "PR Electronics"},
      {110, "Jordan Controls"},
      {111, "Valcom s.r.l."},
      {112, "US ELECTRIC MOTORS"},
      {113, "Apparatebau Hundsbach"},
  });
}

// Off and on as 0 and 1, then the reserved codes.
std::vector<EnumEntry> BurstModeControlCodes() {
  return WithReserved({
      {0, "Off"},
      {1, "On"},
  });
}

// Returned as listed, without reserved codes; 4 and 5 are absent. An enumerated type built from it
// therefore has 6 as its highest value.
std::vector<EnumEntry> PhysicalSignalingCodes() {
  return {
      {0, "Bell 202 current"},
      {1, "Bell 202 voltage"},
      {2, "RS-485"},
      {3, "RS-232"},
      {6, "Special"},
  };
}

// Values 1, 2 and 4 are single bits but are declared as plain enumeration entries, with no
// reserved codes.
std::vector<EnumEntry> FlagAssignments() {
  return {
      {1, "Multisnsr dev"},
      {2, "Command #39, EEPROM cntrl, required"},
      {4, "Protocol bridge dev"},
  };
}

// A single operating mode, 0, followed by the reserved codes.
std::vector<EnumEntry> OperatingModeCodes() {
  return WithReserved({
      {0, "Normal|fr|Normal|kt|no-maru"},
  });
}

// Channels 1 to 4 only, with no 0 and no reserved codes, so the highest value is 4.
std::vector<EnumEntry> AnalogOutputNumbers() {
  return {
      {1, "Analog channel 1"},
      {2, "Analog channel 2"},
      {3, "Analog channel 3"},
      {4, "Analog channel 4"},
  };
}

}  // namespace ddc::variables
