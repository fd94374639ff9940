/*
 * Writes a method run's output to one stream. Texts and status go out as whole lines, and each
 * first ends any bar still open. Progress is a bar rewritten in place with a carriage return on a
 * terminal, and one count line per call elsewhere.
 */
#include "progress.h"

#include <algorithm>

namespace ddc::tool {

namespace {

constexpr std::size_t kBarWidth = 32;

}  // namespace

void ProgressPrinter::Text(const std::string& text) {
  Finish();
  out_ << text << '\n' << std::flush;
}

void ProgressPrinter::Status(const std::string& status) {
  Finish();
  out_ << "status: " << status << '\n' << std::flush;
}

void ProgressPrinter::Progress(std::size_t done, std::size_t total) {
  if (done == 0 || total == 0) return;
  const auto count = counted_ + " " + std::to_string(done) + "/" + std::to_string(total);
  if (!terminal_) {
    out_ << count << '\n' << std::flush;
    return;
  }
  // min caps done at total, so a count past the end still draws a full bar: done 3 of 32 gives
  // 3*32/32 = 3 marks, and done 40 of 32 gives all 32.
  const auto filled = std::min(done, total) * kBarWidth / total;
  out_ << "\r[" << std::string(filled, '#') << std::string(kBarWidth - filled, '.') << "] " << count << std::flush;
  bar_open_ = true;
}

void ProgressPrinter::Finish() {
  // The line break keeps the next line from overwriting the bar.
  if (bar_open_) out_ << '\n' << std::flush;
  bar_open_ = false;
}

}  // namespace ddc::tool
