#pragma once
// How the tool shows a method run as it goes: the texts it displays and the table editor's status
// as lines, its progress as a bar redrawn in place on a terminal, else as plain lines.

#include <cstddef>
#include <ostream>
#include <string>
#include <utility>

#include "tools/ddc/view/method_run.h"

namespace ddc::tool {

class ProgressPrinter final : public RunWatch::Listener {
 public:
  // counted: what the progress counts, as it is shown ("points 3/32").
  ProgressPrinter(std::ostream& out, bool terminal, std::string counted = "points")
      : out_(out), terminal_(terminal), counted_(std::move(counted)) {}
  void Text(const std::string& text) override;
  void Status(const std::string& status) override;
  // 0 is the count before the first point and after the last: nothing to draw.
  void Progress(std::size_t done, std::size_t total) override;
  // Ends a bar still open.
  void Finish();

 private:
  std::ostream& out_;
  bool terminal_;
  std::string counted_;
  bool bar_open_ = false;
};

}  // namespace ddc::tool
