#include "simulate.h"

#include <iostream>
#include <memory>
#include <stdexcept>

#include "ddc/component.h"
#include "host/transport/serial.h"
#include "tools/ddc/view/connection.h"
#include "tools/ddc/view/stop_signals.h"

namespace ddc::tool {

namespace {

// A server listening, and where.
struct Served {
  std::unique_ptr<transport::Server> server;
  std::string where;
};

Served Serve(transport::FrameHandler& device, const SimulateOptions& options, sim::SimulatedTransmitter& transmitter,
             IDDDataModel& description) {
  if (options.serial)
    return {std::make_unique<transport::SerialServer>(device, *options.serial),
            "on the serial line " + *options.serial};
  transport::HartIpServerOptions served;
  served.listen = transport::hartip::ParseEndpoint(options.listen);
  served.protocol = options.udp ? transport::hartip::Protocol::kUdp : transport::hartip::Protocol::kTcp;
  served.max_sessions = options.max_sessions;
  served.max_uninitiated = options.max_uninitiated;
  served.max_per_address = options.max_per_address;
  served.security = SecurityPolicyOf(options.security, description);
  served.change_counter = [&transmitter] { return transmitter.ConfigurationChanges(); };
  auto server = std::make_unique<transport::HartIpServer>(device, served);
  CheckExposure(options.security, server->OnLoopback(), std::cerr);
  const auto at = transport::hartip::Endpoint{served.listen.host, server->Port()}.ToString();
  return {std::move(server), std::string("over HART-IP ") + (options.udp ? "UDP" : "TCP") + " on " + at};
}

// A server that cannot listen is a failure of this system, not of a device's link.
Served Listening(transport::FrameHandler& device, const SimulateOptions& options, sim::SimulatedTransmitter& transmitter,
                 IDDDataModel& description) {
  try {
    return Opening([&] { return Serve(device, options, transmitter, description); });
  } catch (const transport::TransportError& error) {
    throw std::runtime_error(error.what());
  }
}

}  // namespace

void RunSimulate(const SimulateOptions& options, const std::optional<std::filesystem::path>& state, std::ostream& out) {
  const auto description = CreateDataModel();
  sim::SimulatedTransmitter device(*description);
  std::optional<StateFile> file;  // held until the server stops, so no other process changes it meanwhile
  if (state) file.emplace(*state, StateHolder::kServer);
  if (file) file->LoadInto(device);
  SetTank(device, options.run);
  std::optional<transport::FskLine> line;
  if (options.run.baud) line.emplace(device, *options.run.baud, [&] { return device.RequestPreambles(); });
  const StopSignals signals;  // before any thread starts
  const auto served =
      Listening(line ? static_cast<transport::FrameHandler&>(*line) : device, options, device, *description);
  out << "serving the simulated transmitter " << served.where << " until SIGINT or SIGTERM" << std::endl;
  try {
    const StopOnSignal stop(signals, [&] { served.server->Stop(); });
    served.server->Run();
  } catch (const std::exception&) {
    if (file) file->Save(device);
    throw;
  }
  if (file) file->Save(device);
  out << "stopped" << (file ? "; the state is in " + state->string() : "") << std::endl;
}

}  // namespace ddc::tool
