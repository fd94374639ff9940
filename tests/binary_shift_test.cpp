// Bit shifts on byte, integer and long values, the wrong-type error and the float test.

#include "util/binary_shift.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace binary_shift_test {

namespace {

using ddc::util::IsNonFinite;
using ddc::util::LShift;
using ddc::util::RaisedError;
using ddc::util::RShift;
using ddc::util::Variant;

using Shift = Variant (*)(const Variant&, std::int32_t);

// The lowest 32-bit value is used both as a long value and as a shift count.
constexpr std::int32_t kLongMin = std::numeric_limits<std::int32_t>::min();

// Each case applies its shift and compares the result with the expected one. Right shifts are
// logical on signed values, so int16 -1 >> 1 gives 32767. A count equal to or greater than the
// width gives 0, a negative count shifts the other way, and a non-integer value shifted by 0 comes
// back unchanged.
TEST(BinaryShift, EdgeCases) {
  struct Case {
    const char* name;
    Shift shift;
    Variant value;
    std::int32_t count;
    Variant expected;
  };
  const Case cases[] = {
      {"R byte 200 by 3", RShift, std::uint8_t{200}, 3, std::uint8_t{25}},
      {"L byte 200 by 1", LShift, std::uint8_t{200}, 1, std::uint8_t{144}},
      {"R byte by 8", RShift, std::uint8_t{200}, 8, std::uint8_t{0}},
      {"R integer -1 by 1", RShift, std::int16_t{-1}, 1, std::int16_t{32767}},
      {"R integer -32768 by 15", RShift, std::int16_t{-32768}, 15, std::int16_t{1}},
      {"R integer 7 by 1", RShift, std::int16_t{7}, 1, std::int16_t{3}},
      {"L integer 1 by 15", LShift, std::int16_t{1}, 15, std::int16_t{-32768}},
      {"L integer 16384 by 1", LShift, std::int16_t{16384}, 1, std::int16_t{-32768}},
      {"L integer -1 by 1", LShift, std::int16_t{-1}, 1, std::int16_t{-2}},
      {"L long 1 by 31", LShift, std::int32_t{1}, 31, kLongMin},
      {"R long min by 31", RShift, kLongMin, 31, std::int32_t{1}},
      {"R long -1 by 1", RShift, std::int32_t{-1}, 1, std::int32_t{0x7FFFFFFF}},
      {"R integer 5 by 16", RShift, std::int16_t{5}, 16, std::int16_t{0}},
      {"L integer 5 by 16", LShift, std::int16_t{5}, 16, std::int16_t{0}},
      {"R long 5 by 32", RShift, std::int32_t{5}, 32, std::int32_t{0}},
      {"L long 5 by 32", LShift, std::int32_t{5}, 32, std::int32_t{0}},
      {"R integer 1 by -3 shifts left", RShift, std::int16_t{1}, -3, std::int16_t{8}},
      {"L integer -32768 by -15 shifts right", LShift, std::int16_t{-32768}, -15, std::int16_t{1}},
      {"R long by the smallest count", RShift, std::int32_t{-1}, kLongMin, std::int32_t{0}},
      {"R double by 0 is a copy", RShift, 1.5, 0, 1.5},
      {"L text by 0 is a copy", LShift, std::string("abc"), 0, std::string("abc")},
      {"R empty by 0 is a copy", RShift, std::monostate{}, 0, std::monostate{}},
  };
  for (const Case& c : cases) {
    const Variant result = c.shift(c.value, c.count);
    // The alternative is checked first, so a result that has the right number but a different
    // integer width still fails.
    EXPECT_EQ(result.index(), c.expected.index()) << c.name;
    EXPECT_TRUE(result == c.expected) << c.name;
  }
}

// The result is the logical shift of the value's bit pattern, for every count up to one past
// the width, and a negative count is the other shift.
template <class T>
void ExpectShiftsOfThePattern(T value) {
  using Pattern = std::make_unsigned_t<T>;
  // The width of the unsigned counterpart: 8, 16 or 32 bits.
  constexpr int kBits = std::numeric_limits<Pattern>::digits;
  const auto pattern = static_cast<Pattern>(value);
  // Counts run from 1 to width + 1, so the width itself and one past it are both expected to give
  // 0; a count of 0 is not tested here.
  for (std::int32_t count = 1; count <= kBits + 1; ++count) {
    // The expected value is worked out on the unsigned pattern, so a right shift fills with zeros.
    // For int16 -2 the pattern 0xFFFE >> 1 is 0x7FFF, which is 32767.
    const Variant right = static_cast<T>(count < kBits ? pattern >> count : 0);
    const Variant left = static_cast<T>(count < kBits ? pattern << count : 0);
    // The unary plus promotes a byte to int, so the message shows a number instead of a character.
    ASSERT_TRUE(RShift(value, count) == right) << +value << " >> " << count;
    ASSERT_TRUE(LShift(value, count) == left) << +value << " << " << count;
    ASSERT_TRUE(RShift(value, -count) == left) << +value << " >> -" << count;
    ASSERT_TRUE(LShift(value, -count) == right) << +value << " << -" << count;
  }
}

// Covers every byte value, every fifth int16 value, and a set of chosen int32 values that includes
// both extremes, -1 and 0.
TEST(BinaryShift, AgreesWithTheShiftedBitPattern) {
  for (int value = 0; value <= 255; ++value)
    ASSERT_NO_FATAL_FAILURE(ExpectShiftsOfThePattern(static_cast<std::uint8_t>(value)));
  for (int value = -32768; value <= 32767; value += 5)  // both ends included
    ASSERT_NO_FATAL_FAILURE(ExpectShiftsOfThePattern(static_cast<std::int16_t>(value)));
  for (std::int32_t value : {kLongMin, -123456789, -2, -1, 0, 1, 0x40000000, 0x12345678, 0x7FFFFFFF})
    ASSERT_NO_FATAL_FAILURE(ExpectShiftsOfThePattern(value));
}

// A negative count fails under the name of the shift it was handed to.
TEST(BinaryShift, OtherTypesRaiseWrongDataTypeWithTheirSource) {
  struct Case {
    Shift shift;
    Variant value;
    std::int32_t count;
    const char* source;
  };
  // When the count is negative, the shift runs the other way and the error names that other shift,
  // so RShift with -1 reports BinaryShift.LShift.
  const Case cases[] = {
      {RShift, 1.5, 1, "BinaryShift.RShift"},
      {RShift, 1.5, -1, "BinaryShift.LShift"},
      {LShift, std::string("1"), 2, "BinaryShift.LShift"},
      {LShift, std::monostate{}, -2, "BinaryShift.RShift"},
  };
  for (const Case& c : cases) {
    try {
      c.shift(c.value, c.count);
      // This is reached only when no error is raised; an exception of any other type leaves the
      // test and fails it.
      ADD_FAILURE() << "no error for count " << c.count;
    } catch (const RaisedError& error) {
      // All wrong-type errors share this number and this description; only the source differs from
      // case to case.
      EXPECT_EQ(error.Number(), -2147024809);
      EXPECT_EQ(error.Source(), c.source);
      EXPECT_EQ(error.Description(), "wrong data type");
    }
  }
}

// Both infinities and several NaNs, signalling ones included, must count as non-finite. Zeros, the
// largest and lowest values, the smallest normal value and subnormals of both signs must not.
TEST(BinaryShift, IsNonFiniteOnlyForInfinitiesAndNaNs) {
  using limits = std::numeric_limits<double>;
  for (double value : {limits::infinity(), -limits::infinity(), limits::quiet_NaN(), -limits::quiet_NaN(),
                       limits::signaling_NaN(), std::bit_cast<double>(std::uint64_t{0x7FF0000000000001})})
    EXPECT_TRUE(IsNonFinite(value)) << value;
  for (double value : {0.0, -0.0, 1.0, limits::max(), limits::lowest(), limits::min(), limits::denorm_min(),
                       -limits::denorm_min()})
    EXPECT_FALSE(IsNonFinite(value)) << value;
}

}  // namespace

}  // namespace binary_shift_test
