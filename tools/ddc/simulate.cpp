#include "simulate.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <memory>
#include <thread>

#include "connection.h"
#include "ddc/component.h"
#include "host/transport/serial.h"

namespace ddc::tool {

namespace {

// SIGINT and SIGTERM blocked while it lives, in the threads started meanwhile too, so that only
// a thread waiting for them takes them.
class StopSignals {
 public:
  StopSignals() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set_, nullptr);
  }
  ~StopSignals() { pthread_sigmask(SIG_UNBLOCK, &set_, nullptr); }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  const sigset_t& Set() const { return set_; }

 private:
  sigset_t set_;
};

// A thread that stops the server when a stop signal comes, so the server is stopped from an
// ordinary thread. It ends before the server does.
class StopOnSignal {
 public:
  StopOnSignal(const StopSignals& signals, transport::Server& server)
      : waiter_([this, &signals, &server] {
          int signal = 0;
          sigwait(&signals.Set(), &signal);
          if (!done_) server.Stop();
        }) {}
  ~StopOnSignal() {
    done_ = true;
    pthread_kill(waiter_.native_handle(), SIGTERM);  // wakes it when the server ended by itself
    waiter_.join();
  }
  StopOnSignal(const StopOnSignal&) = delete;
  StopOnSignal& operator=(const StopOnSignal&) = delete;

 private:
  std::atomic<bool> done_ = false;
  std::thread waiter_;
};

// A server listening, and where.
struct Served {
  std::unique_ptr<transport::Server> server;
  std::string where;
};

Served Serve(sim::SimulatedTransmitter& device, const SimulateOptions& options) {
  if (options.serial)
    return {std::make_unique<transport::SerialServer>(device, *options.serial),
            "on the serial line " + *options.serial};
  transport::HartIpServerOptions served;
  served.listen = transport::hartip::ParseEndpoint(options.listen);
  served.protocol = options.udp ? transport::hartip::Protocol::kUdp : transport::hartip::Protocol::kTcp;
  served.max_sessions = options.max_sessions;
  auto server = std::make_unique<transport::HartIpServer>(device, served);
  const auto at = transport::hartip::Endpoint{served.listen.host, server->Port()}.ToString();
  return {std::move(server), std::string("over HART-IP ") + (options.udp ? "UDP" : "TCP") + " on " + at};
}

}  // namespace

void RunSimulate(const SimulateOptions& options, const std::optional<std::filesystem::path>& state, std::ostream& out) {
  const auto description = CreateDataModel();
  sim::SimulatedTransmitter device(*description);
  const auto file = state ? std::optional<StateFile>(*state) : std::nullopt;
  if (file) file->LoadInto(device);
  const StopSignals signals;  // before any thread starts
  const auto served = Opening([&] { return Serve(device, options); });
  out << "serving the simulated transmitter " << served.where << " until SIGINT or SIGTERM" << std::endl;
  try {
    const StopOnSignal stop(signals, *served.server);
    served.server->Run();
  } catch (const std::exception&) {
    if (file) file->Save(device);
    throw;
  }
  if (file) file->Save(device);
  out << "stopped" << (file ? "; the state is in " + state->string() : "") << std::endl;
}

}  // namespace ddc::tool
