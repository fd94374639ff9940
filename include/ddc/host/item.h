#pragma once
// Identities, the generic item view, host lists and flag sets: the pieces every item kind shares.

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ddc::host {

// A failing host call. The component never catches it: it reaches the host.
class HostError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum ItemKind : std::int32_t {
  kVariableKind = 0,
  kCommandKind = 1,
  kMenuKind = 2,
  kEditDisplayKind = 3,
  kMethodKind = 4,
  kRefreshRelationKind = 5,
  kUnitRelationKind = 6,
  kWriteAsOneKind = 7,
  kArrayKind = 8,
  kCollectionKind = 9,
};

class DDItemId {
 public:
  void Init(const std::string& name, std::int32_t kind) {
    name_ = name;
    kind_ = kind;
  }
  const std::string& Name() const { return name_; }
  std::int32_t Kind() const { return kind_; }
  friend bool operator==(const DDItemId& a, const DDItemId& b) {
    return a.kind_ == b.kind_ && a.name_ == b.name_;
  }

 private:
  std::string name_;
  std::int32_t kind_ = -1;
};
using DDItemIdPtr = std::shared_ptr<DDItemId>;

inline DDItemIdPtr NewItemId(const std::string& name, std::int32_t kind) {
  auto id = std::make_shared<DDItemId>();
  id->Init(name, kind);
  return id;
}

// Description and help texts, shared by enumeration entries, response codes, array elements
// and collection members.
class DDDescribed {
 public:
  void Description(std::string text) { description_ = std::move(text); }
  const std::optional<std::string>& Description() const { return description_; }
  void Help(std::string text) { help_ = std::move(text); }
  const std::optional<std::string>& Help() const { return help_; }

 private:
  std::optional<std::string> description_;
  std::optional<std::string> help_;
};

class DDVariable;
class DDCommand;
class DDMenu;
class DDMethod;
class DDRefreshRelation;
class DDUnitRelation;
class DDItemArray;
class DDCollection;

// The generic view of an item. Asking for the wrong concrete view is a failing host call.
class DDItem : public std::enable_shared_from_this<DDItem> {
 public:
  virtual ~DDItem() = default;

  void Id(DDItemIdPtr id) { id_ = std::move(id); }
  const DDItemIdPtr& Id() const { return id_; }
  std::shared_ptr<DDItem> AsItem() { return shared_from_this(); }

  virtual std::shared_ptr<DDVariable> AsVariable() { throw WrongView("variable"); }
  virtual std::shared_ptr<DDCommand> AsCommand() { throw WrongView("command"); }
  virtual std::shared_ptr<DDMenu> AsMenu() { throw WrongView("menu"); }
  virtual std::shared_ptr<DDMethod> AsMethod() { throw WrongView("method"); }
  virtual std::shared_ptr<DDRefreshRelation> AsRefreshRelation() { throw WrongView("refresh relation"); }
  virtual std::shared_ptr<DDUnitRelation> AsUnitRelation() { throw WrongView("unit relation"); }
  virtual std::shared_ptr<DDItemArray> AsArray() { throw WrongView("array"); }
  virtual std::shared_ptr<DDCollection> AsCollection() { throw WrongView("collection"); }

 protected:
  template <class T>
  std::shared_ptr<T> Self() {
    return std::static_pointer_cast<T>(shared_from_this());
  }

 private:
  HostError WrongView(const char* view) const {
    return HostError("item " + (id_ ? id_->Name() : std::string("(no identity)")) + " is not a " + view);
  }
  DDItemIdPtr id_;
};

// An ordered host list. Add(item, before, after): before 1 inserts at the front, 0/0 appends;
// before N > 1 inserts ahead of the N-th entry, after N behind it (1-based).
template <class T>
class DDList {
 public:
  void Add(T item, std::int32_t before = 0, std::int32_t after = 0) {
    const auto size = static_cast<std::int32_t>(items_.size());
    if (before < 0 || after < 0 || (before > 0 && after > 0)) throw HostError("list Add: invalid position");
    if (before > std::max(size, 1) || after > size) throw HostError("list Add: position out of range");
    std::int32_t at = before > 0 ? before - 1 : after > 0 ? after : size;
    items_.insert(items_.begin() + at, std::move(item));
  }
  std::size_t Count() const { return items_.size(); }
  const T& Item(std::size_t index) const {
    if (index >= items_.size()) throw HostError("list Item: index out of range");
    return items_[index];
  }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<T> items_;
};

using DDRegistrationList = DDList<DDItemIdPtr>;
using DDItemIdList = DDList<DDItemIdPtr>;
using DDIndexValueList = DDList<std::int16_t>;

// The component model's item list: DDItem views in registration order, found by identity.
class DDItemList : public DDList<std::shared_ptr<DDItem>> {
 public:
  using DDList::Item;
  std::shared_ptr<DDItem> Item(const DDItemId& id) const {
    for (const auto& item : *this)
      if (item->Id() && *item->Id() == id) return item;
    throw HostError("no item " + id.Name() + " of kind " + std::to_string(id.Kind()));
  }
};

// Boolean flags by index; an index outside 0..N-1 is a failing host call.
template <std::size_t N>
class FlagSet {
 public:
  void Item(std::int32_t index, bool on) { bits_.set(Checked(index), on); }
  bool Item(std::int32_t index) const { return bits_.test(Checked(index)); }
  std::vector<std::int32_t> SetIndices() const {
    std::vector<std::int32_t> out;
    for (std::size_t i = 0; i < N; ++i)
      if (bits_.test(i)) out.push_back(static_cast<std::int32_t>(i));
    return out;
  }

 private:
  static std::size_t Checked(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= N) throw HostError("flag index out of range");
    return static_cast<std::size_t>(index);
  }
  std::bitset<N> bits_;
};

inline constexpr std::size_t kClassFlagCount = 13;

class DDClassSet : public FlagSet<kClassFlagCount> {};
class DDMethodClassSet : public FlagSet<kClassFlagCount> {};

// The host's sink for reference problems found while building items.
class DDDiagnostics {
 public:
  virtual ~DDDiagnostics() = default;
  virtual void Report(const std::string& message) { messages_.push_back(message); }
  const std::vector<std::string>& Messages() const { return messages_; }

 private:
  std::vector<std::string> messages_;
};

class DDByteArray {
 public:
  void SetSize(std::int32_t size) { bytes_.assign(static_cast<std::size_t>(size < 0 ? 0 : size), 0); }
  std::uint8_t GetAt(std::int32_t index) const { return bytes_.at(static_cast<std::size_t>(index)); }
  void SetAt(std::int32_t index, std::uint8_t value) { bytes_.at(static_cast<std::size_t>(index)) = value; }
  std::int32_t Size() const { return static_cast<std::int32_t>(bytes_.size()); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace ddc::host
