#pragma once
// What ddc run and ddc table share: the device opened for a run its user may abort with Ctrl-C,
// the run shown as it goes, and what is left to do after it.

#include <ostream>
#include <string>

#include "tools/ddc/view/connection.h"
#include "tools/ddc/view/device_view.h"
#include "tools/ddc/view/method_run.h"
#include "tools/ddc/view/stop_signals.h"

namespace ddc::tool {

// SIGINT and SIGTERM as the user's Abort of the run under way: the first asks the host to abort
// it, a second is refused with a word, a third ends ddc at once.
class AbortOnSignals {
 public:
  AbortOnSignals(const StopSignals& signals, refhost::ReferenceHost& host);

 private:
  static constexpr int kInterruptsToEnd = 3;
  OnStopSignals on_;
};

// The device opened for a run that its user may abort.
struct OpenedForRun {
  explicit OpenedForRun(const DeviceOptions& device);
  refhost::ReferenceHost& Host() { return connection.Host(); }

  StopSignals signals;  // before any thread starts
  Connection connection;
  AbortOnSignals abort;
};

// Runs the method, shown as it goes, once the host holds what it sends.
RunOutcome ShowRun(refhost::ReferenceHost& host, const TableEditor& editor, const std::string& method,
                   const std::string& lang, std::ostream& out);

// After a run that did not do what it is for, the device's values replace the run's and are
// shown; throws RunAborted or DeviceRefused, with what the device was left with, when it failed.
void Settle(Connection& connection, const TableEditor& editor, const RunOutcome& outcome, const Values& before,
            const std::string& lang, std::ostream& out);

}  // namespace ddc::tool
