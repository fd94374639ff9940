/*
 * Data model for device variables. A DDVariable has texts, a class set, read/write handling flags,
 * a validity flag, its current DDValue and lists of post-edit, post-read and post-write actions,
 * and it points to a DDVarType. The type has the kind, size, scaling, formats, per-range limits
 * and the enumeration or bit-enumeration entries. Entries are held in KeyedEntries, which keeps
 * them in the order they were first stored and throws when asked for a key it lacks.
 * Bit-enumeration entries extend plain ones with an action method, a functional class set and a
 * DDStatusClassSet, which is itself a flag set that also carries output classes.
 */
#pragma once
// Variables and their types: DDVariable, DDVarType, enumeration and bit-enumeration entries,
// status and output classes. Attributes a builder never set read back as empty optionals.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ddc/host/item.h"
#include "ddc/host/value.h"

namespace ddc::host {

// Only declared here, which is enough for DDVarType to hold a shared pointer to an array.
class DDItemArray;

// An enumeration entry: the DDDescribed texts plus an optional integer value. The virtual
// destructor makes the type polymorphic for DDBitEnumValue, which derives from it.
class DDEnumValue : public DDDescribed {
 public:
  virtual ~DDEnumValue() = default;
  void Value(std::int32_t v) { value_ = v; }
  const std::optional<std::int32_t>& Value() const { return value_; }

 private:
  std::optional<std::int32_t> value_;
};

// An optional kind number plus two on/off flags addressed by index.
class DDOutputClass {
 public:
  void Kind(std::int32_t kind) { kind_ = kind; }
  const std::optional<std::int32_t>& Kind() const { return kind_; }
  void Flag(std::int32_t index, bool on) { flags_.Item(index, on); }
  bool Flag(std::int32_t index) const { return flags_.Item(index); }

 private:
  std::optional<std::int32_t> kind_;
  FlagSet<2> flags_;
};
using DDOutputClassList = DDList<std::shared_ptr<DDOutputClass>>;

// Width of the flag set that DDStatusClassSet inherits.
inline constexpr std::size_t kStatusClassCount = 16;

// Each status class is a flag in the inherited set; the output class list is a separate shared
// pointer, null until it is set.
class DDStatusClassSet : public FlagSet<kStatusClassCount> {
 public:
  void OutputClasses(std::shared_ptr<DDOutputClassList> list) { output_classes_ = std::move(list); }
  const std::shared_ptr<DDOutputClassList>& OutputClasses() const { return output_classes_; }

 private:
  std::shared_ptr<DDOutputClassList> output_classes_;
};

// The three additions are all null until they are set, so readers must test each one.
class DDBitEnumValue : public DDEnumValue {
 public:
  void Action(DDItemIdPtr method) { action_ = std::move(method); }
  const DDItemIdPtr& Action() const { return action_; }
  void FunctionalClass(std::shared_ptr<DDClassSet> classes) { functional_class_ = std::move(classes); }
  const std::shared_ptr<DDClassSet>& FunctionalClass() const { return functional_class_; }
  void StatusClasses(std::shared_ptr<DDStatusClassSet> classes) { status_classes_ = std::move(classes); }
  const std::shared_ptr<DDStatusClassSet>& StatusClasses() const { return status_classes_; }

 private:
  DDItemIdPtr action_;
  std::shared_ptr<DDClassSet> functional_class_;
  std::shared_ptr<DDStatusClassSet> status_classes_;
};

// Entries keyed by value, kept in the order they were first stored; storing a key again
// replaces that entry in place.
template <class Entry>
class KeyedEntries {
 public:
  // A linear scan keeps keys unique. For example, Set(3,a), Set(5,b), Set(3,c) leaves
  // [(3,c),(5,b)]: key 3 keeps its first position and only its entry changes.
  void Set(std::int32_t key, std::shared_ptr<Entry> entry) {
    for (auto& [k, e] : entries_)
      if (k == key) {
        e = std::move(entry);
        return;
      }
    entries_.emplace_back(key, std::move(entry));
  }
  // Unlike the optional getters elsewhere in this file, a missing key throws HostError, so callers
  // should check All() first when a key may be absent. The reference points into entries_, so a
  // later Set that appends can invalidate it.
  const std::shared_ptr<Entry>& Get(std::int32_t key) const {
    for (const auto& [k, e] : entries_)
      if (k == key) return e;
    throw HostError("no enumeration entry " + std::to_string(key));
  }
  const std::vector<std::pair<std::int32_t, std::shared_ptr<Entry>>>& All() const { return entries_; }

