// Any text as a table CSV file: a table of exactly the size asked for, of finite numbers, that
// reads back as the same floats once written; or a refusal naming a line of the text.

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tools/ddc/view/table_csv.h"

namespace {

constexpr std::size_t kPoints = 32;

// The same value as the device keeps it, a float; beyond a float's range the same double.
bool SameFloat(double a, double b) {
  if (!(std::fabs(a) <= FLT_MAX) || !(std::fabs(b) <= FLT_MAX)) return a == b;
  return static_cast<float>(a) == static_cast<float>(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const auto table = ddc::tool::ReadTableCsv(text, kPoints);
    if (table.size() != kPoints) std::abort();
    for (const auto& point : table)
      if (!std::isfinite(point.level) || !std::isfinite(point.volume)) std::abort();
    const auto back = ddc::tool::ReadTableCsv(ddc::tool::TableCsv(table), kPoints);
    for (std::size_t n = 0; n < kPoints; ++n)
      if (!SameFloat(back[n].level, table[n].level) || !SameFloat(back[n].volume, table[n].volume)) std::abort();
  } catch (const ddc::tool::CsvError& error) {
    if (error.Line() == 0 || error.Line() > size + 2) std::abort();  // a line the text has, or the one after it
  }
  return 0;
}
