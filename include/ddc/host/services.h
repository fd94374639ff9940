#pragma once
// The three service interfaces a host implements for the component: the kernel (item and value
// lookups), the component model (item list, diagnostics, method services) and the method
// run-time services of one method run.

#include <cstdint>
#include <memory>
#include <string>

#include "ddc/host/command.h"
#include "ddc/host/item.h"
#include "ddc/host/menu.h"
#include "ddc/host/relation.h"
#include "ddc/host/value.h"
#include "ddc/host/variable.h"

namespace ddc::host {

class IDDKernel {
 public:
  virtual ~IDDKernel() = default;
  // Built objects, as ComputeVarAttrs / ComputeArrayAttrs / ... leave them; the variable
  // carries the value the host currently holds. An unknown item is a failing call.
  virtual std::shared_ptr<DDVariable> GetVariable(const DDItemId& id) = 0;
  virtual std::shared_ptr<DDItemArray> GetArray(const DDItemId& id) = 0;
  virtual std::shared_ptr<DDCollection> GetCollection(const DDItemId& id) = 0;
  virtual std::shared_ptr<DDMethod> GetMethod(const DDItemId& id) = 0;
  // The referenced item, or nothing (not an error) when there is no such element or member.
  virtual std::shared_ptr<DDItem> GetArrayElement(const DDItemArray& array, const DDValue& index) = 0;
  virtual std::shared_ptr<DDItem> GetCollectionMember(const DDCollection& collection, const DDValue& member) = 0;
};

inline constexpr std::int16_t kHandlingGoOn = 0;
inline constexpr std::int16_t kHandlingAbort = 1;

// The bytes SendWithStatus fills, in this order.
enum SendStatusByte : std::int32_t {
  kSentResponseCode = 0,
  kSentCommStatus = 1,
  kSentDeviceStatus = 2,
  kSentStatusBytes = 3
};

// One method run: values held per run, device exchanges, failure handling and the abort list.
class DDMethodServices {
 public:
  virtual ~DDMethodServices() = default;

  virtual bool IsAborted() = 0;
  virtual const DDItemIdList& AbortMethods() = 0;
  virtual bool AddAbortMethod(const std::string& name) = 0;
  virtual void Abort() = 0;

  virtual void SetCommErrorHandling(std::uint8_t mask, std::int16_t action) = 0;
  virtual void SetDeviceStatusHandling(std::uint8_t mask, std::int16_t action) = 0;
  virtual void SetResponseCodeHandling(std::int16_t action) = 0;
  virtual void SetNoDeviceHandling(std::int16_t action) = 0;
  virtual void SetXmtrDeviceStatusHandling(std::uint8_t mask, std::int16_t action) = 0;
  virtual void SetXmtrResponseCodeHandling(std::int16_t action) = 0;

  virtual std::int32_t SendCommandTrans(std::int16_t command, std::int16_t transaction) = 0;
  virtual std::int32_t SendCommand(std::int16_t command) = 0;
  virtual std::int32_t SendWithStatus(std::int16_t command, DDByteArray& status) = 0;
  virtual void DisplayResponseStatus(std::int16_t command, std::int16_t code) = 0;

  virtual std::int16_t GetInt16(const std::string& name) = 0;
  virtual std::int32_t GetInt32(const std::string& name) = 0;
  virtual bool AssignInt16(const std::string& name, std::int16_t value) = 0;
  virtual bool AssignInt32(const std::string& name, std::int32_t value) = 0;
  virtual bool CopyValue(const std::string& destination, const std::string& source) = 0;
  virtual std::int32_t SaveValues() = 0;
};

class IDDComponentModel {
 public:
  virtual ~IDDComponentModel() = default;
  virtual std::shared_ptr<DDItemList> Items() = 0;
  // Never nothing.
  virtual std::shared_ptr<DDDiagnostics> Diagnostics() = 0;
  virtual std::shared_ptr<DDMethodServices> MethodServices(const std::shared_ptr<DDMethod>& obj,
                                                           const std::string& name) = 0;
};

}  // namespace ddc::host
