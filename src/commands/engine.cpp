/*
 * Turns a command definition into the host's command object. Build sets the number and operation,
 * appends one host transaction per defined transaction and installs a new response-code list. Each
 * transaction's lines are walked twice, once per direction. ItemApplier turns each line into a
 * data item: a named variable, a constant, or a reference resolved at that moment against the
 * host's arrays. A resolution failure goes to the model's diagnostics sink with the definition's
 * position and leaves the item's reference unset.
 */
#include "commands/engine.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "ddc/item_names.h"
#include "frame/host_answer.h"
#include "frame/item_ids.h"
#include "variables/engine.h"

namespace ddc::commands {

using namespace ddc::host;

namespace {

constexpr std::string_view kEvaluatesToNothing = ": reference evaluates to Nothing";
constexpr std::string_view kMustBeVariable = ": reference must evaluate to variable";
constexpr std::int16_t kPrimaryVariable = 1;

// The file, then line and column right-aligned in four and three characters: "FILE: 668, 94".
std::string PositionText(const Position& at) {
  char numbers[32];
  std::snprintf(numbers, sizeof numbers, ":%4d,%3d", at.line, at.column);
  return std::string(at.file) + numbers;
}

void Report(const BuildContext& ctx, const Position& at, std::string_view problem) {
  Required(ctx.model.Diagnostics(), "the diagnostics sink")->Report(PositionText(at) + std::string(problem));
}

// A missing element is reported twice (no element, hence no member), a missing member once.
DDItemIdPtr Resolve(const BuildContext& ctx, const DynamicMember& ref) {
  const auto array = variables::ArrayView(ctx, names::dynamic_variables);
  // Element 1 of the dynamic variables array is the one used here. The member is then looked up by
  // name in that element's collection.
  const auto element = ctx.kernel.GetArrayElement(*array, DDValue(kPrimaryVariable));
  std::shared_ptr<DDItem> member;
  if (!element)
    Report(ctx, ref.at, kEvaluatesToNothing);
  else
    member = ctx.kernel.GetCollectionMember(*Required(element->AsCollection(), "the primary-variable collection"),
                                            DDValue(std::string(ref.member)));
  if (!member) {
    Report(ctx, ref.at, kEvaluatesToNothing);
    return nullptr;
  }
  auto id = Required(member->Id(), "the identity of member ", ref.member);
  // Only a variable is accepted. A member of any other kind yields nullptr after a report, just as
  // a missing one does.
  if (id->Kind() == kVariableKind) return id;
  Report(ctx, ref.at, kMustBeVariable);
  return nullptr;
}

// The element at the index variable's current value, whatever its kind.
DDItemIdPtr Resolve(const BuildContext& ctx, const Indexed& ref) {
  const auto array = variables::ArrayView(ctx, ref.array);
  // The index is read when the command is built, so the item follows whatever value the index
  // variable holds at that moment. A rebuild after the index changes points the item at another
  // element.
  const auto element = ctx.kernel.GetArrayElement(*array, variables::CurrentValue(ctx, ref.index));
  if (element) return Required(element->Id(), "the identity of an element of ", ref.array);
  Report(ctx, ref.at, kEvaluatesToNothing);
  return nullptr;
}

struct ItemApplier {
  const BuildContext& ctx;
  DDDataItem& item;

  void operator()(const Variable& v) const {
    item.Type(kDataItemReference);
    item.Reference(frame::ItemId(v.name, kVariableKind));
    item.Mask(v.mask);
    // An indexed variable gets both the info and the index flag; a plain one leaves both flags
    // untouched.
    if (v.index) {
      item.InfoFlag(true);
      item.IndexFlag(true);
    }
  }
  void operator()(const Constant& c) const {
    item.Type(kDataItemConstant);
    item.Constant(c.value);
  }
  void operator()(const DynamicMember& ref) const { Resolved(ref); }
  void operator()(const Indexed& ref) const { Resolved(ref); }

  // The item is kept with a Nothing reference when the reference does not resolve.
  template <class Ref>
  void Resolved(const Ref& ref) const {
    item.Type(kDataItemReference);
    if (auto id = Resolve(ctx, ref)) item.Reference(std::move(id));
    // The mask is cleared whether or not resolution succeeded, so a reference resolved through an
    // array never carries one.
    item.Mask(0);
  }
};

// Each item goes to the front, so the last is built first and the list ends in wire order.
void AddItems(const BuildContext& ctx, const Transaction& def, Direction direction, DDDataItemList& list) {
  // Example: for the lines request A, reply B, request C, the request pass builds C, skips B,
  // builds A, and the list reads A, C.
  for (auto line = def.lines.rbegin(); line != def.lines.rend(); ++line) {
    if (line->direction != direction) continue;
    auto item = std::make_shared<DDDataItem>();
    std::visit(ItemApplier{ctx, *item}, line->item);
    list.Add(item, 1, 0);
  }
}

std::shared_ptr<DDTransaction> BuildTransaction(const BuildContext& ctx, const Transaction& def) {
  auto transaction = std::make_shared<DDTransaction>();
  transaction->Number(def.number);
  auto request_items = std::make_shared<DDDataItemList>();
  auto reply_items = std::make_shared<DDDataItemList>();
  // The lists are attached before they are filled; both are shared pointers, so the items added
  // below reach the transaction.
  transaction->Request(request_items);
  transaction->Reply(reply_items);
  AddItems(ctx, def, Direction::kRequest, *request_items);
  AddItems(ctx, def, Direction::kReply, *reply_items);
  return transaction;
}

void AddResponseCodes(const std::vector<ResponseCode>& defs, DDResponseCodeList& list) {
  for (const auto& def : defs) {
    auto code = std::make_shared<DDResponseCode>();
    code->Value(def.value);
    code->Type(def.response_class);
    code->Description(std::string(def.description));
    code->Help("");
    list.Add(code, 0, 0);
  }
}

}  // namespace

void Build(const BuildContext& ctx, const CommandEntry& entry, DDCommand& obj) {
  const auto& def = entry.definition;
  obj.Number(def.number);
  obj.Operation(def.operation);
  // The host's list is not cleared. A definition with two transactions leaves four after a second
  // build of the same object.
  const auto transactions = Required(obj.Transactions(), "the transaction list of ", entry.name);
  for (const auto& transaction : def.transactions) transactions->Add(BuildTransaction(ctx, transaction), 0, 0);
  auto codes = std::make_shared<DDResponseCodeList>();
  obj.ResponseCodes(codes);
  AddResponseCodes(def.response_codes, *codes);
}

}  // namespace ddc::commands
