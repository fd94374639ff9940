#include "simulate.h"

#include <pthread.h>
#include <signal.h>

#include <memory>
#include <thread>

#include "connection.h"
#include "ddc/component.h"
#include "host/transport/serial.h"

namespace ddc::tool {

namespace {

// Stops the server on SIGINT or SIGTERM: both are blocked in every thread and taken by one that
// waits for them, so the server is stopped from an ordinary thread.
class StopOnSignal {
 public:
  StopOnSignal() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
  }
  ~StopOnSignal() {
    if (waiter_.joinable()) {
      pthread_kill(waiter_.native_handle(), SIGTERM);  // wakes it when the server stopped by itself
      waiter_.join();
    }
    pthread_sigmask(SIG_UNBLOCK, &signals_, nullptr);
  }
  StopOnSignal(const StopOnSignal&) = delete;
  StopOnSignal& operator=(const StopOnSignal&) = delete;

  void Watch(transport::Server& server) {
    waiter_ = std::thread([this, &server] {
      int signal = 0;
      sigwait(&signals_, &signal);
      server.Stop();
    });
  }

 private:
  sigset_t signals_;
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
  StopOnSignal stop;  // before any thread starts, so that none takes the signals
  const auto served = Opening([&] { return Serve(device, options); });
  out << "serving the simulated transmitter " << served.where << " until SIGINT or SIGTERM" << std::endl;
  stop.Watch(*served.server);
  try {
    served.server->Run();
  } catch (const std::exception&) {
    if (file) file->Save(device);
    throw;
  }
  if (file) file->Save(device);
  out << "stopped" << (file ? "; the state is in " + state->string() : "") << std::endl;
}

}  // namespace ddc::tool
