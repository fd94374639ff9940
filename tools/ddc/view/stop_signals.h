#pragma once
// A server stopped, or a run aborted, by SIGINT or SIGTERM from an ordinary thread of its own, not
// from a signal handler, so that the code it runs may do anything.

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

// A thread that calls each as each stop signal comes, with the signal and how many came so far
// (1 for the first). It ends before what it stops does.
class OnStopSignals {
 public:
  OnStopSignals(const StopSignals& signals, std::function<void(int signal, int count)> each);
  ~OnStopSignals();
  OnStopSignals(const OnStopSignals&) = delete;
  OnStopSignals& operator=(const OnStopSignals&) = delete;

 private:
  std::atomic<bool> done_ = false;
  std::thread waiter_;
};

// Calls stop when the first stop signal comes.
class StopOnSignal : public OnStopSignals {
 public:
  StopOnSignal(const StopSignals& signals, std::function<void()> stop)
      : OnStopSignals(signals, [stop = std::move(stop)](int, int count) {
          if (count == 1) stop();
        }) {}
};

// Ends the process as that signal ends it by default, whatever it is doing.
[[noreturn]] void EndBySignal(int signal);

}  // namespace ddc::tool
