/*
 * Holds what ddc run and ddc table share for a method run: stop signals mapped to an abort, the
 * run executed with its progress printed, and the aftermath of a failed run. Inside the
 * connection's Run, ShowRun comes first and then Settle. Settle reads the device back after a
 * problem, shows the changes, notes the run on the connection, and throws for a failure.
 */
#include "shown_run.h"

#include <unistd.h>

#include <iostream>
#include <memory>

#include "ddc/component.h"
#include "presentation.h"
#include "progress.h"
#include "tools/ddc/view/exit_codes.h"

namespace ddc::tool {

namespace {

// The bar is drawn in place only when out is std::cout and stdout is a terminal. Any other stream,
// such as the JSON buffer in ddc run, gets plain lines.
bool IsTerminal(std::ostream& out) { return &out == &std::cout && ::isatty(STDOUT_FILENO) == 1; }

}  // namespace

AbortOnSignals::AbortOnSignals(const StopSignals& signals, refhost::ReferenceHost& host)
    : on_(signals, [&host](int signal, int count) {
        if (count == 1) {
          host.RequestAbort();
          std::cerr << "ddc: aborting: the exchange under way completes, then the abort run" << std::endl;
        } else if (count == kInterruptsToEnd - 1) {
          std::cerr << "ddc: already aborting; once more ends ddc at once, the device left as it is" << std::endl;
        } else {
          EndBySignal(signal);
        }
      }) {}

OpenedForRun::OpenedForRun(const DeviceOptions& device)
    : connection(CreateDataModel(), device), abort(signals, connection.Host()) {}

RunOutcome ShowRun(refhost::ReferenceHost& host, const TableEditor& editor, const std::string& method,
                   const std::string& lang, std::ostream& out) {
  RequireWhatItSends(host, editor, method);
  ProgressPrinter printer(out, IsTerminal(out));
  auto outcome = RunOnDevice(host, editor, method, std::make_shared<RunWatch>(host, editor, lang, printer));
  printer.Finish();
  return outcome;
}

void Settle(Connection& connection, const TableEditor& editor, const RunOutcome& outcome, const Values& before,
            const std::string& lang, std::ostream& out) {
  auto& host = connection.Host();
  if (outcome.problem) {
    const auto read_back = ReadBackFromDevice(connection.Access(), outcome);
    // The header line is printed when anything was read back or the read-back stopped, so a stop
    // after zero variables still says "0 variables".
    if (!read_back.read.empty() || read_back.stopped)
      out << "read back from the device after the failed run, so the values below are the device's: "
          << read_back.read.size() << " variables\n";
    if (read_back.stopped) out << "reading back stopped, the rest is as the run left it: " << *read_back.stopped << '\n';
    if (!read_back.read.empty()) PrintChanges(host, before, lang, out);
  }
  const auto failure = FailureOf(host, editor, outcome, lang);
  connection.NoteRun(outcome.method, outcome.record, failure);
  // Aborted is checked before the general failure, so a user's abort surfaces as RunAborted and
  // not as DeviceRefused.
  if (failure && outcome.aborted) throw RunAborted(*failure);
  if (failure) throw DeviceRefused(*failure);
}

}  // namespace ddc::tool
