/*
 * Turns a variable definition, a list of steps, into calls on a host variable object.
 * BuildAttributes visits every step in declared order through StepApplier, while BuildValidity
 * applies only Validity steps. Device-dependent values are resolved at build time: a Choice or
 * Cond reads its selector's current value by name through CurrentValue, and a Guarded value picks
 * between its value and a further spec. Classes and Handling steps clear their flags before
 * setting their own, so a later step of the same kind replaces rather than adds.
 */
#include "variables/engine.h"

#include <algorithm>
#include <memory>
#include <string>

#include "ddc/device_layout.h"
#include "frame/host_answer.h"
#include "frame/item_ids.h"

namespace ddc::variables {

using namespace ddc::host;

namespace {

// Defaults written by every Arithmetic step: scaling factor 1, scaling mode 0, and display and
// edit format "%G". They hold until a later format step replaces them.
constexpr std::int16_t kDefaultScalingFactor = 1;
constexpr std::int16_t kDefaultScalingMode = 0;
constexpr const char* kDefaultFormat = "%G";

// The case matching the selector's current value, read once; nothing when no case matches.
const DDValue* MatchingCase(const BuildContext& ctx, const Choice& choice) {
  // The selector is read once, so every case compares against the same value, and the first equal
  // case wins.
  const DDValue selector = CurrentValue(ctx, choice.var);
  for (const auto& [when, value] : choice.cases)
    if (selector == when) return &value;
  return nullptr;
}

// A constant is returned as is. A Guarded value recurses into otherwise, so guards can chain. A
// Choice yields its matching case or its fallback. With distance_range(x), selector 44 gives
// 131.234, while 48 matches no case and gives x.
DDValue Resolve(const BuildContext& ctx, const ValueSpec& wanted) {
  if (const auto* constant = std::get_if<DDValue>(&wanted)) return *constant;
  if (const auto* guarded = std::get_if<Guarded>(&wanted))
    return Evaluate(ctx, guarded->when) ? guarded->value : Resolve(ctx, guarded->otherwise);
  const auto& choice = std::get<Choice>(wanted);
  const DDValue* match = MatchingCase(ctx, choice);
  return match ? *match : choice.fallback;
}

// The resolved value must hold a string; otherwise std::get throws std::bad_variant_access.
std::string ResolveText(const BuildContext& ctx, const ValueSpec& wanted) {
  return std::get<std::string>(Resolve(ctx, wanted).Get());
}

// Clears each of the kClassFlagCount flags, so a Classes step leaves exactly its own flags set.
void ResetClassSet(DDClassSet& set) {
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(kClassFlagCount); ++i) set.Item(i, false);
}

// Both handling flags are cleared, so a Handling step leaves exactly its own flags set.
void ResetHandling(DDVariable& obj) {
  obj.Handling(kHandlingWrite, false);
  obj.Handling(kHandlingRead, false);
}

// The description of the entry with the same value in a standard table variable, reached
// through the generic item view as a host hands it out.
std::string CopiedDescription(const BuildContext& ctx, std::string_view name, std::int64_t value) {
  // Walks from the named variable to its item view, its variable view, its type and finally the
  // entry. Each hop is checked by Required, and an entry without a description yields an empty
  // text.
  const auto table_var = Required(ctx.kernel.GetVariable(*frame::ItemId(name, kVariableKind)), "variable ", name);
  const auto item = Required(table_var->AsItem(), "the item view of ", name);
  const auto view = Required(item->AsVariable(), "variable ", name);
  const auto entry = Required(view->Type(), "the type of ", name)->EnumValue(static_cast<std::int32_t>(value));
  return Required(entry, "entry ", std::to_string(value), " of ", name)->Description().value_or("");
}

// The highest value among enumeration entries or bits, whatever order they are declared in.
template <class Entries>
std::int32_t HighestValue(const Entries& entries) {
  // Compares values, not positions: distance_units() declares 45, 44, 49, 47 and gives 49.
  const auto highest =
      std::max_element(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.value < b.value; });
  return static_cast<std::int32_t>(highest->value);
}

// A new status class set: the listed indices are set true, then one output class is added per
// declared output, carrying its kind and flags 0 and 1.
std::shared_ptr<DDStatusClassSet> NewStatusClasses(const StatusClasses& classes) {
  auto set = std::make_shared<DDStatusClassSet>();
  for (auto index : classes.indices) set->Item(index, true);
  set->OutputClasses(std::make_shared<DDOutputClassList>());
  for (const auto& out : classes.outputs) {
    auto output = std::make_shared<DDOutputClass>();
    output->Kind(out.kind);
    output->Flag(0, out.flag0);
    output->Flag(1, out.flag1);
    set->OutputClasses()->Add(output);
  }
  return set;
}

