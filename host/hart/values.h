#pragma once
// How one value travels: integers big-endian by size, IEEE-754 single floats, packed ASCII,
// Latin-1 text, dates. Host values are DDValues: integers, reals, UTF-8 text; a date is the text
// "YYYY-MM-DD". An empty value goes out as zero bytes (blanks for text) and three zero date
// bytes come back as the empty value.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "ddc/host/value.h"
#include "ddc/host/variable.h"
#include "host/hart/bytes.h"

namespace ddc::hart {

enum class Encoding { kUnsigned, kSigned, kFloat, kPackedAscii, kLatin1, kDate };

struct WireType {
  Encoding encoding = Encoding::kUnsigned;
  std::size_t size = 1;  // bytes on the wire; characters for text
  std::size_t ByteCount() const { return encoding == Encoding::kPackedAscii ? size / 4 * 3 : size; }
};

inline constexpr std::size_t kFloatBytes = 4;
inline constexpr std::size_t kDateBytes = 3;
inline constexpr std::size_t kMaxIntegerBytes = 4;

// The value read as a number (empty reads as 0), if it is one.
std::optional<double> RealOf(const host::DDValue& value);
// The value read as a whole number, if it is one exactly.
std::optional<std::int64_t> WholeOf(const host::DDValue& value);
// The type's lower and upper limits as numbers, where it has them.
std::optional<double> LowerLimit(const host::DDVarType& type);
std::optional<double> UpperLimit(const host::DDVarType& type);
// Whether the number lies within the type's limits.
bool WithinLimits(const host::DDVarType& type, double value);
// A number as a refusal quotes it: up to ten significant digits.
std::string NumberText(double value);

// Appends the value's bytes. DataError when the value does not fit the type, or the type has a
// size it cannot have; `name` is for messages.
void PutValue(Bytes& out, const host::DDValue& value, const WireType& type, const std::string& name);
// The value of exactly type.ByteCount() bytes.
host::DDValue GetValue(ByteView bytes, const WireType& type, const std::string& name);

}  // namespace ddc::hart
