#pragma once
// --set NAME=VALUE arguments: the value a variable of the reference host is to hold.

#include <string>
#include <string_view>

#include "ddc/host/value.h"

namespace ddc::tool {

// How VALUE is read, as --help states it.
inline constexpr std::string_view kValueRule =
    "VALUE is an integer if all of it is one (64-bit, e.g. 100, -3), else a real if all of it "
    "is a finite number (1.5, -2e3), else text (anything else, also the empty value)";

struct Setting {
  std::string name;
  host::DDValue value;
};

host::DDValue ParseValue(std::string_view text);
// Refusal when there is no '=' or the name is empty.
Setting ParseSetting(std::string_view argument);

}  // namespace ddc::tool
