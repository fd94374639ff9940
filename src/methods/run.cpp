#include "methods/run.h"

#include <vector>

#include "frame/host_answer.h"
#include "methods/methods.h"

namespace ddc::methods {

using namespace ddc::host;

MethodRun::MethodRun(IDDKernel& kernel, IDDComponentModel& model, const std::string& name,
                     std::shared_ptr<DDMethod>& obj, bool& in_abort)
    : kernel_(kernel),
      model_(model),
      obj_(obj),
      in_abort_(in_abort),
      services_(Required(model.MethodServices(obj, name), "the method services of ", name)) {}

bool MethodRun::Send(std::int16_t command) {
  services_->SendCommand(command);
  return GoesOn();
}

bool MethodRun::SendTrans(std::int16_t command, std::int16_t transaction) {
  services_->SendCommandTrans(command, transaction);
  return GoesOn();
}

bool MethodRun::SendWithStatus(std::int16_t command, DDByteArray& status) {
  services_->SendWithStatus(command, status);
  return GoesOn();
}

bool MethodRun::Display(std::int16_t command, std::int16_t code) {
  services_->DisplayResponseStatus(command, code);
  return GoesOn();
}

bool MethodRun::Abort() {
  services_->Abort();
  return GoesOn();
}

// An abort method never stops: whatever its exchanges do, it runs to its end.
bool MethodRun::GoesOn() {
  if (!services_->IsAborted() || in_abort_) return true;
  RunAbortMethods();
  return false;
}

// The abort methods run nested, with the caller's Obj; the list is taken as it stands now, so a
// host that shares the services object with them cannot change it under the loop.
void MethodRun::RunAbortMethods() {
  const auto& registered = services_->AbortMethods();
  const std::vector<DDItemIdPtr> ids(registered.begin(), registered.end());
  for (const auto& id : ids) {
    const std::string name = Required(id, "an abort method's identity")->Name();
    Required(Required(model_.Items(), "the item list")->Item(*id), "method ", name)->AsMethod();
    bool nested_in_abort = true;
    ExecuteBody(kernel_, model_, name, obj_, nested_in_abort);
  }
  for (const auto& id : ids) kernel_.GetMethod(*id);
}

void ExecuteBody(IDDKernel& kernel, IDDComponentModel& model, const std::string& name,
                 std::shared_ptr<DDMethod>& obj, bool& in_abort) {
  if (const auto* entry = FindMethod(name)) {
    MethodRun run(kernel, model, name, obj, in_abort);
    entry->body(run);
  }
}

}  // namespace ddc::methods