// Visitor over the Step variant, with one overload per step kind. It holds references, so it must
// not outlive the build call that creates it.
struct StepApplier {
  const BuildContext& ctx;
  DDVariable& obj;

  // Used only in Required's texts; falls back to a generic name when the variable has no id.
  std::string_view Name() const { return obj.Id() ? std::string_view(obj.Id()->Name()) : "the variable"; }
  // Steps that touch the type need one already present; an Arithmetic step creates one for every
  // kind except unsigned.
  std::shared_ptr<DDVarType> Type() const { return Required(obj.Type(), "the type of ", Name()); }

  void operator()(const Label& s) { obj.Label(s.text); }
  void operator()(const Help& s) { obj.Help(s.text); }
  void operator()(const Unit& s) {
    // A non-Choice unit always sets the resolved text.
    if (!std::holds_alternative<Choice>(s.text)) {
      obj.ConstantUnit(ResolveText(ctx, s.text));
      return;
    }
    // A chosen unit is cleared first; an empty fallback leaves it so.
    obj.ConstantUnit("");
    const DDValue chosen = Resolve(ctx, s.text);
    // With an empty fallback, selector 44 on a by_distance_unit unit sets "ft", while 48 leaves
    // the unit empty. A non-string result also leaves it empty.
    if (const auto* text = std::get_if<std::string>(&chosen.Get()); text && !text->empty()) obj.ConstantUnit(*text);
  }
  void operator()(const Classes& s) {
    const auto set = Required(obj.ClassSet(), "the class set of ", Name());
    ResetClassSet(*set);
    // Without a condition the then_flags apply; with one, the else_flags apply when it is false.
    const bool holds = !s.when || Evaluate(ctx, *s.when);
    for (auto flag : holds ? s.then_flags : s.else_flags) set->Item(flag, true);
  }
  void operator()(const Handling& s) {
    ResetHandling(obj);
    const bool holds = !s.when || Evaluate(ctx, *s.when);
    for (auto flag : holds ? s.then_flags : s.else_flags) obj.Handling(flag, true);
  }
  void operator()(const Validity& s) {
    if (!s.rule) {
      obj.Valid(s.constant);
      return;
    }
    // Set true first and then overwritten by the rule's result, so the final state is the rule's
    // value.
    obj.Valid(true);
    obj.Valid(Evaluate(ctx, *s.rule));
  }
  void operator()(const Arithmetic& s) {
    // An unsigned step reconfigures the type already attached, which must exist; every other kind
    // gets a fresh type object.
    if (s.kind != host::kUnsignedType) obj.Type(std::make_shared<DDVarType>());
    const auto type = Type();
    type->Kind(s.kind);
    // Without a size, the earlier size stays.
    if (s.size) type->Size(*s.size);
    type->ScalingFactor(DDValue(kDefaultScalingFactor));
    type->DisplayFormat(kDefaultFormat);
    type->EditFormat(kDefaultFormat);
    type->ScalingMode(kDefaultScalingMode);
  }
  void operator()(const DisplayFormat& s) { Type()->DisplayFormat(ResolveText(ctx, s.format)); }
  void operator()(const EditFormat& s) { Type()->EditFormat(ResolveText(ctx, s.format)); }
  void operator()(const Formats& s) {
    const auto type = Type();
    type->EditFormat(s.format);
    type->DisplayFormat(s.format);
  }
  // Limits are stored under device::kLimitRange and may be Choices resolved against current
  // values.
  void operator()(const MinValue& s) { Type()->MinValue(device::kLimitRange, Resolve(ctx, s.value)); }
  void operator()(const MaxValue& s) { Type()->MaxValue(device::kLimitRange, Resolve(ctx, s.value)); }
  void operator()(const Enumerated& s) {
    const auto type = Type();
    type->Kind(host::kEnumeratedType);
    type->Size(s.size);
    type->MaxEnumValue(HighestValue(s.entries));
    for (const auto& e : s.entries) {
      auto entry = std::make_shared<DDEnumValue>();
      entry->Value(static_cast<std::int32_t>(e.value));
      // With copy_from set, the description comes from the entry with the same value in the named
      // variable, and the help is left empty.
      entry->Description(e.copy_from.empty() ? e.description : CopiedDescription(ctx, e.copy_from, e.value));
      entry->Help(e.copy_from.empty() ? e.help : "");
      type->EnumValue(static_cast<std::int32_t>(e.value), entry);
    }
  }
  void operator()(const BitEnumerated& s) {
    const auto type = Type();
    type->Kind(host::kBitEnumeratedType);
    type->Size(s.size);
    type->MaxBitValue(HighestValue(s.bits));
    for (const auto& b : s.bits) {
      auto bit = std::make_shared<DDBitEnumValue>();
      bit->Value(static_cast<std::int32_t>(b.value));
      bit->Description(b.copy_from.empty() ? b.description : CopiedDescription(ctx, b.copy_from, b.value));
      // Bits carry no help, action or functional class; status classes are attached only when
      // declared.
      bit->Help("");
      bit->Action(nullptr);
      bit->FunctionalClass(nullptr);
      bit->StatusClasses(b.status ? NewStatusClasses(*b.status) : nullptr);
      type->BitEnumValue(static_cast<std::int32_t>(b.value), bit);
    }
  }
  void operator()(const Sized& s) {
    const auto type = Type();
    type->Kind(s.kind);
    type->Size(s.size);
  }
  void operator()(const IndexType& s) {
    const std::string name(s.array);
    const auto type = Type();
    type->Kind(host::kIndexType);
    type->Size(s.size);
    // The index values are rebuilt from the array's elements. An element without an index counts
    // as 0, and each index is narrowed to int16.
    type->IndexedArray(ArrayView(ctx, s.array));
    type->IndexValues(std::make_shared<DDIndexValueList>());
    const auto indexed = Required(type->IndexedArray(), "array ", name);
    const auto elements = Required(indexed->Elements(), "the elements of ", name);
    for (const auto& element : *elements) {
      const auto index = Required(element, "an element of ", name)->Index().value_or(0);
      type->IndexValues()->Add(static_cast<std::int16_t>(index));
    }
  }
  void operator()(const Actions& s) {
    auto list = std::make_shared<DDRegistrationList>();
    // Each method goes to the front, so the last is added first.
    for (auto it = s.methods.rbegin(); it != s.methods.rend(); ++it)
      list->Add(frame::ItemId(*it, kMethodKind), 1, 0);
    // The new list replaces the chosen action list; the other two are left untouched.
    switch (s.list) {
      case ActionList::kPostEdit: obj.PostEditActions(list); break;
      case ActionList::kPostRead: obj.PostReadActions(list); break;
      case ActionList::kPostWrite: obj.PostWriteActions(list); break;
    }
  }
};

}  // namespace

