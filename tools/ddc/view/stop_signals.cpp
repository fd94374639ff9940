/*
 * Blocks SIGINT and SIGTERM so that they reach only a thread that sigwaits for them. OnStopSignals
 * counts each signal and calls back on that thread. Its destructor sets done_ and wakes the thread
 * with SIGTERM before joining.
 */
#include "stop_signals.h"

#include <pthread.h>

#include <cstdlib>

namespace ddc::tool {

StopSignals::StopSignals() {
  sigemptyset(&set_);
  sigaddset(&set_, SIGINT);
  sigaddset(&set_, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set_, nullptr);
}

StopSignals::~StopSignals() { pthread_sigmask(SIG_UNBLOCK, &set_, nullptr); }

OnStopSignals::OnStopSignals(const StopSignals& signals, std::function<void(int signal, int count)> each)
    : waiter_([this, &signals, each = std::move(each)] {
        for (int count = 1;; ++count) {
          int signal = 0;
          sigwait(&signals.Set(), &signal);
          // Checked after waking, so the destructor's own SIGTERM ends the loop without calling
          // each.
          if (done_) return;
          each(signal, count);
        }
      }) {}

OnStopSignals::~OnStopSignals() {
  done_ = true;
  pthread_kill(waiter_.native_handle(), SIGTERM);  // wakes it when what it stops ended by itself
  waiter_.join();
}

void EndBySignal(int signal) {
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  // The signal is still blocked by StopSignals, so raise would only leave it pending.
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  std::_Exit(EXIT_FAILURE);  // not reached: the signal ends the process
}

}  // namespace ddc::tool
