/*
 * Wraps the data model that CreateDataModel returns and forwards every call to it, then patches
 * the variable, command and array objects it computed with definitions taken from the tables in
 * standin. A variable is rebuilt when the computed type has kind 0, a command when its number is
 * 0, and an array when its element list is null. An Override entry rebuilds the variable whatever
 * the real model produced. The builders read live values through the kernel, so a variable's write
 * permission and an array-indexed item's reference reflect the device state at the moment the
 * kernel asks for that item.
 */
#pragma once
// The description as far as it is built, with stand-ins for the commands, arrays and variables
// it does not build yet, so that the simulated transmitter can be driven through the real item
// names. A stand-in applies only while the component leaves its item empty (a variable without
// type kind, a command without number, an array without elements), so the real definitions take
// over as they arrive.

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ddc/access_codes.h"
#include "ddc/component.h"
#include "ddc/IDDDataModel.h"

namespace ddc::test {

namespace standin {

using namespace ddc::host;

// --- Variables ---------------------------------------------------------------------------------

enum class Writable { kAlways, kNever, kUnlocked, kInCustomerUnitMode };

struct Variable {
  std::int32_t kind;
  std::int16_t size;  // 0: none
  // Each entry becomes a DDEnumValue keyed by its own value, so the entries are both the keys and
  // the allowed values.
  std::vector<std::int32_t> entries = {};
  // An empty bound sets nothing on the type, so that side of the range stays open.
  std::optional<double> min = {};
  std::optional<double> max = {};
  // Entries that name no rule need one of the unlock codes in force before they can be written.
  Writable writable = Writable::kUnlocked;
};

// Reads the current value of the named variable through the kernel; the other helpers use it to
// see the live device state.
inline const DDValue& ValueOf(IDDKernel& kernel, const std::string& name) {
  return kernel.GetVariable(*NewItemId(name, kVariableKind))->Value();
}

// Unlocked means the operation code equals any one of the three access codes; any other value,
// including 0, counts as locked.
inline bool IsUnlocked(IDDKernel& kernel) {
  const auto& code = ValueOf(kernel, "parOperationCode");
  return code == access::kUnlockCode1 || code == access::kUnlockCode2 || code == access::kUnlockCode3;
}

// Turns a rule into a yes or no using the device state at the moment of the call, so the answer
// holds only until the next rebuild of the variable.
inline bool MayWrite(IDDKernel& kernel, Writable writable) {
  switch (writable) {
    case Writable::kAlways: return true;
    case Writable::kNever: return false;
    case Writable::kUnlocked: return IsUnlocked(kernel);
    // Customer-unit mode means a level/ullage mode of 0 or 2, and the code must also be unlocked.
    // For example, mode 1 or 3 refuses the write even when unlocked, while mode 2 with the unlock
    // code allows it.
    case Writable::kInCustomerUnitMode: {
      const auto& mode = ValueOf(kernel, "parLevelUllageMode");
      return (mode == 0 || mode == 2) && IsUnlocked(kernel);
    }
  }
  // Reached only when writable holds a value outside the four enumerators, and then the write is
  // refused.
  return false;
}

// A fresh type, and write handling by the rule; read handling stays as it is.
inline void BuildVariable(IDDKernel& kernel, const Variable& v, DDVariable& obj) {
  // A new type replaces whatever type the real model attached, so no kind, range or entry from the
  // real definition survives.
  auto type = std::make_shared<DDVarType>();
  type->Kind(v.kind);
  // A size of 0 leaves the type's size unset; the float entries use this.
  if (v.size > 0) type->Size(v.size);
  for (auto entry : v.entries) {
    auto e = std::make_shared<DDEnumValue>();
    e->Value(entry);
    type->EnumValue(entry, e);
  }
  // Bounds go to position 0 of the type's minimum and maximum lists.
  if (v.min) type->MinValue(0, *v.min);
  if (v.max) type->MaxValue(0, *v.max);
  obj.Type(type);
  // Only write handling is set here. Because MayWrite runs now, a change to the operation code or
  // mode takes effect only when the kernel recomputes this variable.
  obj.Handling(kHandlingWrite, MayWrite(kernel, v.writable));
}

constexpr std::int32_t kFloat = 0, kSigned = 2, kUnsigned = 3, kEnum = 4, kIndex = 6;

// Builds a new map on each call, so every StandInDescription owns its own copy of the table.
inline std::map<std::string, Variable> Variables() {
  std::map<std::string, Variable> vars = {
      {"variable_array_index", {kIndex, 2}},
      {"Lin2index", {kSigned, 2, {}, 212, 243, Writable::kAlways}},
      {"parOperationMode", {kEnum, 1, {0, 1}, {}, {}, Writable::kAlways}},
      {"parTankShape", {kEnum, 1, {0, 245, 2, 3, 4, 5}}},
      {"parDistanceUnit", {kEnum, 1, {45, 44, 49, 47}}},
      {"parEmptyCalibration", {kFloat, 0, {}, 0, 40}},
      {"parOutputDamping", {kFloat, 0, {}, 0, 255}},
      {"parCurrentOutput", {kFloat, 0, {}, {}, {}, Writable::kNever}},
      {"parActualError", {kUnsigned, 2, {}, {}, {}, Writable::kNever}},
      {"parLevelUllageMode", {kEnum, 1, {0, 1, 2, 3}}},
      {"parLinearisation", {kEnum, 1, {0, 245, 241, 242, 4, 243}, {}, {}, Writable::kInCustomerUnitMode}},
      {"parCustomerUnit", {kEnum, 1, {57, 41, 43, 45}, {}, {}, Writable::kInCustomerUnitMode}},
  };
  // Adds the 32 linearisation table points, numbered 0 to 31. Each point is a level limited to
  // 0..100000 and a volume limited to -999999..999999, and both are always writable.
  for (int n = 0; n < 32; ++n) {
    vars["LEInputLevelManual_1_" + std::to_string(n)] = {kFloat, 0, {}, 0, 100000, Writable::kAlways};
    vars["LE_InputVolume_1_" + std::to_string(n)] = {kFloat, 0, {}, -999999, 999999, Writable::kAlways};
  }
  return vars;
}

// --- Arrays ------------------------------------------------------------------------------------

using Elements = std::vector<std::pair<std::int32_t, std::string>>;

// Maps each array name to its (index, variable name) elements. In variable_array_val the index is
// the parameter number, so index 25 selects parDistanceUnit.
inline std::map<std::string, Elements> Arrays() {
  std::map<std::string, Elements> arrays = {
      {"variable_array_val",
       {{0, "parOperationCode"}, {2, "parActualError"}, {25, "parDistanceUnit"}, {26, "parCustomerUnit"},
        {36, "parTankShape"}, {42, "parOutputDamping"}, {45, "parEmptyCalibration"}, {46, "parOperationMode"},
        {54, "parCurrentOutput"}, {55, "parLinearisation"}, {126, "parLevelUllageMode"}}},
  };
  // Each table point appears twice: at its position 0..31 in the plain arrays, and at 212 + n in
  // the _com arrays, which is the range 212..243 that Lin2index allows. For example, index 217
  // reaches LEInputLevelManual_1_5 and LE_InputVolume_1_5.
  for (int n = 0; n < 32; ++n) {
    const auto x = "LEInputLevelManual_1_" + std::to_string(n);
    const auto y = "LE_InputVolume_1_" + std::to_string(n);
    arrays["XValue_00_00"].emplace_back(n, x);
    arrays["YValue_00_00"].emplace_back(n, y);
    arrays["XValue_00_00_com"].emplace_back(212 + n, x);
    arrays["YValue_00_00_com"].emplace_back(212 + n, y);
  }
  return arrays;
}

// --- Commands ----------------------------------------------------------------------------------

// A data item: a plain reference (optionally masked), an index item, a constant, or an element
// of an array at the current value of an index variable.
struct Item {
  std::string name;
  // Passed to the data item unchanged; only hardware_revision and physical_signaling_code set a
  // mask in the command table.
  std::int32_t mask = 0;
  // Marks the request item whose value selects the element of an array item, by setting both the
  // info flag and the index flag.
  bool index = false;
  // When set, BuildItem ignores every other field and emits a constant item.
  std::optional<std::int16_t> constant = {};
  // When not empty, name holds the index variable rather than the referenced variable.
  std::string array = {};
};
inline Item ref(std::string name, std::int32_t mask = 0) { return {std::move(name), mask}; }
inline Item idx(std::string name) { return {std::move(name), 0, true}; }
inline Item cst(std::int16_t value) { return {"", 0, false, value}; }
// The array name goes into array and the index variable into name, which is the field order
// BuildItem reads back.
inline Item at(std::string array, std::string index) { return {std::move(index), 0, false, {}, std::move(array)}; }

// One request/reply pair of a command, with the number that tells the transaction apart.
struct Transaction {
  std::int32_t number;
  std::vector<Item> request;
  std::vector<Item> reply;
};

// Operation and the list of response codes the command may return, together with its transactions.
struct Command {
  std::int32_t number;
  std::int32_t operation;
  std::vector<Transaction> transactions;
  std::vector<std::int32_t> response_codes;
};

// Builds one data item. A constant returns early, before any mask or flag is set. An array item is
// resolved right now: the kernel's current value of the index variable picks the element, and the
// item refers to that element's variable.
inline std::shared_ptr<DDDataItem> BuildItem(IDDKernel& kernel, const Item& spec) {
  auto item = std::make_shared<DDDataItem>();
  if (spec.constant) {
    item->Type(kDataItemConstant);
    item->Constant(*spec.constant);
    return item;
  }
  item->Type(kDataItemReference);
  item->Mask(spec.mask);
  if (spec.index) {
    item->InfoFlag(true);
    item->IndexFlag(true);
  }
  if (spec.array.empty()) {
    item->Reference(NewItemId(spec.name, kVariableKind));
    return item;
  }
  auto array = kernel.GetArray(*NewItemId(spec.array, kArrayKind));
  // When the array has no element at the current index value, the item is returned with no
  // reference set.
  if (auto element = kernel.GetArrayElement(*array, ValueOf(kernel, spec.name))) item->Reference(element->Id());
  return item;
}

// Keeps the spec order, which is the order of the fields in the frame.
inline std::shared_ptr<DDDataItemList> BuildList(IDDKernel& kernel, const std::vector<Item>& items) {
  auto list = std::make_shared<DDDataItemList>();
  for (const auto& item : items) list->Add(BuildItem(kernel, item));
  return list;
}

// Transactions are added to the list the command object already holds, whereas the response codes
// replace that list with a fresh one.
inline void BuildCommand(IDDKernel& kernel, const Command& spec, DDCommand& obj) {
  obj.Number(spec.number);
  obj.Operation(spec.operation);
  for (const auto& t : spec.transactions) {
    auto transaction = std::make_shared<DDTransaction>();
    transaction->Number(t.number);
    transaction->Request(BuildList(kernel, t.request));
    transaction->Reply(BuildList(kernel, t.reply));
    obj.Transactions()->Add(transaction);
  }
  obj.ResponseCodes(std::make_shared<DDResponseCodeList>());
  for (auto value : spec.response_codes) {
    auto code = std::make_shared<DDResponseCode>();
    code->Value(value);
    obj.ResponseCodes()->Add(code);
  }
}

// Prefixes response_code and device_status, so every reply starts with the two status items. For
// example, Status({ref("tag")}) gives response_code, device_status, tag.
inline std::vector<Item> Status(std::vector<Item> data) {
  data.insert(data.begin(), {ref("response_code"), ref("device_status")});
  return data;
}

inline std::map<std::string, Command> Commands() {
  // The reply of the identity commands begins with the constant 254. The complementary masks 0xF8
  // and 0x07 put hardware_revision and physical_signaling_code into one byte.
  const std::vector<Item> identity = {cst(254),
                                      ref("manufacturer_id"),
                                      ref("device_type"),
                                      ref("request_preambles"),
                                      ref("universal_revision"),
                                      ref("transmitter_revision"),
                                      ref("software_revision"),
                                      ref("hardware_revision", 0xF8),
                                      ref("physical_signaling_code", 0x07),
                                      ref("device_flags"),
                                      ref("device_id")};
  // A lambda rather than a vector, because write_index_parameter needs a copy it can modify by
  // prepending Lin2index, as well as an untouched one for its reply.
  const auto table_point = [] {
    return std::vector<Item>{at("XValue_00_00_com", "Lin2index"), at("YValue_00_00_com", "Lin2index")};
  };
  // The parameter that variable_array_index currently selects; it is used in both the read and the
  // write of transaction 1.
  const auto parameter = at("variable_array_val", "variable_array_index");
  // Each entry holds the number, the operation, the transactions and the declared response codes.
  // Command 174 resolves transaction 1 by parameter index, transaction 2 by table point through
  // Lin2index, and transactions 3 to 5 by fixed two-byte constant indices (0/0, 0/25, 0/2) that
  // reach the _DIAGNOSTIC copies.
  return {
      {"read_unique_identifier", {0, 0, {{0, {}, Status(identity)}}, {0, 6, 16}}},
      {"write_polling_address", {6, 1, {{0, {ref("polling_address")}, Status({ref("polling_address")})}}, {0, 2, 5, 6, 7, 16}}},
      {"read_unique_identifier_with_tag", {11, 2, {{0, {ref("tag")}, Status(identity)}}, {0, 5, 6, 16}}},
      {"write_tag_descriptor_date",
       {18, 1, {{0, {ref("tag"), ref("descriptor"), ref("date")}, Status({ref("tag"), ref("descriptor"), ref("date")})}},
        {0, 5, 6, 7, 16}}},
      {"write_pv_damping_value", {34, 1, {{0, {ref("parOutputDamping")}, Status({ref("parOutputDamping")})}}, {0, 3, 4, 5, 6, 7, 8, 16}}},
      {"reset_configuration_change_flag", {38, 2, {{0, {}, Status({})}}, {0, 6, 7, 16}}},
      {"enter_exit_fixed_pv_current_mode",
       {40, 2, {{0, {ref("parCurrentOutput")}, Status({ref("parCurrentOutput")})}}, {0, 3, 4, 5, 6, 7, 11, 16}}},
      {"perform_master_reset", {42, 2, {{0, {}, Status({})}}, {0, 6, 16}}},
      {"read_index_parameter",
       {174, 0,
        {{1, {idx("variable_array_index")}, Status({parameter})},
         {2, {idx("Lin2index")}, Status(table_point())},
         {3, {cst(0), cst(0)}, Status({ref("parOperationCode_DIAGNOSTIC")})},
         {4, {cst(0), cst(25)}, Status({ref("parDistanceUnit_DIAGNOSTIC")})},
         {5, {cst(0), cst(2)}, Status({ref("parActualError_DIAGNOSTIC")})}},
        {0, 2, 5}}},
      {"write_index_parameter",
       {175, 1,
        {{1, {idx("variable_array_index"), parameter}, Status({parameter})},
         {2, [&] { auto r = table_point(); r.insert(r.begin(), idx("Lin2index")); return r; }(), Status(table_point())}},
        {0, 2, 3, 4, 5, 7, 8, 9, 16}}},
  };
}

}  // namespace standin

class StandInDescription final : public IDDDataModel {
 public:
  // From now on the variable is built this way, whatever the component says.
  void Override(const std::string& variable, standin::Variable definition) {
    // A later Override of the same name replaces the earlier one. Either takes effect the next
    // time the kernel computes the variable's attributes.
    overrides_.insert_or_assign(variable, std::move(definition));
  }