DDValue CurrentValue(const BuildContext& ctx, std::string_view name) {
  // Looked up by name on every call, with no caching, so each read sees the host's present value.
  return Required(ctx.kernel.GetVariable(*frame::ItemId(name, kVariableKind)), "variable ", name)->Value();
}

std::shared_ptr<DDItemArray> ArrayView(const BuildContext& ctx, std::string_view array) {
  const auto found = Required(ctx.kernel.GetArray(*frame::ItemId(array, kArrayKind)), "array ", array);
  // Two checked hops, item view then array view, after the checked lookup.
  return Required(Required(found->AsItem(), "the item view of ", array)->AsArray(), "the array view of ", array);
}

bool Evaluate(const BuildContext& ctx, const Cond& cond) {
  bool result = false;
  switch (cond.op) {
    case Cond::Op::kEq:
      // The lookup sits left of ||, so every listed value is compared even after a match. kEq
      // holds when the variable equals any listed value, e.g. values {0, 2} hold for 0 or 2.
      for (auto value : cond.values) result = (CurrentValue(ctx, cond.var) == value) || result;
      return result;
    case Cond::Op::kGt0: return CurrentValue(ctx, cond.var) > 0;
    case Cond::Op::kAny:
      for (const auto& term : cond.terms) result = Evaluate(ctx, term) || result;
      return result;
    // kAll starts true and is false if any term is false. Every term is still evaluated.
    case Cond::Op::kAll:
      result = true;
      for (const auto& term : cond.terms) result = Evaluate(ctx, term) && result;
      return result;
    // Only the first term is negated.
    case Cond::Op::kNot: return !Evaluate(ctx, cond.terms.front());
  }
  return false;
}

void BuildAttributes(const BuildContext& ctx, const Definition& def, DDVariable& obj) {
  StepApplier apply{ctx, obj};
  // Declared order matters: a later step of the same kind overwrites an earlier one.
  for (const auto& step : def) std::visit(apply, step);
}

void BuildValidity(const BuildContext& ctx, const Definition& def, DDVariable& obj) {
  StepApplier apply{ctx, obj};
  // Only Validity steps run here, so types, labels and classes stay as the attribute builder left
  // them.
  for (const auto& step : def)
    if (const auto* validity = std::get_if<Validity>(&step)) apply(*validity);
}

}  // namespace ddc::variables
