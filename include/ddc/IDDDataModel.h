/*
 * Declares the pure virtual interface through which a host has the component register and fill its
 * items. Each Init method receives the component model and two DDRegistrationList objects (lists
 * of DDItemIdPtr) named for commands and relations. Each Compute method receives the kernel, the
 * model, an item name and an Obj to fill, and returns an Obj of the same kind or a bool for
 * validity. Because Obj is std::shared_ptr, host and component hold the very same item objects.
 */
#pragma once
// The interface through which a host registers and evaluates every item of the description.
// Obj arguments are passed by reference: on return they refer to the filled object.

#include <memory>
#include <string>

#include "ddc/host/host.h"

namespace ddc {

class IDDDataModel {
 public:
  using Kernel = host::IDDKernel;
  using Model = host::IDDComponentModel;
  // This alias lets every signature read Obj<T>. Since it is a shared_ptr, an item stays alive as
  // long as either side still holds it.
  template <class T>
  using Obj = std::shared_ptr<T>;

  // Virtual because callers delete what the component hands out through this interface.
  virtual ~IDDDataModel() = default;

  virtual Obj<host::DDItemArray> ComputeArrayAttrs(Kernel&, Model&, const std::string& name,
                                                   Obj<host::DDItemArray>& obj) = 0;
  virtual Obj<host::DDCommand> ComputeCmdAttrs(Kernel&, Model&, const std::string& name,
                                               Obj<host::DDCommand>& obj) = 0;
  virtual Obj<host::DDCollection> ComputeCollectionAttrs(Kernel&, Model&, const std::string& name,
                                                         Obj<host::DDCollection>& obj) = 0;
  // Takes and returns the generic DDItem, as ComputeWriteAsOneSpecifier does. Asking it for a
  // concrete view through an As* method throws HostError when the object is not of that kind.
  virtual Obj<host::DDItem> ComputeEditDisplayAttrs(Kernel&, Model&, const std::string& name,
                                                    Obj<host::DDItem>& obj) = 0;
  virtual Obj<host::DDMenu> ComputeMenuAttrs(Kernel&, Model&, const std::string& name, Obj<host::DDMenu>& obj) = 0;
  virtual Obj<host::DDMethod> ComputeMethodAttrs(Kernel&, Model&, const std::string& name,
                                                 Obj<host::DDMethod>& obj) = 0;
  // Answers with a bool instead of an Obj, as ComputeVarValidity does; the item is still passed by
  // reference.
  virtual bool ComputeMethodValidity(Kernel&, Model&, const std::string& name, Obj<host::DDMethod>& obj) = 0;
  virtual Obj<host::DDRefreshRelation> ComputeRefreshSpecifier(Kernel&, Model&, const std::string& name,
                                                               Obj<host::DDRefreshRelation>& obj) = 0;
  virtual Obj<host::DDUnitRelation> ComputeUnitSpecifier(Kernel&, Model&, const std::string& name,
                                                         Obj<host::DDUnitRelation>& obj) = 0;
  virtual Obj<host::DDVariable> ComputeVarAttrs(Kernel&, Model&, const std::string& name,
                                                Obj<host::DDVariable>& obj) = 0;
  virtual Obj<host::DDVariable> ComputeVarType(Kernel&, Model&, const std::string& name,
                                               Obj<host::DDVariable>& obj) = 0;
  virtual bool ComputeVarValidity(Kernel&, Model&, const std::string& name, Obj<host::DDVariable>& obj) = 0;
  virtual Obj<host::DDItem> ComputeWriteAsOneSpecifier(Kernel&, Model&, const std::string& name,
                                                       Obj<host::DDItem>& obj) = 0;
  // Returns nothing. The bool in_abort, taken by reference, and obj are the only ways the call
  // hands anything back.
  virtual void ExecuteMethodBody(Kernel&, Model&, const std::string& name, Obj<host::DDMethod>& obj,
                                 bool& in_abort) = 0;
  // The only Compute-style method that needs neither kernel nor model, nor a name.
  virtual Obj<host::DDCollection> GetCompilerAttrs() = 0;

  // Each list's Add throws HostError for a position out of range; Add(id) with the default 0/0
  // appends at the end.
  virtual void InitArrays(Model&, host::DDRegistrationList& commands, host::DDRegistrationList& relations) = 0;
  virtual void InitCollections(Model&, host::DDRegistrationList& commands, host::DDRegistrationList& relations) = 0;
  virtual void InitCommands(Model&, host::DDRegistrationList& commands, host::DDRegistrationList& relations) = 0;
  virtual void InitEditDisplays(Model&, host::DDRegistrationList& commands, host::DDRegistrationList& relations) = 0;
  virtual void InitMenus(Model&, host::DDRegistrationList& commands, host::DDRegistrationList& relations) = 0;
  virtual void InitMethods(Model&, host::DDRegistrationList& commands, host::DDRegistrationList& relations) = 0;
  virtual void InitRelations(Model&, host::DDRegistrationList& commands, host::DDRegistrationList& relations) = 0;
  virtual void InitVariables(Model&, host::DDRegistrationList& commands, host::DDRegistrationList& relations) = 0;
};

}  // namespace ddc
