/*
 * Item kinds that link other items by id. A refresh relation pairs trigger items with the items to
 * refresh. A unit relation ties one unit item to the items it covers. Arrays and collections hold
 * shared lists of elements or members. DDMemberBase adds the item reference to DDDescribed for
 * both kinds of entry; an element adds an optional integer index and a member adds an optional
 * name. Each DDItem subclass overrides its As...() accessor to return itself through Self<T>().
 * Every list pointer stays null until its setter stores one.
 */
#pragma once
// Refresh and unit relations, item arrays and collections.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ddc/host/item.h"

namespace ddc::host {

// The two id lists are set separately; nothing here requires either to be present or checks how
// they relate.
class DDRefreshRelation : public DDItem {
 public:
  std::shared_ptr<DDRefreshRelation> AsRefreshRelation() override { return Self<DDRefreshRelation>(); }
  void TriggerItems(std::shared_ptr<DDItemIdList> l) { triggers_ = std::move(l); }
  const std::shared_ptr<DDItemIdList>& TriggerItems() const { return triggers_; }
  void RefreshItems(std::shared_ptr<DDItemIdList> l) { refresh_ = std::move(l); }
  const std::shared_ptr<DDItemIdList>& RefreshItems() const { return refresh_; }

 private:
  std::shared_ptr<DDItemIdList> triggers_;
  std::shared_ptr<DDItemIdList> refresh_;
};

class DDUnitRelation : public DDItem {
 public:
  std::shared_ptr<DDUnitRelation> AsUnitRelation() override { return Self<DDUnitRelation>(); }
  // The unit is a single id, kept apart from the list of items it applies to.
  void UnitItem(DDItemIdPtr id) { unit_ = std::move(id); }
  const DDItemIdPtr& UnitItem() const { return unit_; }
  void Items(std::shared_ptr<DDItemIdList> l) { items_ = std::move(l); }
  const std::shared_ptr<DDItemIdList>& Items() const { return items_; }

 private:
  DDItemIdPtr unit_;
  std::shared_ptr<DDItemIdList> items_;
};

// What array elements and collection members share: the referenced item and two texts.
class DDMemberBase : public DDDescribed {
 public:
  void Item(DDItemIdPtr id) { item_ = std::move(id); }
  const DDItemIdPtr& Item() const { return item_; }

 private:
  DDItemIdPtr item_;
};

// An element built without a call to Index keeps an empty optional, not 0, so readers can tell an
// unset index from index 0.
class DDArrayElement : public DDMemberBase {
 public:
  void Index(std::int32_t index) { index_ = index; }
  const std::optional<std::int32_t>& Index() const { return index_; }

 private:
  std::optional<std::int32_t> index_;
};
using DDArrayElementList = DDList<std::shared_ptr<DDArrayElement>>;

// Name is optional in the same way, so a member with no name stays distinct from one named with an
// empty string.
class DDCollectionMember : public DDMemberBase {
 public:
  void Name(std::string name) { name_ = std::move(name); }
  const std::optional<std::string>& Name() const { return name_; }

 private:
  std::optional<std::string> name_;
};
using DDCollectionMemberList = DDList<std::shared_ptr<DDCollectionMember>>;

class DDItemArray : public DDItem {
 public:
  std::shared_ptr<DDItemArray> AsArray() override { return Self<DDItemArray>(); }
  void Label(std::string text) { label_ = std::move(text); }
  const std::optional<std::string>& Label() const { return label_; }
  // Elements() is null until a list is set here, so callers must test the pointer before walking
  // it.
  void Elements(std::shared_ptr<DDArrayElementList> l) { elements_ = std::move(l); }
  const std::shared_ptr<DDArrayElementList>& Elements() const { return elements_; }

 private:
  std::optional<std::string> label_;
  std::shared_ptr<DDArrayElementList> elements_;
};

class DDCollection : public DDItem {
 public:
  std::shared_ptr<DDCollection> AsCollection() override { return Self<DDCollection>(); }
  void Label(std::string text) { label_ = std::move(text); }
  const std::optional<std::string>& Label() const { return label_; }
  // Members are kept in whatever order the caller's list holds them; nothing here sorts them or
  // rejects duplicate names.
  void Members(std::shared_ptr<DDCollectionMemberList> l) { members_ = std::move(l); }
  const std::shared_ptr<DDCollectionMemberList>& Members() const { return members_; }

 private:
  std::optional<std::string> label_;
  std::shared_ptr<DDCollectionMemberList> members_;
};

}  // namespace ddc::host
