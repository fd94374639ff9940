/*
 * Answers the host's data-model calls for this device. The Init calls register every catalogue
 * entry with the model under its kind. The Compute calls look the name up in the matching
 * catalogue and fill the host's object from the definition. A name that is not found leaves the
 * object as it came and returns it unchanged. Builders that read host values get a BuildContext
 * made on each call from the kernel and model passed in.
 */
#include "frame/data_model.h"

#include <variant>

#include "commands/commands.h"
#include "commands/engine.h"
#include "ddc/component.h"
#include "frame/host_answer.h"
#include "frame/name_index.h"
#include "frame/registration.h"
#include "menus/builder.h"
#include "menus/menus.h"
#include "methods/methods.h"
#include "methods/run.h"
#include "relations/builders.h"
#include "variables/catalogue.h"
#include "variables/engine.h"

namespace ddc::frame {

using namespace ddc::host;

namespace {

const variables::VariableEntry* FindVariable(const std::string& name) {
  return IndexOf<variables::VariableEntry, variables::VariableCatalogue>().Find(name);
}

// The relation of that name, if it is of the kind the operation asks for.
template <class Relation>
const Relation* FindRelation(const std::string& name) {
  const auto* entry = IndexOf<relations::RelationEntry, relations::RelationCatalogue>().Find(name);
  // get_if yields nullptr when the entry holds the other kind of relation. Asking for a unit
  // relation by a refresh relation's name therefore leaves the object unbuilt.
  return entry ? std::get_if<Relation>(&entry->definition) : nullptr;
}

}  // namespace

// --- Compute operations --------------------------------------------------------------------

IDDDataModel::Obj<DDVariable> DDDataModel::ComputeVarAttrs(Kernel& kernel, Model& model, const std::string& name,
                                                           Obj<DDVariable>& obj) {
  // An unknown name returns obj unchecked, even if null; only a found name passes it through
  // Required.
  if (const auto* entry = FindVariable(name))
    variables::BuildAttributes(BuildContext{kernel, model}, entry->definition, *Required(obj, "variable ", name));
  return obj;
}

// The type comes with every other attribute: the host gets the complete variable.
IDDDataModel::Obj<DDVariable> DDDataModel::ComputeVarType(Kernel& kernel, Model& model, const std::string& name,
                                                          Obj<DDVariable>& obj) {
  // The same build runs for either call, so asking for the type also refreshes every attribute.
  return ComputeVarAttrs(kernel, model, name, obj);
}

bool DDDataModel::ComputeVarValidity(Kernel& kernel, Model& model, const std::string& name, Obj<DDVariable>& obj) {
  // Unlike the attribute calls, Required runs before the lookup, so every name goes through it.
  // The answer is the object's Valid flag after any build.
  const auto variable = Required(obj, "variable ", name);
  if (const auto* entry = FindVariable(name))
    variables::BuildValidity(BuildContext{kernel, model}, entry->definition, *variable);
  return variable->Valid();
}

IDDDataModel::Obj<DDItemArray> DDDataModel::ComputeArrayAttrs(Kernel&, Model&, const std::string& name,
                                                              Obj<DDItemArray>& obj) {
  // Arrays and collections are built from the definition alone; the kernel and model are unused.
  if (const auto* entry = IndexOf<relations::ArrayEntry, relations::ArrayCatalogue>().Find(name))
    relations::Build(entry->definition, *Required(obj, "array ", name));
  return obj;
}

IDDDataModel::Obj<DDCommand> DDDataModel::ComputeCmdAttrs(Kernel& kernel, Model& model, const std::string& name,
                                                          Obj<DDCommand>& obj) {
  // Each call appends the definition's transactions to the object's list again. Two calls for one
  // object leave each transaction twice.
  if (const auto* entry = IndexOf<commands::CommandEntry, commands::CommandCatalogue>().Find(name))
    commands::Build(BuildContext{kernel, model}, *entry, *Required(obj, "command ", name));
  return obj;
}

IDDDataModel::Obj<DDCollection> DDDataModel::ComputeCollectionAttrs(Kernel&, Model&, const std::string& name,
                                                                    Obj<DDCollection>& obj) {
  if (const auto* entry = IndexOf<relations::CollectionEntry, relations::CollectionCatalogue>().Find(name))
    relations::Build(entry->definition, *Required(obj, "collection ", name));
  return obj;
}

// The device defines no edit displays.
IDDDataModel::Obj<DDItem> DDDataModel::ComputeEditDisplayAttrs(Kernel&, Model&, const std::string&,
                                                               Obj<DDItem>& obj) {
  return obj;
}

IDDDataModel::Obj<DDMenu> DDDataModel::ComputeMenuAttrs(Kernel& kernel, Model& model, const std::string& name,
                                                         Obj<DDMenu>& obj) {
  if (const auto* entry = IndexOf<menus::MenuEntry, menus::MenuCatalogue>().Find(name))
    menus::BuildMenu(BuildContext{kernel, model}, *entry, *Required(obj, "menu ", name));
  return obj;
}

IDDDataModel::Obj<DDMethod> DDDataModel::ComputeMethodAttrs(Kernel&, Model&, const std::string& name,
                                                            Obj<DDMethod>& obj) {
  if (const auto* entry = methods::FindMethod(name)) methods::BuildAttributes(*entry, *Required(obj, "method ", name));
  return obj;
}

// No method has a validity rule: the host's flag stands, whatever the name.
bool DDDataModel::ComputeMethodValidity(Kernel&, Model&, const std::string& name, Obj<DDMethod>& obj) {
  return Required(obj, "method ", name)->Valid();
}

IDDDataModel::Obj<DDRefreshRelation> DDDataModel::ComputeRefreshSpecifier(Kernel&, Model&, const std::string& name,
                                                                          Obj<DDRefreshRelation>& obj) {
  if (const auto* relation = FindRelation<relations::RefreshRelation>(name))
    relations::Build(*relation, *Required(obj, "refresh relation ", name));
  return obj;
}

IDDDataModel::Obj<DDUnitRelation> DDDataModel::ComputeUnitSpecifier(Kernel&, Model&, const std::string& name,
                                                                    Obj<DDUnitRelation>& obj) {
  if (const auto* relation = FindRelation<relations::UnitRelation>(name))
    relations::Build(*relation, *Required(obj, "unit relation ", name));
  return obj;
}

// The device defines no write-as-one relations.
IDDDataModel::Obj<DDItem> DDDataModel::ComputeWriteAsOneSpecifier(Kernel&, Model&, const std::string&,
                                                                  Obj<DDItem>& obj) {
  return obj;
}

void DDDataModel::ExecuteMethodBody(Kernel& kernel, Model& model, const std::string& name, Obj<DDMethod>& obj,
                                    bool& in_abort) {
  // in_abort is passed by reference, so the method runner can read and set it.
  methods::ExecuteBody(kernel, model, name, obj, in_abort);
}

// Each call makes a new, empty collection; nothing is kept between calls.
IDDDataModel::Obj<DDCollection> DDDataModel::GetCompilerAttrs() { return std::make_shared<DDCollection>(); }

// --- Registration ----------------------------------------------------------------------------

void DDDataModel::InitVariables(Model& model, DDRegistrationList&, DDRegistrationList&) {
  // Only the first list of InitCommands and the second of InitRelations receive registrations.
  // Every other Init call registers with the model alone.
  RegisterAll<DDVariable>(model, variables::VariableCatalogue(), kVariableKind);
}

void DDDataModel::InitCommands(Model& model, DDRegistrationList& commands, DDRegistrationList&) {
  RegisterAll<DDCommand>(model, commands::CommandCatalogue(), kCommandKind, &commands);
}

void DDDataModel::InitMenus(Model& model, DDRegistrationList&, DDRegistrationList&) {
  RegisterAll<DDMenu>(model, menus::MenuCatalogue(), kMenuKind);
}

void DDDataModel::InitEditDisplays(Model&, DDRegistrationList&, DDRegistrationList&) {}

void DDDataModel::InitMethods(Model& model, DDRegistrationList&, DDRegistrationList&) {
  RegisterAll<DDMethod>(model, methods::MethodCatalogue(), kMethodKind);
}

void DDDataModel::InitRelations(Model& model, DDRegistrationList&, DDRegistrationList& relations) {
  for (const auto& entry : relations::RelationCatalogue()) {
    // Any entry that does not hold a UnitRelation is registered as a refresh relation.
    // ComputeRefreshSpecifier's get_if would then find nothing for such an entry if it held
    // another alternative.
    if (std::holds_alternative<relations::UnitRelation>(entry.definition))
      RegisterItem<DDUnitRelation>(model, entry.name, kUnitRelationKind, &relations);
    else
      RegisterItem<DDRefreshRelation>(model, entry.name, kRefreshRelationKind, &relations);
  }
}

void DDDataModel::InitArrays(Model& model, DDRegistrationList&, DDRegistrationList&) {
  RegisterAll<DDItemArray>(model, relations::ArrayCatalogue(), kArrayKind);
}

void DDDataModel::InitCollections(Model& model, DDRegistrationList&, DDRegistrationList&) {
  RegisterAll<DDCollection>(model, relations::CollectionCatalogue(), kCollectionKind);
}

}  // namespace ddc::frame

namespace ddc {

// The caller owns the new model; the COM server releases it into a raw interface pointer.
std::unique_ptr<IDDDataModel> CreateDataModel() { return std::make_unique<frame::DDDataModel>(); }

}  // namespace ddc