  Obj<host::DDVariable> ComputeVarAttrs(Kernel& k, Model& m, const std::string& name, Obj<host::DDVariable>& obj) override {
    // The real model runs first so that its result can be checked for emptiness; the override
    // branch then rebuilds the variable unconditionally.
    real_->ComputeVarAttrs(k, m, name, obj);
    if (auto it = overrides_.find(name); it != overrides_.end())
      standin::BuildVariable(k, it->second, *obj);
    else if (auto standin = variables_.find(name); standin != variables_.end() && !obj->Type()->Kind())
      standin::BuildVariable(k, standin->second, *obj);
    return obj;
  }
  Obj<host::DDVariable> ComputeVarType(Kernel& k, Model& m, const std::string& name, Obj<host::DDVariable>& obj) override {
    return ComputeVarAttrs(k, m, name, obj);
  }
  Obj<host::DDCommand> ComputeCmdAttrs(Kernel& k, Model& m, const std::string& name, Obj<host::DDCommand>& obj) override {
    real_->ComputeCmdAttrs(k, m, name, obj);
    // A command number of 0 is taken to mean that the component has not defined this command yet.
    if (auto it = commands_.find(name); it != commands_.end() && !obj->Number()) standin::BuildCommand(k, it->second, *obj);
    return obj;
  }
  Obj<host::DDItemArray> ComputeArrayAttrs(Kernel& k, Model& m, const std::string& name,
                                           Obj<host::DDItemArray>& obj) override {
    real_->ComputeArrayAttrs(k, m, name, obj);
    // Only a null element list counts as empty; an existing list, even one with no elements, is
    // left as the real model built it.
    if (auto it = arrays_.find(name); it != arrays_.end() && !obj->Elements()) {
      obj->Elements(std::make_shared<host::DDArrayElementList>());
      for (const auto& [index, item] : it->second) {
        auto element = std::make_shared<host::DDArrayElement>();
        element->Index(index);
        element->Item(host::NewItemId(item, host::kVariableKind));
        obj->Elements()->Add(element);
      }
    }
    return obj;
  }