 private:
  std::vector<std::pair<std::int32_t, std::shared_ptr<Entry>>> entries_;
};

// Type kinds.
inline constexpr std::int32_t kFloatType = 0;
inline constexpr std::int32_t kSignedType = 2;
inline constexpr std::int32_t kUnsignedType = 3;
inline constexpr std::int32_t kEnumeratedType = 4;
inline constexpr std::int32_t kBitEnumeratedType = 5;
inline constexpr std::int32_t kIndexType = 6;
inline constexpr std::int32_t kTextType = 8;
inline constexpr std::int32_t kDateType = 11;

// Every attribute starts unset. Enumeration and bit-enumeration entries, range limits and the
// index links each have their own storage, so a type can hold any mix of them.
class DDVarType {
 public:
  void Kind(std::int32_t kind) { kind_ = kind; }
  const std::optional<std::int32_t>& Kind() const { return kind_; }
  void Size(std::int16_t size) { size_ = size; }
  const std::optional<std::int16_t>& Size() const { return size_; }
  void ScalingFactor(DDValue factor) { scaling_factor_ = std::move(factor); }
  const std::optional<DDValue>& ScalingFactor() const { return scaling_factor_; }
  void ScalingMode(std::int16_t mode) { scaling_mode_ = mode; }
  const std::optional<std::int16_t>& ScalingMode() const { return scaling_mode_; }
  void DisplayFormat(std::string format) { display_format_ = std::move(format); }
  const std::optional<std::string>& DisplayFormat() const { return display_format_; }
  void EditFormat(std::string format) { edit_format_ = std::move(format); }
  const std::optional<std::string>& EditFormat() const { return edit_format_; }

  // Minimums and maximums are kept per range number in separate maps, so a range can have one
  // without the other. Setting the same range again overwrites it, and reading a range never set
  // gives an empty optional rather than throwing.
  void MinValue(std::int32_t range, DDValue v) { min_[range] = std::move(v); }
  std::optional<DDValue> MinValue(std::int32_t range) const { return Find(min_, range); }
  void MaxValue(std::int32_t range, DDValue v) { max_[range] = std::move(v); }
  std::optional<DDValue> MaxValue(std::int32_t range) const { return Find(max_, range); }

  // Stored apart from the entries; nothing here ties this bound to the keys passed to EnumValue.
  void MaxEnumValue(std::int32_t v) { max_enum_ = v; }
  const std::optional<std::int32_t>& MaxEnumValue() const { return max_enum_; }
  void EnumValue(std::int32_t key, std::shared_ptr<DDEnumValue> entry) { enums_.Set(key, std::move(entry)); }
  // Throws through KeyedEntries::Get when the key was never stored. EnumValues() lists the entries
  // in first-stored order.
  const std::shared_ptr<DDEnumValue>& EnumValue(std::int32_t key) const { return enums_.Get(key); }
  const auto& EnumValues() const { return enums_.All(); }

  void MaxBitValue(std::int32_t v) { max_bit_ = v; }
  const std::optional<std::int32_t>& MaxBitValue() const { return max_bit_; }
  void BitEnumValue(std::int32_t key, std::shared_ptr<DDBitEnumValue> entry) { bits_.Set(key, std::move(entry)); }
  // Bit-enumeration entries have their own store, separate from the plain enumeration entries, so
  // the same key can exist in both.
  const std::shared_ptr<DDBitEnumValue>& BitEnumValue(std::int32_t key) const { return bits_.Get(key); }
  const auto& BitEnumValues() const { return bits_.All(); }

  void IndexedArray(std::shared_ptr<DDItemArray> array) { indexed_array_ = std::move(array); }
  const std::shared_ptr<DDItemArray>& IndexedArray() const { return indexed_array_; }
  void IndexValues(std::shared_ptr<DDIndexValueList> values) { index_values_ = std::move(values); }
  const std::shared_ptr<DDIndexValueList>& IndexValues() const { return index_values_; }

