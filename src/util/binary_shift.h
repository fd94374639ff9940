#pragma once
// Logical bit shifts on the item code's dynamically typed values, and the test for doubles
// that are not finite.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace ddc::util {

// byte, integer and long shift; the other kinds of value fail.
using Variant = std::variant<std::monostate, std::uint8_t, std::int16_t, std::int32_t, double, std::string>;

// An error raised by the item code: its number, the routine that raised it and a description.
class RaisedError : public std::runtime_error {
 public:
  RaisedError(std::int32_t number, std::string source, const std::string& description)
      : std::runtime_error(description), number_(number), source_(std::move(source)) {}
  std::int32_t Number() const { return number_; }
  const std::string& Source() const { return source_; }
  std::string Description() const { return what(); }

 private:
  std::int32_t number_;
  std::string source_;
};

// The value's bit pattern shifted by count places, keeping the value's type; bits shifted out
// are dropped and zeros shifted in. A count of 0 returns the value whatever its type, a
// negative count shifts the other way. Another type than byte, integer or long raises
// E_INVALIDARG "wrong data type" with source "BinaryShift.RShift" / "BinaryShift.LShift".
Variant RShift(const Variant& value, std::int32_t count);
Variant LShift(const Variant& value, std::int32_t count);

// True when all exponent bits are set: an infinity or a NaN.
bool IsNonFinite(double value);

}  // namespace ddc::util
