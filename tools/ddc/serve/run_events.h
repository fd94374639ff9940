#pragma once
// What one method run shows, kept as a list of events so that a page which starts following it
// late still sees all of it: texts, the table editor's status, progress, and the end.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "tools/ddc/view/json_export.h"
#include "tools/ddc/view/method_run.h"

namespace ddc::tool {

struct RunEvent {
  std::string kind;  // text, status, progress or end
  Json data;
};

class RunEvents final : public RunWatch::Listener {
 public:
  explicit RunEvents(std::string method) : method_(std::move(method)) {}
  const std::string& Method() const { return method_; }

  void Text(const std::string& text) override { Add({"text", {{"text", text}}}); }
  void Status(const std::string& status) override { Add({"status", {{"status", status}}}); }
  void Progress(std::size_t done, std::size_t total) override {
    Add({"progress", {{"done", done}, {"total", total}}});
  }
  // The last event: nothing is added after it.
  void End(Json outcome);
  bool Ended() const;

  // The events after the first `from`, waiting up to `wait` for one when there is none yet.
  std::vector<RunEvent> After(std::size_t from, std::chrono::milliseconds wait) const;

 private:
  void Add(RunEvent event);

  std::string method_;
  mutable std::mutex mutex_;
  mutable std::condition_variable added_;
  std::vector<RunEvent> events_;
  bool ended_ = false;
};

}  // namespace ddc::tool
