#pragma once
// The class flags this description sets, named by what they mark on the items that carry them.

#include <cstdint>

namespace ddc::variables {

enum ClassFlag : std::int32_t {
  kFormatClass = 0,      // the display format code
  kReadOnlyClass = 1,    // a value the host shows but may not write now
  kWritableClass = 2,    // a value the host may write now
  kHartClass = 7,        // HART identity, link settings and communication status
  kDeviceDataClass = 8,  // the device's own data: texts, revisions, status groups, units
  kDiagnosticClass = 9,  // measured values, status, service parameters, the status reset
  kStatusClass = 10,     // renewed by every exchange: response code and status
  kHostOnlyClass = 12,   // kept by the host: standard tables, indices, the table editor
};

}  // namespace ddc::variables
