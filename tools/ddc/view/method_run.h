#pragma once
// A method run as a host's user follows it: what it shows, sorted out by a watch; whether it did
// what it is for (a table transfer completed, not ended early by the method); and, after one that
// did not, the device's values read back and the failure told with what the device was left with.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/device/access.h"
#include "host/methods/run_display.h"
#include "host/reference_host.h"
#include "table_editor.h"

namespace ddc::tool {

// What a method run shows, sorted out for a user: its texts in one language, the editor's status
// when it changes, its progress out of the table's points.
class RunWatch final : public refhost::RunDisplay {
 public:
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void Text(const std::string& text) = 0;
    virtual void Status(const std::string& status) = 0;
    virtual void Progress(std::size_t done, std::size_t total) = 0;
  };

  RunWatch(refhost::ReferenceHost& host, TableEditor editor, std::string lang, Listener& listener)
      : host_(host), editor_(std::move(editor)), lang_(std::move(lang)), listener_(listener) {}

  void Show(const std::string& text) override;
  void Saved(const std::string& variable, const host::DDValue& value) override;
  // The status values saved since the watch began, in order.
  const std::vector<host::DDValue>& Statuses() const { return statuses_; }

 private:
  refhost::ReferenceHost& host_;
  TableEditor editor_;
  std::string lang_;
  Listener& listener_;
  std::vector<host::DDValue> statuses_;
};

// Runs the method with the watch showing it; true when the run went to its end. The host shows
// nothing more on the watch once it returns.
bool RunWatched(refhost::ReferenceHost& host, const std::string& method, const std::shared_ptr<RunWatch>& watch);

// How a method run went.
struct RunOutcome {
  std::string method;
  bool aborted = false;                // its abort methods ran
  std::optional<std::string> problem;  // why it did not do what it is for
  refhost::RunRecord record;           // what it did at the device
};

// Runs the method with the watch showing it. A transfer did what it is for when it ended in its
// exit status and, after a read, every point holds a value the device sent (the points are
// cleared before the read, since the read goes on past a point the device refuses).
RunOutcome RunOnDevice(refhost::ReferenceHost& host, const TableEditor& editor, const std::string& method,
                       const std::shared_ptr<RunWatch>& watch);

// The variables read back from the device, and why the reading stopped early when it did.
struct ReadBack {
  std::vector<std::string> read;
  std::optional<std::string> stopped;
};

// After a run that did not do what it is for: reads back from the device what the run wrote or
// saved and a command reads, so that the host holds the device's values, not the run's hope.
ReadBack ReadBackFromDevice(refhost::DeviceAccess& access, const RunOutcome& outcome);

// Why the run failed, for its user: aborted, not done, or done with commands the device refused;
// with what the device was left with, as the host now holds it. Nothing for a run that did what
// it is for.
std::optional<std::string> FailureOf(refhost::ReferenceHost& host, const TableEditor& editor, const RunOutcome& outcome,
                                     const std::string& lang);

// After a table write that did what it is for: "32 points written; linearisation manual, customer
// unit %", the other values the device took as the host now holds them.
std::string TableWriteSummary(refhost::ReferenceHost& host, const TableEditor& editor, const RunOutcome& outcome,
                              const std::string& lang);

}  // namespace ddc::tool
