/*
 * Appends each event under the mutex, then wakes every waiting After. After copies the events past
 * a reader's own count, so each follower keeps its own place.
 */
#include "run_events.h"

namespace ddc::tool {

void RunEvents::Add(RunEvent event) {
  {
    const std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  added_.notify_all();
}

void RunEvents::End(Json outcome) {
  {
    const std::lock_guard lock(mutex_);
    events_.push_back({"end", std::move(outcome)});
    ended_ = true;
  }
  added_.notify_all();
}

bool RunEvents::Ended() const {
  const std::lock_guard lock(mutex_);
  return ended_;
}

std::vector<RunEvent> RunEvents::After(std::size_t from, std::chrono::milliseconds wait) const {
  std::unique_lock lock(mutex_);
  // Returns at once when there are events past `from`; otherwise it waits up to `wait`, and an
  // empty result means none came.
  added_.wait_for(lock, wait, [&] { return events_.size() > from; });
  if (events_.size() <= from) return {};
  return {events_.begin() + static_cast<std::ptrdiff_t>(from), events_.end()};
}

}  // namespace ddc::tool
