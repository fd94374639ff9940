/*
 * Turns one menu entry into calls on the host's menu object. Each item variant is resolved to an
 * item identity, directly or through the kernel for array elements and collection members, and
 * appended to a fresh item list in definition order. ItemAppender keeps the build context, the
 * entry and the target menu for the whole visit, so every overload reports against the same source
 * and appends to the same list. An unresolved reference is reported with its source position,
 * while a conditioned item whose condition fails is skipped.
 */
#include "menus/builder.h"

#include <cstdio>
#include <memory>
#include <string>

#include "frame/host_answer.h"
#include "frame/item_ids.h"
#include "variables/engine.h"

namespace ddc::menus {

using namespace ddc::host;

namespace {

constexpr const char* kMenuSource = "X7/10/0102/krxsmenu";
constexpr const char* kNothing = "reference evaluates to Nothing";
constexpr const char* kNotShowable = "reference must evaluate to variables, menus, edit displays, or methods ";

// Line right-aligned in four places, column in three, as the source positions always read.
void Report(const BuildContext& ctx, SourcePosition at, const char* problem) {
  char position[64];
  std::snprintf(position, sizeof position, "%s:%4d,%3d: ", kMenuSource, at.line, at.column);
  Required(ctx.model.Diagnostics(), "the diagnostics")->Report(position + std::string(problem));
}

// Only these four kinds pass ResolveMember; a member of any other kind is reported and gets no
// identity.
bool Showable(std::int32_t kind) {
  return kind == kVariableKind || kind == kMenuKind || kind == kEditDisplayKind || kind == kMethodKind;
}

// The kernel's answer is narrowed twice, to its item view and then to its array view, each step
// checked by Required with the array's name.
std::shared_ptr<DDItemArray> ArrayView(const BuildContext& ctx, const std::string& name) {
  const auto array = Required(ctx.kernel.GetArray(*frame::ItemId(name, kArrayKind)), "array ", name);
  return Required(Required(array->AsItem(), "the item view of ", name)->AsArray(), "array ", name);
}

std::shared_ptr<DDCollection> CollectionView(const BuildContext& ctx, const std::string& name) {
  const auto collection =
      Required(ctx.kernel.GetCollection(*frame::ItemId(name, kCollectionKind)), "collection ", name);
  return Required(Required(collection->AsItem(), "the item view of ", name)->AsCollection(), "collection ", name);
}

// Elements and members may be missing; a host answers nothing for them.
std::shared_ptr<DDItem> Element(const BuildContext& ctx, const std::string& array, std::int32_t index) {
  return ctx.kernel.GetArrayElement(*ArrayView(ctx, array), DDValue(index));
}
std::shared_ptr<DDItem> Member(const BuildContext& ctx, const DDCollection& collection, std::string_view name) {
  return ctx.kernel.GetCollectionMember(collection, DDValue(std::string(name)));
}

DDItemIdPtr IdentityOf(const DDItem& item, const std::string& what) {
  return Required(item.Id(), "the identity of ", what);
}

struct ItemAppender {
  const BuildContext& ctx;
  const MenuEntry& menu;
  DDMenu& obj;

  void operator()(const Shown& s) {
    // The condition is evaluated once, at build time; when it fails no menu item is appended at
    // all, unlike the unresolved references below.
    if (s.when && !variables::Evaluate(ctx, *s.when)) return;
    auto item = std::make_shared<DDMenuItem>();
    item->Item(frame::ItemId(s.name, s.kind));
    Append(item);
  }
  void operator()(const ArrayElement& s) {
    const std::string array(s.array);
    auto item = std::make_shared<DDMenuItem>();
    // A missing element is reported, but the item is still appended with no identity set.
    if (const auto element = Element(ctx, array, s.index))
      item->Item(IdentityOf(*element, "element " + std::to_string(s.index) + " of " + array));
    else
      Report(ctx, s.at, kNothing);
    Append(item);
  }
  void operator()(const ElementMember& s) {
    auto item = std::make_shared<DDMenuItem>();
    item->Item(ResolveMember(s));
    if (s.option) item->Option(s.option->index, true);
    Append(item);
  }
  void operator()(const CollectionMember& s) {
    const std::string what = "member " + std::string(s.member) + " of " + std::string(s.collection) + " in menu " +
                             std::string(menu.name);
    auto item = std::make_shared<DDMenuItem>();
    // No source position here: a missing member is not reported but left to Required, and its kind
    // is not checked against Showable.
    const auto found = Required(Member(ctx, *CollectionView(ctx, std::string(s.collection)), s.member), what);
    item->Item(IdentityOf(*found, what));
    if (s.option) item->Option(s.option->index, true);
    Append(item);
  }

  // Nothing, reported, unless the element and its member exist and the member can be shown.
  DDItemIdPtr ResolveMember(const ElementMember& s) {
    const std::string array(s.array);
    const std::string what =
        "member " + std::string(s.member) + " of element " + std::to_string(s.index) + " of " + array;
    const auto element = Element(ctx, array, s.index);
    if (!element) Report(ctx, s.at, kNothing);
    // A member is looked up only when the element was found, and that element must have a
    // collection view.
    const auto found =
        element ? Member(ctx, *Required(element->AsCollection(), "the collection at ", what), s.member) : nullptr;
    if (!found) {
      Report(ctx, s.at, kNothing);
      return nullptr;
    }
    auto id = IdentityOf(*found, what);
    if (!Showable(id->Kind())) {
      Report(ctx, s.at, kNotShowable);
      return nullptr;
    }
    return id;
  }
  void Append(const std::shared_ptr<DDMenuItem>& item) {
    Required(obj.Items(), "the items of menu ", menu.name)->Add(item, 0, 0);
  }
};

}  // namespace

// The item list is replaced before the visit because Append fetches it from obj on each call.
void BuildMenu(const BuildContext& ctx, const MenuEntry& entry, DDMenu& obj) {
  if (entry.definition.label) obj.Label(std::string(*entry.definition.label));
  obj.Items(std::make_shared<DDMenuItemList>());
  ItemAppender append{ctx, entry, obj};
  for (const auto& item : entry.definition.items) std::visit(append, item);
}

}  // namespace ddc::menus