 private:
  // Returns a copy of the stored value, so the caller's optional does not depend on the map's
  // later changes.
  static std::optional<DDValue> Find(const std::map<std::int32_t, DDValue>& m, std::int32_t range) {
    auto it = m.find(range);
    return it == m.end() ? std::nullopt : std::optional<DDValue>(it->second);
  }
  std::optional<std::int32_t> kind_;
  std::optional<std::int16_t> size_;
  std::optional<DDValue> scaling_factor_;
  std::optional<std::int16_t> scaling_mode_;
  std::optional<std::string> display_format_;
  std::optional<std::string> edit_format_;
  std::map<std::int32_t, DDValue> min_;
  std::map<std::int32_t, DDValue> max_;
  std::optional<std::int32_t> max_enum_;
  KeyedEntries<DDEnumValue> enums_;
  std::optional<std::int32_t> max_bit_;
  KeyedEntries<DDBitEnumValue> bits_;
  std::shared_ptr<DDItemArray> indexed_array_;
  std::shared_ptr<DDIndexValueList> index_values_;
};

// Bit positions in a variable's two-flag handling set.
inline constexpr std::int32_t kHandlingWrite = 0;
inline constexpr std::int32_t kHandlingRead = 1;

// A new variable is valid, readable and writable, and already holds an empty type object.
class DDVariable : public DDItem {
 public:
  std::shared_ptr<DDVariable> AsVariable() override { return Self<DDVariable>(); }

  void Label(std::string text) { label_ = std::move(text); }
  const std::optional<std::string>& Label() const { return label_; }
  void Help(std::string text) { help_ = std::move(text); }
  const std::optional<std::string>& Help() const { return help_; }
  void ConstantUnit(std::string text) { unit_ = std::move(text); }
  const std::optional<std::string>& ConstantUnit() const { return unit_; }

  const std::shared_ptr<DDClassSet>& ClassSet() const { return class_set_; }
  void Handling(std::int32_t index, bool on) { handling_.Item(index, on); }
  bool Handling(std::int32_t index) const { return handling_.Item(index); }

  void Type(std::shared_ptr<DDVarType> type) { type_ = std::move(type); }
  const std::shared_ptr<DDVarType>& Type() const { return type_; }
  void Valid(bool valid) { valid_ = valid; }
  bool Valid() const { return valid_; }
  void Value(DDValue v) { value_ = std::move(v); }
  const DDValue& Value() const { return value_; }

  void PostEditActions(std::shared_ptr<DDRegistrationList> l) { post_edit_ = std::move(l); }
  const std::shared_ptr<DDRegistrationList>& PostEditActions() const { return post_edit_; }
  void PostReadActions(std::shared_ptr<DDRegistrationList> l) { post_read_ = std::move(l); }
  const std::shared_ptr<DDRegistrationList>& PostReadActions() const { return post_read_; }
  void PostWriteActions(std::shared_ptr<DDRegistrationList> l) { post_write_ = std::move(l); }
  const std::shared_ptr<DDRegistrationList>& PostWriteActions() const { return post_write_; }

 private:
  // Builds the starting handling set with both the write and read bits on. Handling(kHandlingRead,
  // false) clears one of them later.
  static FlagSet<2> ReadWrite() {
    FlagSet<2> f;
    f.Item(kHandlingWrite, true);
    f.Item(kHandlingRead, true);
    return f;
  }
  std::optional<std::string> label_;
  std::optional<std::string> help_;
  std::optional<std::string> unit_;
  // Created with the variable and never replaced, since there is no setter, so ClassSet() is never
  // null and callers change the set in place.
  std::shared_ptr<DDClassSet> class_set_ = std::make_shared<DDClassSet>();
  FlagSet<2> handling_ = ReadWrite();
  // Each new variable gets its own type object, so Type() can be filled in at once without first
  // storing a new one.
  std::shared_ptr<DDVarType> type_ = std::make_shared<DDVarType>();
  bool valid_ = true;
  // Starts as the empty DDValue until the host stores a value through Value(...).
  DDValue value_;
  // The three action lists are null until set, which is different from being set to an empty list.
  std::shared_ptr<DDRegistrationList> post_edit_;
  std::shared_ptr<DDRegistrationList> post_read_;
  std::shared_ptr<DDRegistrationList> post_write_;
};

}  // namespace ddc::host
