// Any text as a --set argument or a written value: parsed or refused with invalid_argument.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "tools/ddc/view/set_values.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ddc::tool::ParseValue(text);
  try {
    ddc::tool::ParseSetting(text);
  } catch (const std::invalid_argument&) {
  }
  return 0;
}
