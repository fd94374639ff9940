#pragma once
// The frame every method body runs in: the services object of the run, and the abort test
// after every exchange. When the test finds the run aborted (and the body is not itself running
// as an abort method), it runs the registered abort methods and tells the body to return.

#include <memory>
#include <string>

#include "ddc/host/services.h"

namespace ddc::methods {

class MethodRun {
 public:
  // Asks the component model for the services of this run, with the run's Obj and name.
  MethodRun(host::IDDKernel& kernel, host::IDDComponentModel& model, const std::string& name,
            std::shared_ptr<host::DDMethod>& obj, bool& in_abort);

  host::DDMethodServices& Services() const { return *services_; }

  // Each is followed by the abort test; the result says whether the body goes on. False means
  // the abort run is done and the body must return at once.
  bool Send(std::int16_t command);
  bool SendTrans(std::int16_t command, std::int16_t transaction);
  bool SendWithStatus(std::int16_t command, host::DDByteArray& status);
  bool Display(std::int16_t command, std::int16_t code);
  bool Abort();

 private:
  bool GoesOn();
  void RunAbortMethods();

  host::IDDKernel& kernel_;
  host::IDDComponentModel& model_;
  std::shared_ptr<host::DDMethod>& obj_;
  bool& in_abort_;
  std::shared_ptr<host::DDMethodServices> services_;
};

// Runs the body of the method of that exact name; any other name does nothing.
void ExecuteBody(host::IDDKernel& kernel, host::IDDComponentModel& model, const std::string& name,
                 std::shared_ptr<host::DDMethod>& obj, bool& in_abort);

}  // namespace ddc::methods
