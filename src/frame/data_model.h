/*
 * Declares the data-model object a host calls. Its methods fall into groups: the Compute methods
 * work out attributes, types, specifiers or validity for one named item; the Init methods set up
 * each kind of item in a model; ExecuteMethodBody runs a method item; GetCompilerAttrs answers
 * without any item. The class is final. It takes IDDDataModel publicly and ServedObject privately,
 * so code outside the class cannot convert it to a ServedObject.
 */
#pragma once
// DDDataModel: a pure router. Each operation hands its arguments to the routine of the item
// named in the call, found by exact, case-sensitive name; a name that matches nothing leaves
// Obj as it was.

#include "ddc/IDDDataModel.h"
#include "frame/com_server.h"

namespace ddc::frame {

class DDDataModel final : public IDDDataModel, private ServedObject {
 public:
  // Each Compute call takes the kernel, the model, the item's name and the item object by
  // non-const reference, and returns an object of that same type.
  Obj<host::DDItemArray> ComputeArrayAttrs(Kernel&, Model&, const std::string& name,
                                           Obj<host::DDItemArray>& obj) override;
  Obj<host::DDCommand> ComputeCmdAttrs(Kernel&, Model&, const std::string& name, Obj<host::DDCommand>& obj) override;
  Obj<host::DDCollection> ComputeCollectionAttrs(Kernel&, Model&, const std::string& name,
                                                 Obj<host::DDCollection>& obj) override;
  Obj<host::DDItem> ComputeEditDisplayAttrs(Kernel&, Model&, const std::string& name, Obj<host::DDItem>& obj) override;
  Obj<host::DDMenu> ComputeMenuAttrs(Kernel&, Model&, const std::string& name, Obj<host::DDMenu>& obj) override;
  Obj<host::DDMethod> ComputeMethodAttrs(Kernel&, Model&, const std::string& name, Obj<host::DDMethod>& obj) override;
  // A Validity call answers with a bool rather than an updated object.
  bool ComputeMethodValidity(Kernel&, Model&, const std::string& name, Obj<host::DDMethod>& obj) override;
  Obj<host::DDRefreshRelation> ComputeRefreshSpecifier(Kernel&, Model&, const std::string& name,
                                                       Obj<host::DDRefreshRelation>& obj) override;
  Obj<host::DDUnitRelation> ComputeUnitSpecifier(Kernel&, Model&, const std::string& name,
                                                 Obj<host::DDUnitRelation>& obj) override;
  Obj<host::DDVariable> ComputeVarAttrs(Kernel&, Model&, const std::string& name, Obj<host::DDVariable>& obj) override;
  // The type is computed into the same DDVariable type that ComputeVarAttrs uses, not into a
  // separate type object.
  Obj<host::DDVariable> ComputeVarType(Kernel&, Model&, const std::string& name, Obj<host::DDVariable>& obj) override;
  bool ComputeVarValidity(Kernel&, Model&, const std::string& name, Obj<host::DDVariable>& obj) override;
  Obj<host::DDItem> ComputeWriteAsOneSpecifier(Kernel&, Model&, const std::string& name,
                                               Obj<host::DDItem>& obj) override;
  // Returns nothing, so the only result a caller sees besides changes to obj is what ends up in
  // in_abort.
  void ExecuteMethodBody(Kernel&, Model&, const std::string& name, Obj<host::DDMethod>& obj, bool& in_abort) override;
  // Takes no kernel, model or name, so its answer cannot depend on a particular item.
  Obj<host::DDCollection> GetCompilerAttrs() override;

  // Each Init call gets the model and two separate registration lists, one for commands and one
  // for relations, but no Kernel.
  void InitArrays(Model&, host::DDRegistrationList& commands, host::DDRegistrationList& relations) override;
  void InitCollections(Model&, host::DDRegistrationList& commands, host::DDRegistrationList& relations) override;
  void InitCommands(Model&, host::DDRegistrationList& commands, host::DDRegistrationList& relations) override;
  void InitEditDisplays(Model&, host::DDRegistrationList& commands, host::DDRegistrationList& relations) override;
  void InitMenus(Model&, host::DDRegistrationList& commands, host::DDRegistrationList& relations) override;
  void InitMethods(Model&, host::DDRegistrationList& commands, host::DDRegistrationList& relations) override;
  void InitRelations(Model&, host::DDRegistrationList& commands, host::DDRegistrationList& relations) override;
  void InitVariables(Model&, host::DDRegistrationList& commands, host::DDRegistrationList& relations) override;
};

}  // namespace ddc::frame