  // The remaining members pass through to the real model without change.
  bool ComputeVarValidity(Kernel& k, Model& m, const std::string& n, Obj<host::DDVariable>& o) override {
    return real_->ComputeVarValidity(k, m, n, o);
  }
  Obj<host::DDCollection> ComputeCollectionAttrs(Kernel& k, Model& m, const std::string& n,
                                                 Obj<host::DDCollection>& o) override {
    return real_->ComputeCollectionAttrs(k, m, n, o);
  }
  Obj<host::DDItem> ComputeEditDisplayAttrs(Kernel& k, Model& m, const std::string& n, Obj<host::DDItem>& o) override {
    return real_->ComputeEditDisplayAttrs(k, m, n, o);
  }
  Obj<host::DDMenu> ComputeMenuAttrs(Kernel& k, Model& m, const std::string& n, Obj<host::DDMenu>& o) override {
    return real_->ComputeMenuAttrs(k, m, n, o);
  }
  Obj<host::DDMethod> ComputeMethodAttrs(Kernel& k, Model& m, const std::string& n, Obj<host::DDMethod>& o) override {
    return real_->ComputeMethodAttrs(k, m, n, o);
  }
  bool ComputeMethodValidity(Kernel& k, Model& m, const std::string& n, Obj<host::DDMethod>& o) override {
    return real_->ComputeMethodValidity(k, m, n, o);
  }
  Obj<host::DDRefreshRelation> ComputeRefreshSpecifier(Kernel& k, Model& m, const std::string& n,
                                                       Obj<host::DDRefreshRelation>& o) override {
    return real_->ComputeRefreshSpecifier(k, m, n, o);
  }
  Obj<host::DDUnitRelation> ComputeUnitSpecifier(Kernel& k, Model& m, const std::string& n,
                                                 Obj<host::DDUnitRelation>& o) override {
    return real_->ComputeUnitSpecifier(k, m, n, o);
  }
  Obj<host::DDItem> ComputeWriteAsOneSpecifier(Kernel& k, Model& m, const std::string& n, Obj<host::DDItem>& o) override {
    return real_->ComputeWriteAsOneSpecifier(k, m, n, o);
  }
  void ExecuteMethodBody(Kernel& k, Model& m, const std::string& n, Obj<host::DDMethod>& o, bool& in_abort) override {
    real_->ExecuteMethodBody(k, m, n, o, in_abort);
  }
  Obj<host::DDCollection> GetCompilerAttrs() override { return real_->GetCompilerAttrs(); }

