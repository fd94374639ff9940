/*
 * Plain data holders for menus and methods, each field set and read through a pair of overloads
 * with the same name. A DDMenu has an optional label and a shared list of DDMenuItem entries, and
 * each entry names an item by id and has a set of on/off option flags. DDMethod has a label, help
 * text, a class set and a validity flag. Both override an As...() accessor that returns the object
 * itself through Self<T>().
 */
#pragma once
// Menus and methods.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ddc/host/item.h"

namespace ddc::host {

// Number of option flags in each DDMenuItem's options_ set.
inline constexpr std::size_t kMenuOptionCount = 32;

class DDMenuItem {
 public:
  void Item(DDItemIdPtr id) { item_ = std::move(id); }
  const DDItemIdPtr& Item() const { return item_; }
  void Option(std::int32_t index, bool on) { options_.Item(index, on); }
  bool Option(std::int32_t index) const { return options_.Item(index); }
  // Returns only the indices of the options that are on, as SetIndices reports them, and not the
  // whole flag set.
  std::vector<std::int32_t> Options() const { return options_.SetIndices(); }

 private:
  DDItemIdPtr item_;
  FlagSet<kMenuOptionCount> options_;
};
using DDMenuItemList = DDList<std::shared_ptr<DDMenuItem>>;

class DDMenu : public DDItem {
 public:
  std::shared_ptr<DDMenu> AsMenu() override { return Self<DDMenu>(); }
  void Label(std::string text) { label_ = std::move(text); }
  const std::optional<std::string>& Label() const { return label_; }
  // Stores the caller's shared list as it is, so edits made through another holder of the same
  // pointer show up here.
  void Items(std::shared_ptr<DDMenuItemList> l) { items_ = std::move(l); }
  const std::shared_ptr<DDMenuItemList>& Items() const { return items_; }

 private:
  std::optional<std::string> label_;
  std::shared_ptr<DDMenuItemList> items_;
};

// A new method is valid.
class DDMethod : public DDItem {
 public:
  std::shared_ptr<DDMethod> AsMethod() override { return Self<DDMethod>(); }
  void Label(std::string text) { label_ = std::move(text); }
  const std::optional<std::string>& Label() const { return label_; }
  void Help(std::string text) { help_ = std::move(text); }
  const std::optional<std::string>& Help() const { return help_; }
  const std::shared_ptr<DDMethodClassSet>& ClassSet() const { return class_set_; }
  void Valid(bool valid) { valid_ = valid; }
  bool Valid() const { return valid_; }

 private:
  std::optional<std::string> label_;
  std::optional<std::string> help_;
  // Created when the method is built and never replaced, since there is no setter, so ClassSet()
  // is never null and callers change the set in place.
  std::shared_ptr<DDMethodClassSet> class_set_ = std::make_shared<DDMethodClassSet>();
  bool valid_ = true;
};

}  // namespace ddc::host
