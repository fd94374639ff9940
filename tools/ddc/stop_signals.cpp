/*
 * Blocks SIGINT and SIGTERM in the thread that makes StopSignals and in threads it starts
 * afterwards, so only StopOnSignal's thread takes them through sigwait and calls stop. Destroying
 * StopOnSignal sets done_ first, then wakes the waiter with SIGTERM so it returns without calling
 * stop.
 */
#include "stop_signals.h"

#include <pthread.h>

namespace ddc::tool {

StopSignals::StopSignals() {
  sigemptyset(&set_);
  sigaddset(&set_, SIGINT);
  sigaddset(&set_, SIGTERM);
  // Threads started later inherit this mask, so a signal is never delivered to a thread that is
  // not waiting for it.
  pthread_sigmask(SIG_BLOCK, &set_, nullptr);
}

StopSignals::~StopSignals() { pthread_sigmask(SIG_UNBLOCK, &set_, nullptr); }

StopOnSignal::StopOnSignal(const StopSignals& signals, std::function<void()> stop)
    : waiter_([this, &signals, stop = std::move(stop)] {
        int signal = 0;
        sigwait(&signals.Set(), &signal);
        // done_ is set before the destructor's own SIGTERM, so that wake-up never runs stop.
        if (!done_) stop();
      }) {}

StopOnSignal::~StopOnSignal() {
  done_ = true;
  pthread_kill(waiter_.native_handle(), SIGTERM);  // wakes it when the server ended by itself
  waiter_.join();
}

}  // namespace ddc::tool
