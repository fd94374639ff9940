// Any text as a --set argument or a written value: parsed or refused as a Refusal.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tools/ddc/view/refusal.h"
#include "tools/ddc/view/set_values.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ddc::tool::ParseValue(text);
  try {
    ddc::tool::ParseSetting(text);
  } catch (const ddc::tool::Refusal&) {
  }
  return 0;
}
