#pragma once
// A server stopped by SIGINT or SIGTERM from an ordinary thread of its own, not from a signal
// handler, so that the code it runs to stop may do anything.

#include <signal.h>

#include <atomic>
#include <functional>
#include <thread>

namespace ddc::tool {

// SIGINT and SIGTERM blocked while it lives, in the threads started meanwhile too, so that only
// a thread waiting for them takes them. Made before any thread starts.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  const sigset_t& Set() const { return set_; }

 private:
  sigset_t set_;
};

// A thread that calls stop when a stop signal comes. It ends before the server does.
class StopOnSignal {
 public:
  StopOnSignal(const StopSignals& signals, std::function<void()> stop);
  ~StopOnSignal();
  StopOnSignal(const StopOnSignal&) = delete;
  StopOnSignal& operator=(const StopOnSignal&) = delete;

 private:
  std::atomic<bool> done_ = false;
  std::thread waiter_;
};

}  // namespace ddc::tool