  void InitArrays(Model& m, host::DDRegistrationList& c, host::DDRegistrationList& r) override { real_->InitArrays(m, c, r); }
  void InitCollections(Model& m, host::DDRegistrationList& c, host::DDRegistrationList& r) override {
    real_->InitCollections(m, c, r);
  }
  void InitCommands(Model& m, host::DDRegistrationList& c, host::DDRegistrationList& r) override {
    real_->InitCommands(m, c, r);
  }
  void InitEditDisplays(Model& m, host::DDRegistrationList& c, host::DDRegistrationList& r) override {
    real_->InitEditDisplays(m, c, r);
  }
  void InitMenus(Model& m, host::DDRegistrationList& c, host::DDRegistrationList& r) override { real_->InitMenus(m, c, r); }
  void InitMethods(Model& m, host::DDRegistrationList& c, host::DDRegistrationList& r) override {
    real_->InitMethods(m, c, r);
  }
  void InitRelations(Model& m, host::DDRegistrationList& c, host::DDRegistrationList& r) override {
    real_->InitRelations(m, c, r);
  }
  void InitVariables(Model& m, host::DDRegistrationList& c, host::DDRegistrationList& r) override {
    real_->InitVariables(m, c, r);
  }

 private:
  // Each instance creates its own real model and copies the tables, so overrides never leak
  // between instances.
  std::unique_ptr<IDDDataModel> real_ = CreateDataModel();
  std::map<std::string, standin::Variable> variables_ = standin::Variables();
  std::map<std::string, standin::Variable> overrides_;
  std::map<std::string, standin::Command> commands_ = standin::Commands();
  std::map<std::string, standin::Elements> arrays_ = standin::Arrays();
};

}  // namespace ddc::test
