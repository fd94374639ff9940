#pragma once
// The variable definition language. A definition is the list of steps a variable's builder
// performs, in the order the variable declares them; engine.cpp applies them to a DDVariable.
// Everything here is plain data, so the variable tables read like the tables they come from.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ddc/host/value.h"
#include "ddc/host/variable.h"
#include "variables/class_flags.h"

namespace ddc::variables {

using host::DDValue;

// --- Conditions on current values of other variables -------------------------------------

// Each Eq value and each term is evaluated with its own lookup, and and/or evaluate every
// term (no short cut), so the host sees exactly the lookups the description makes.
struct Cond {
  enum class Op { kEq, kGt0, kAny, kAll, kNot };
  Op op = Op::kEq;
  std::string_view var;
  std::vector<std::int64_t> values;
  std::vector<Cond> terms;
};

inline Cond eq(std::string_view var, std::initializer_list<std::int64_t> values) {
  return {Cond::Op::kEq, var, values, {}};
}
inline Cond eq(std::string_view var, std::span<const std::int64_t> values) {
  return {Cond::Op::kEq, var, {values.begin(), values.end()}, {}};
}
inline Cond gt0(std::string_view var) { return {Cond::Op::kGt0, var, {}, {}}; }
inline Cond any_of(std::initializer_list<Cond> terms) { return {Cond::Op::kAny, {}, {}, terms}; }
inline Cond all_of(std::initializer_list<Cond> terms) { return {Cond::Op::kAll, {}, {}, terms}; }
inline Cond not_(Cond c) { return {Cond::Op::kNot, {}, {}, {std::move(c)}}; }

// A value picked by the current value of another variable: the first matching case wins,
// otherwise the fallback. Each case is tested with its own lookup until one matches.
struct Choice {
  std::string_view var;
  std::vector<std::pair<std::int64_t, DDValue>> cases;
  DDValue fallback;
};
// A condition ahead of a choice: the value while the condition holds, otherwise the choice
// (which then makes its own lookups).
struct Guarded {
  Cond when;
  DDValue value;
  Choice otherwise;
};
using ValueSpec = std::variant<DDValue, Choice, Guarded>;

// --- Steps ---------------------------------------------------------------------------------

struct Label { std::string text; };
struct Help { std::string text; };
// A constant unit; a Choice unit is first cleared with "" and then set to the chosen text (an
// empty fallback leaves it cleared).
struct Unit { ValueSpec text; };

// ResetClassSet, then the flags (in order) of the branch the condition picks.
struct Classes {
  std::optional<Cond> when;
  std::vector<std::int32_t> then_flags;
  std::vector<std::int32_t> else_flags;
};

enum Access : std::int32_t { kWrite = host::kHandlingWrite, kRead = host::kHandlingRead };
// ResetHandling, then the handling flags (in order) of the branch the condition picks.
struct Handling {
  std::optional<Cond> when;
  std::vector<Access> then_flags;
  std::vector<Access> else_flags;
};

// Validity: true first, then the rule's result (or the constant when there is no rule).
struct Validity {
  std::optional<Cond> rule;
  bool constant = true;
};

// Arithmetic type, float, signed or unsigned: float and signed replace the type object,
// unsigned reuses the one the variable holds; then kind, size (not for floats) and the
// arithmetic defaults.
struct Arithmetic {
  std::int32_t kind;
  std::optional<std::int16_t> size;
};
struct DisplayFormat { ValueSpec format; };
struct EditFormat { ValueSpec format; };
// One format for both: the edit format, then the same display format.
struct Formats { std::string format; };
struct MinValue { ValueSpec value; };
struct MaxValue { ValueSpec value; };

// An entry's description is either its own text or copied from the entry of the same value
// in a standard table variable (copy_from); a copied entry's help is always "".
struct EnumEntry {
  std::int64_t value;
  std::string description;
  std::string help = {};
  std::string_view copy_from = {};
};
struct Enumerated {
  std::int16_t size;
  std::vector<EnumEntry> entries;  // in declared order; the highest value becomes MaxEnumValue
};

struct OutputClass {
  std::int32_t kind;
  bool flag0;
  bool flag1;
};
struct StatusClasses {
  std::vector<std::int32_t> indices;
  std::vector<OutputClass> outputs = {};
};
struct Bit {
  std::int64_t value;
  std::string description;
  std::optional<StatusClasses> status = {};  // nothing: StatusClasses is set to nothing
  std::string_view copy_from = {};
};
struct BitEnumerated {
  std::int16_t size;
  std::vector<Bit> bits;  // the highest bit becomes MaxBitValue
};

// Kinds without further type attributes: text (size in characters) and date.
struct Sized {
  std::int32_t kind;
  std::int16_t size;
};

// An index into an item array; its valid values are the array's element indices.
struct IndexType {
  std::int16_t size;
  std::string_view array;
};

enum class ActionList { kPostEdit, kPostRead, kPostWrite };
// Methods in the finished order of the list.
struct Actions {
  ActionList list;
  std::vector<std::string_view> methods;
};

using Step = std::variant<Label, Help, Unit, Classes, Handling, Validity, Arithmetic, DisplayFormat, EditFormat,
                          MinValue, MaxValue, Enumerated, BitEnumerated, Sized, IndexType, Actions, Formats>;

using Definition = std::vector<Step>;

struct VariableEntry {
  std::string_view name;
  Definition definition;
};

// --- Shorthands used by the variable tables -------------------------------------------------

inline Step label(std::string text) { return Label{std::move(text)}; }
inline Step help(std::string text) { return Help{std::move(text)}; }
inline Step unit(ValueSpec text) { return Unit{std::move(text)}; }
inline Step classes(std::vector<std::int32_t> flags) { return Classes{std::nullopt, std::move(flags), {}}; }
inline Step classes_if(Cond c, std::vector<std::int32_t> then_flags, std::vector<std::int32_t> else_flags) {
  return Classes{std::move(c), std::move(then_flags), std::move(else_flags)};
}
inline Step read_only() { return Handling{std::nullopt, {kRead}, {}}; }
inline Step write_only() { return Handling{std::nullopt, {kWrite}, {}}; }
inline Step read_write() { return Handling{std::nullopt, {kRead, kWrite}, {}}; }
// Read always, write while the condition holds.
inline Step writable_if(Cond c) { return Handling{std::move(c), {kRead, kWrite}, {kRead}}; }
// Read always, write unless the condition holds.
inline Step read_only_if(Cond c) { return Handling{std::move(c), {kRead}, {kRead, kWrite}}; }
inline Step valid_if(Cond c) { return Validity{std::move(c), true}; }
inline Step always_valid() { return Validity{std::nullopt, true}; }
inline Step never_valid() { return Validity{std::nullopt, false}; }
inline Step real() { return Arithmetic{host::kFloatType, std::nullopt}; }
inline Step signed_int(std::int16_t size) { return Arithmetic{host::kSignedType, size}; }
inline Step unsigned_int(std::int16_t size) { return Arithmetic{host::kUnsignedType, size}; }
inline Step display(ValueSpec format) { return DisplayFormat{std::move(format)}; }
inline Step edit(ValueSpec format) { return EditFormat{std::move(format)}; }
inline Step min(ValueSpec v) { return MinValue{std::move(v)}; }
inline Step max(ValueSpec v) { return MaxValue{std::move(v)}; }
inline Step enumerated(std::int16_t size, std::vector<EnumEntry> entries) {
  return Enumerated{size, std::move(entries)};
}
inline Step bit_enumerated(std::int16_t size, std::vector<Bit> bits) { return BitEnumerated{size, std::move(bits)}; }
inline Step text(std::int16_t size) { return Sized{host::kTextType, size}; }
inline Step date() { return Sized{host::kDateType, 3}; }
inline Step index_into(std::int16_t size, std::string_view array) { return IndexType{size, array}; }

// Values written as a table lists them: a single value, or {first, last} for a run.
struct ValueRange {
  ValueRange(std::int64_t value) : first(value), last(value) {}
  ValueRange(std::int64_t from, std::int64_t to) : first(from), last(to) {}
  std::int64_t first;
  std::int64_t last;
};
inline std::vector<std::int64_t> each_value(std::initializer_list<ValueRange> values) {
  std::vector<std::int64_t> out;
  for (const auto& run : values)
    for (auto v = run.first; v <= run.last; ++v) out.push_back(v);
  return out;
}

// Entries and bits whose descriptions are copied from the same values of a standard table variable.
inline EnumEntry copied_entry(std::string_view table, std::int64_t value) { return {value, {}, {}, table}; }
inline std::vector<EnumEntry> copied_entries(std::string_view table, std::initializer_list<ValueRange> values) {
  std::vector<EnumEntry> out;
  for (auto v : each_value(values)) out.push_back(copied_entry(table, v));
  return out;
}
inline std::vector<Bit> copied_bits(std::string_view table, std::initializer_list<std::int64_t> bits) {
  std::vector<Bit> out;
  for (auto bit : bits) out.push_back({bit, {}, std::nullopt, table});
  return out;
}

inline Step post_edit(std::vector<std::string_view> m) { return Actions{ActionList::kPostEdit, std::move(m)}; }
inline Step post_read(std::vector<std::string_view> m) { return Actions{ActionList::kPostRead, std::move(m)}; }
inline Step post_write(std::vector<std::string_view> m) { return Actions{ActionList::kPostWrite, std::move(m)}; }
inline Step formats(std::string format) { return Formats{std::move(format)}; }
inline Guarded if_else(Cond when, DDValue value, Choice otherwise) {
  return {std::move(when), std::move(value), std::move(otherwise)};
}

}  // namespace ddc::variables
