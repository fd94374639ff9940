/*
 * Shifts integer values held in a Variant left or right by a bit count. Signed 16- and 32-bit
 * values are treated as raw bit patterns, so a right shift fills with zeros rather than with
 * copies of the sign bit. RShift and LShift both go through Shift, which turns a negative count
 * into the opposite shift and dispatches on the held type. IsNonFinite reports whether a double is
 * infinity or NaN.
 */
#include "util/binary_shift.h"

#include <bit>
#include <limits>
#include <type_traits>

#include "ddc/com.h"

namespace ddc::util {

namespace {

enum class Direction { kRight, kLeft };

// Wide enough that negating the smallest 32-bit count cannot overflow.
using Count = std::int64_t;

template <class T>
constexpr int kBits = std::numeric_limits<std::make_unsigned_t<T>>::digits;

// For example, 0xB4 >> 2 gives 0x2D. A count of 8 or more returns 0 without shifting.
std::uint8_t RightByte(std::uint8_t value, Count count) {
  return count < 8 ? static_cast<std::uint8_t>((value >> count) & 0xFF) : 0;
}

// The mask drops bits pushed past bit 7: 0xB4 << 2 is 0x2D0, which is kept as 0xD0.
std::uint8_t LeftByte(std::uint8_t value, Count count) {
  return count < 8 ? static_cast<std::uint8_t>((value << count) & 0xFF) : 0;
}

// A negative value's former sign bit lands at position bits-1-count.
template <class T>
T RightSigned(T value, Count count) {
  if (count >= kBits<T>) return 0;
  const std::int64_t wide = value;
  if (wide >= 0) return static_cast<T>(wide >> count);
  // Clears the sign bit before shifting. For example, int16 -2 (0xFFFE) gives a magnitude of
  // 0x7FFE, which shifts by 1 to 0x3FFF; setting bit 14 then gives 0x7FFF, or 32767.
  const std::int64_t magnitude = wide & std::numeric_limits<T>::max();
  return static_cast<T>((magnitude >> count) | (std::int64_t{1} << (kBits<T> - 1 - count)));
}

// Bit bits-1-count becomes the sign bit.
template <class T>
T LeftSigned(T value, Count count) {
  if (count >= kBits<T>) return 0;
  const Count c = kBits<T> - 1 - count;
  const std::int64_t wide = value;
  const std::int64_t shifted = (wide & ((std::int64_t{1} << c) - 1)) << count;
  // For example, int16 0x4001 << 1: c is 14, the low 14 bits give 0x0002 after the shift, and bit
  // 14 is set, so the result is 0x8002 (-32766).
  const bool becomes_sign = ((wide >> c) & 1) != 0;
  return static_cast<T>(becomes_sign ? std::numeric_limits<T>::min() | shifted : shifted);
}

Variant Shift(Direction direction, const Variant& value, Count count) {
  const bool right = direction == Direction::kRight;
  // Negating in Count keeps -2147483648 representable. The recursion happens at most once, because
  // the new count is positive.
  if (count < 0) return Shift(right ? Direction::kLeft : Direction::kRight, value, -count);
  // A zero count returns the value whatever type it holds, so the wrong-type error is never raised
  // in that case.
  if (count == 0) return value;
  return std::visit(
      [&](const auto& held) -> Variant {
        using T = std::decay_t<decltype(held)>;
        if constexpr (std::is_same_v<T, std::uint8_t>)
          return right ? RightByte(held, count) : LeftByte(held, count);
        else if constexpr (std::is_same_v<T, std::int16_t> || std::is_same_v<T, std::int32_t>)
          return right ? RightSigned(held, count) : LeftSigned(held, count);
        else
          throw RaisedError(com::E_INVALIDARG, right ? "BinaryShift.RShift" : "BinaryShift.LShift",
                            "wrong data type");
      },
      value);
}

}  // namespace

Variant RShift(const Variant& value, std::int32_t count) { return Shift(Direction::kRight, value, count); }

Variant LShift(const Variant& value, std::int32_t count) { return Shift(Direction::kLeft, value, count); }

bool IsNonFinite(double value) {
  constexpr std::uint32_t kExponentBits = 0x7FF00000;
  const auto high_word = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(value) >> 32);
  // All eleven exponent bits set means infinity or NaN. For example, 1.0 has the high word
  // 0x3FF00000, which fails this test.
  return (high_word & kExponentBits) == kExponentBits;
}

}  // namespace ddc::util
