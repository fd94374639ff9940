/*
 * Reads --set NAME=VALUE arguments into a name and a typed value, trying an integer, then a real,
 * then text.
 */
#include "set_values.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "refusal.h"

namespace ddc::tool {

namespace {

// Parses all of text as a T, or gives nothing.
template <class T>
std::optional<T> ParseWhole(std::string_view text) {
  // from_chars must succeed and consume every character. Empty text fails, and "1.5" read as an
  // integer stops before end.
  T out{};
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return out;
}

}  // namespace

host::DDValue ParseValue(std::string_view text) {
  // Integer first, so "100" stays an integer while "1.5" falls through to a real.
  // "99999999999999999999" is out of range for 64 bits and becomes the real 1e20. "inf" and "nan"
  // parse as doubles but are not finite, so they stay text.
  if (auto integer = ParseWhole<std::int64_t>(text)) return *integer;
  if (auto real = ParseWhole<double>(text); real && std::isfinite(*real)) return *real;
  return std::string(text);
}

Setting ParseSetting(std::string_view argument) {
  // Splits at the first '=', so "a=b=c" gives a the text "b=c", and "a=" gives a empty text.
  const auto equals = argument.find('=');
  if (equals == std::string_view::npos)
    throw Refusal("--set " + std::string(argument) + ": expected NAME=VALUE");
  if (equals == 0) throw Refusal("--set " + std::string(argument) + ": the name is empty");
  return {std::string(argument.substr(0, equals)), ParseValue(argument.substr(equals + 1))};
}

}  // namespace ddc::tool
