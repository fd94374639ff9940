#pragma once
// A recording host for method bodies. Every call a body makes on its method services, and every
// call of the abort run on the kernel and the component model, becomes one line of one log
// ("AssignInt16 Lin2index 212", "SendCommandTrans 175 2", "SaveValues", "GetMethod name").
// The device's side is scripted per exchange. An exchange, DisplayResponseStatus or Abort that
// is not followed by IsAborted before the next call fails the test.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ddc/component.h"
#include "ddc/host/host.h"
#include "untouchable_host.h"

namespace ddc::test {

using Lines = std::vector<std::string>;
using Values = std::map<std::string, std::int32_t>;

// What the device and the host do, for every run of one test.
struct MethodScript {
  Values values;                  // the values the runs read; unset ones read 0
  std::set<int> failing;          // exchanges, counted from 1 over all runs, that abort their run
  std::map<int, Values> replies;  // values an exchange brings back
  std::uint8_t response_code = 0;  // status byte 0 of SendWithStatus
  // Abort methods the host itself lists for a run of that method.
  std::map<std::string, Lines> host_abort_methods;
};

inline MethodScript WithValues(Values values) {
  MethodScript script;
  script.values = std::move(values);
  return script;
}
inline MethodScript WithResponseCode(std::uint8_t code) {
  MethodScript script;
  script.response_code = code;
  return script;
}

// What the runs of one test left behind.
struct MethodRecord {
  Lines log;
  int exchanges = 0;             // Send*, and DisplayResponseStatus, which the user may cancel
  std::vector<Values> requests;  // the values as each exchange found them
  std::vector<const host::DDMethod*> services_objs;  // the Obj each services object was asked with
};

class FakeMethodServices : public host::DDMethodServices {
 public:
  FakeMethodServices(MethodScript& script, MethodRecord& record, const Lines& listed)
      : script_(script), record_(record) {
    for (const auto& name : listed) abort_methods_.Add(host::NewItemId(name, host::kMethodKind));
  }
  // The abort test of the last exchange is still owed.
  const std::string& Untested() const { return untested_; }

  bool IsAborted() override {
    untested_.clear();
    return aborted_;
  }
  const host::DDItemIdList& AbortMethods() override { return abort_methods_; }
  bool AddAbortMethod(const std::string& name) override {
    Record("AddAbortMethod " + name);
    abort_methods_.Add(host::NewItemId(name, host::kMethodKind));
    return true;
  }
  void Abort() override {
    Record("Abort");
    aborted_ = true;
    untested_ = "Abort";
  }

  void SetCommErrorHandling(std::uint8_t mask, std::int16_t action) override {
    Record("SetCommErrorHandling " + Text(mask, action));
  }
  void SetDeviceStatusHandling(std::uint8_t mask, std::int16_t action) override {
    Record("SetDeviceStatusHandling " + Text(mask, action));
  }
  void SetResponseCodeHandling(std::int16_t action) override { Record("SetResponseCodeHandling " + Text(action)); }
  void SetNoDeviceHandling(std::int16_t action) override { Record("SetNoDeviceHandling " + Text(action)); }
  void SetXmtrDeviceStatusHandling(std::uint8_t mask, std::int16_t action) override {
    Record("SetXmtrDeviceStatusHandling " + Text(mask, action));
  }
  void SetXmtrResponseCodeHandling(std::int16_t action) override {
    Record("SetXmtrResponseCodeHandling " + Text(action));
  }

  std::int32_t SendCommandTrans(std::int16_t command, std::int16_t transaction) override {
    return Exchange("SendCommandTrans " + Text(command, transaction));
  }
  std::int32_t SendCommand(std::int16_t command) override { return Exchange("SendCommand " + Text(command)); }
  std::int32_t SendWithStatus(std::int16_t command, host::DDByteArray& status) override {
    EXPECT_EQ(status.Size(), 3) << "the status bytes of command " << command;
    const auto result = Exchange("SendWithStatus " + Text(command));
    status.SetAt(0, script_.response_code);
    return result;
  }
  void DisplayResponseStatus(std::int16_t command, std::int16_t code) override {
    Exchange("DisplayResponseStatus " + Text(command, code));
  }

