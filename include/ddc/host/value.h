#pragma once
// The host's variant value: empty, integer, real or text. It compares numerically with
// integer constants; empty compares as 0 and a text as the plain decimal number it spells, if
// any. Boolean true is the host's -1.

#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace ddc::host {

class DDValue {
 public:
  using Storage = std::variant<std::monostate, std::int64_t, double, std::string>;
  // A value's numeric reading: exact for integers.
  using Number = std::variant<std::int64_t, double>;

  DDValue() = default;
  DDValue(bool v) : v_(std::int64_t{v ? -1 : 0}) {}
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  DDValue(T v) : v_(static_cast<std::int64_t>(v)) {}
  DDValue(double v) : v_(v) {}
  DDValue(std::string v) : v_(std::move(v)) {}
  DDValue(const char* v) : v_(std::string(v)) {}

  bool IsEmpty() const { return std::holds_alternative<std::monostate>(v_); }
  bool IsInteger() const { return std::holds_alternative<std::int64_t>(v_); }
  bool IsReal() const { return std::holds_alternative<double>(v_); }
  bool IsText() const { return std::holds_alternative<std::string>(v_); }
  const Storage& Get() const { return v_; }

  // Empty is 0; a text counts only when all of it is a plain decimal number, read the same in
  // every locale ("12", "-3", "2.5", "1e3"; not " 12", "0x1", "inf" or "nan").
  std::optional<Number> AsNumber() const {
    if (IsEmpty()) return Number{std::int64_t{0}};
    if (IsInteger()) return Number{std::get<std::int64_t>(v_)};
    if (IsReal()) return Number{std::get<double>(v_)};
    return ParseNumber(std::get<std::string>(v_));
  }

  friend bool operator==(const DDValue& a, const DDValue& b) { return a.v_ == b.v_; }
  friend bool operator==(const DDValue& a, std::integral auto n) {
    return Compare(a, static_cast<std::int64_t>(n)) == Order::kEqual;
  }
  friend bool operator>(const DDValue& a, std::integral auto n) {
    return Compare(a, static_cast<std::int64_t>(n)) == Order::kGreater;
  }

 private:
  enum class Order { kLess, kEqual, kGreater, kNone };

  static std::optional<Number> ParseNumber(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (text.empty() || text.find_first_not_of("0123456789+-.eE") != std::string::npos) return std::nullopt;
    std::int64_t whole = 0;
    if (auto [end, error] = std::from_chars(first, last, whole); error == std::errc() && end == last) return whole;
    double real = 0;
    if (auto [end, error] = std::from_chars(first, last, real); error == std::errc() && end == last) return real;
    return std::nullopt;
  }

  static Order Compare(const DDValue& a, std::int64_t n) {
    const auto number = a.AsNumber();
    if (!number) return Order::kNone;
    if (const auto* whole = std::get_if<std::int64_t>(&*number)) return Ordered(*whole, n);
    return CompareReal(std::get<double>(*number), n);
  }
  static Order Ordered(std::int64_t a, std::int64_t b) {
    return a < b ? Order::kLess : a > b ? Order::kGreater : Order::kEqual;
  }
  // Exact, without rounding n to a double: outside the 64-bit range the sign decides, inside it
  // the whole part and then the fraction.
  static Order CompareReal(double d, std::int64_t n) {
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (std::isnan(d)) return Order::kNone;
    if (d >= kTwoTo63) return Order::kGreater;
    if (d < -kTwoTo63) return Order::kLess;
    const double whole = std::trunc(d);
    if (const Order order = Ordered(static_cast<std::int64_t>(whole), n); order != Order::kEqual) return order;
    return d > whole ? Order::kGreater : d < whole ? Order::kLess : Order::kEqual;
  }

  Storage v_;
};

}  // namespace ddc::host
