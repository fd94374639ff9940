#pragma once
// A HART-IP gateway of simulated transmitters in the caller's process: a loop of them (see
// LoopOfTransmitters) behind a HART-IP server, served on a thread of its own. Many can run in one
// process, each with its own description, as a plant's gateways do.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ddc/IDDDataModel.h"
#include "host/sim/loop.h"
#include "host/transport/hartip_server.h"

namespace ddc::sim {

// The server's options for a gateway: the loopback address, any free port.
transport::HartIpServerOptions LoopbackGateway();

class SimulatedGateway {
 public:
  // `count` transmitters (1 to kMostLoopDevices), served at once. TransportError when the server
  // cannot listen, std::invalid_argument for a count or options out of range.
  SimulatedGateway(std::unique_ptr<IDDDataModel> description, std::size_t count,
                   transport::HartIpServerOptions options = LoopbackGateway());
  // Stops serving.
  ~SimulatedGateway();
  SimulatedGateway(const SimulatedGateway&) = delete;
  SimulatedGateway& operator=(const SimulatedGateway&) = delete;

  std::uint16_t Port() const { return server_->Port(); }
  // "hartip://HOST:PORT" (TCP) or "hartip+udp://HOST:PORT", for the devices' texts.
  std::string Uri() const;
  std::size_t Count() const { return devices_.size(); }
  // A device behind the gateway, by index; look at it while no master talks to it, or once
  // stopped.
  SimulatedTransmitter& Device(std::size_t index) { return *devices_.at(index); }
  // Stops serving and closes every session; the devices stay.
  void Stop();

 private:
  std::unique_ptr<IDDDataModel> description_;
  std::vector<std::unique_ptr<SimulatedTransmitter>> devices_;
  SimulatedLoop loop_;
  transport::HartIpServerOptions options_;
  std::unique_ptr<transport::HartIpServer> server_;
  std::thread serving_;
};

}  // namespace ddc::sim