  std::int16_t GetInt16(const std::string& name) override {
    Record("GetInt16 " + name);
    return static_cast<std::int16_t>(script_.values[name]);
  }
  std::int32_t GetInt32(const std::string& name) override {
    Record("GetInt32 " + name);
    return script_.values[name];
  }
  bool AssignInt16(const std::string& name, std::int16_t value) override {
    Record("AssignInt16 " + name + " " + Text(value));
    script_.values[name] = value;
    return true;
  }
  bool AssignInt32(const std::string& name, std::int32_t value) override {
    Record("AssignInt32 " + name + " " + Text(value));
    script_.values[name] = value;
    return true;
  }
  bool CopyValue(const std::string& destination, const std::string& source) override {
    Record("CopyValue " + destination + " " + source);
    script_.values[destination] = script_.values[source];
    return true;
  }
  std::int32_t SaveValues() override {
    Record("SaveValues");
    return 0;
  }

 private:
  template <class... Numbers>
  static std::string Text(Numbers... numbers) {
    std::string out;
    ((out += (out.empty() ? "" : " ") + std::to_string(numbers)), ...);
    return out;
  }
  void Record(const std::string& line) {
    if (!untested_.empty()) ADD_FAILURE() << line << " follows " << untested_ << " without the abort test";
    record_.log.push_back(line);
  }
  std::int32_t Exchange(const std::string& line) {
    Record(line);
    const int number = ++record_.exchanges;
    record_.requests.push_back(script_.values);
    for (const auto& [name, value] : script_.replies[number]) script_.values[name] = value;
    if (script_.failing.count(number)) aborted_ = true;
    untested_ = line;
    return 0;
  }

  MethodScript& script_;
  MethodRecord& record_;
  host::DDItemIdList abort_methods_;
  bool aborted_ = false;
  std::string untested_;
};

// Kernel and component model: the 15 methods registered, a fresh services object per run, and
// the lines of the abort run's lookups. Any other call fails, as on the untouchable host.
class FakeMethodHost : public UntouchableHost {
 public:
  explicit FakeMethodHost(IDDDataModel& dm) {
    host::DDRegistrationList commands, relations;
    dm.InitMethods(*this, commands, relations);
    record.log.clear();
  }

  MethodScript script;
  MethodRecord record;
  std::vector<std::shared_ptr<FakeMethodServices>> runs;
  std::shared_ptr<host::DDItemList> items = std::make_shared<host::DDItemList>();
  bool answers_services = true;

  std::shared_ptr<host::DDMethodServices> MethodServices(const std::shared_ptr<host::DDMethod>& obj,
                                                         const std::string& name) override {
    record.log.push_back("MethodServices " + name);
    record.services_objs.push_back(obj.get());
    if (!answers_services) return nullptr;
    runs.push_back(std::make_shared<FakeMethodServices>(script, record, script.host_abort_methods[name]));
    return runs.back();
  }
  std::shared_ptr<host::DDItemList> Items() override {
    record.log.push_back("Items");
    return items;
  }
  std::shared_ptr<host::DDMethod> GetMethod(const host::DDItemId& id) override {
    record.log.push_back("GetMethod " + id.Name());
    return std::make_shared<host::DDMethod>();
  }
};

// Runs methods through the component, each against a fresh recording host.
class WithMethodHost : public ::testing::Test {
 protected:
  std::unique_ptr<FakeMethodHost> NewHost(MethodScript script = {}) {
    auto fresh = std::make_unique<FakeMethodHost>(*dm);
    fresh->script = std::move(script);
    return fresh;
  }
  // Runs the method as the host would, with the test's Obj; the host's record holds the log.
  void Execute(FakeMethodHost& on, const std::string& name, bool in_abort = false) {
    dm->ExecuteMethodBody(on, on, name, obj, in_abort);
    for (const auto& run : on.runs) EXPECT_EQ(run->Untested(), "") << name << " ends without the abort test";
  }
  std::unique_ptr<FakeMethodHost> Run(const std::string& name, MethodScript script = {}, bool in_abort = false) {
    auto on = NewHost(std::move(script));
    Execute(*on, name, in_abort);
    return on;
  }
  Lines Log(const std::string& name, MethodScript script = {}, bool in_abort = false) {
    return Run(name, std::move(script), in_abort)->record.log;
  }

  std::unique_ptr<IDDDataModel> dm = CreateDataModel();
  std::shared_ptr<host::DDMethod> obj = std::make_shared<host::DDMethod>();
};

}  // namespace ddc::test
