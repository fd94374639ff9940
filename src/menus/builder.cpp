#include "menus/builder.h"

#include <cstdio>
#include <memory>
#include <string>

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
  ctx.model.Diagnostics()->Report(position + std::string(problem));
}

bool Showable(std::int32_t kind) {
  return kind == kVariableKind || kind == kMenuKind || kind == kEditDisplayKind || kind == kMethodKind;
}

std::shared_ptr<DDItem> Element(const BuildContext& ctx, std::string_view array, std::int32_t index) {
  auto found = ctx.kernel.GetArray(*NewItemId(std::string(array), kArrayKind));
  return ctx.kernel.GetArrayElement(*found->AsItem()->AsArray(), DDValue(index));
}

std::shared_ptr<DDItem> Member(const BuildContext& ctx, DDItem& collection, std::string_view name) {
  return ctx.kernel.GetCollectionMember(*collection.AsCollection(), DDValue(std::string(name)));
}

struct ItemAppender {
  const BuildContext& ctx;
  const MenuEntry& menu;
  DDMenu& obj;

  void operator()(const Shown& s) {
    if (s.when && !variables::Evaluate(ctx, *s.when)) return;
    auto item = std::make_shared<DDMenuItem>();
    item->Item(NewItemId(std::string(s.name), s.kind));
    Append(item);
  }
  void operator()(const ArrayElement& s) {
    auto item = std::make_shared<DDMenuItem>();
    if (auto element = Element(ctx, s.array, s.index))
      item->Item(element->Id());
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
    auto item = std::make_shared<DDMenuItem>();
    auto collection = ctx.kernel.GetCollection(*NewItemId(std::string(s.collection), kCollectionKind));
    auto found = Member(ctx, *collection->AsItem(), s.member);
    if (!found)
      throw HostError("menu " + std::string(menu.name) + ": collection " + std::string(s.collection) +
                      " has no member " + std::string(s.member));
    item->Item(found->Id());
    if (s.option) item->Option(s.option->index, true);
    Append(item);
  }

  // Nothing, reported, unless the element and its member exist and the member can be shown.
  DDItemIdPtr ResolveMember(const ElementMember& s) {
    auto element = Element(ctx, s.array, s.index);
    if (!element) Report(ctx, s.at, kNothing);
    auto found = element ? Member(ctx, *element, s.member) : nullptr;
    if (!found) {
      Report(ctx, s.at, kNothing);
      return nullptr;
    }
    if (!Showable(found->Id()->Kind())) {
      Report(ctx, s.at, kNotShowable);
      return nullptr;
    }
    return found->Id();
  }
  void Append(const std::shared_ptr<DDMenuItem>& item) { obj.Items()->Add(item, 0, 0); }
};

}  // namespace

void BuildMenu(const BuildContext& ctx, const MenuEntry& entry, DDMenu& obj) {
  if (entry.definition.label) obj.Label(std::string(*entry.definition.label));
  obj.Items(std::make_shared<DDMenuItemList>());
  ItemAppender append{ctx, entry, obj};
  for (const auto& item : entry.definition.items) std::visit(append, item);
}

}  // namespace ddc::menus
