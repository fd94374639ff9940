#pragma once
// The host's variant value: empty, integer, real or text. It compares numerically with
// integer constants; empty compares as 0 and a text as the number it spells, if any.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace ddc::host {

class DDValue {
 public:
  using Storage = std::variant<std::monostate, std::int64_t, double, std::string>;

  DDValue() = default;
  DDValue(std::integral auto v) : v_(static_cast<std::int64_t>(v)) {}
  DDValue(double v) : v_(v) {}
  DDValue(std::string v) : v_(std::move(v)) {}
  DDValue(const char* v) : v_(std::string(v)) {}

  bool IsEmpty() const { return std::holds_alternative<std::monostate>(v_); }
  bool IsInteger() const { return std::holds_alternative<std::int64_t>(v_); }
  bool IsReal() const { return std::holds_alternative<double>(v_); }
  bool IsText() const { return std::holds_alternative<std::string>(v_); }
  const Storage& Get() const { return v_; }

  // The numeric reading used by comparisons: empty is 0, a text only when it is a whole number
  // or real number without trailing characters.
  std::optional<double> AsNumber() const {
    if (IsEmpty()) return 0.0;
    if (IsInteger()) return static_cast<double>(std::get<std::int64_t>(v_));
    if (IsReal()) return std::get<double>(v_);
    const auto& text = std::get<std::string>(v_);
    if (text.empty()) return std::nullopt;
    try {
      std::size_t used = 0;
      double d = std::stod(text, &used);
      if (used == text.size()) return d;
    } catch (const std::exception&) {
    }
    return std::nullopt;
  }

  friend bool operator==(const DDValue& a, const DDValue& b) { return a.v_ == b.v_; }
  friend bool operator==(const DDValue& a, std::integral auto n) {
    auto x = a.AsNumber();
    return x && *x == static_cast<double>(n);
  }
  friend bool operator>(const DDValue& a, std::integral auto n) {
    auto x = a.AsNumber();
    return x && *x > static_cast<double>(n);
  }

 private:
  Storage v_;
};

}  // namespace ddc::host
