/*
 * Builds the transmitters, their loop and a HART-IP server, then runs the server on a thread of
 * its own until Stop or the destructor ends it.
 */
#include "host/sim/gateway.h"

namespace ddc::sim {

transport::HartIpServerOptions LoopbackGateway() {
  transport::HartIpServerOptions options;
  options.listen = {"127.0.0.1", 0};
  return options;
}

// Members start in declaration order: description_ outlives devices_, the loop sees the filled
// devices_, and serving_ starts last, once server_ exists.
SimulatedGateway::SimulatedGateway(std::unique_ptr<IDDDataModel> description, std::size_t count,
                                   transport::HartIpServerOptions options)
    : description_(std::move(description)),
      devices_(LoopOfTransmitters(*description_, count)),
      loop_(devices_),
      options_(std::move(options)),
      server_(std::make_unique<transport::HartIpServer>(loop_, options_)),
      serving_([this] { server_->Run(); }) {}

SimulatedGateway::~SimulatedGateway() { Stop(); }

void SimulatedGateway::Stop() {
  // A second Stop returns here.
  if (!serving_.joinable()) return;
  server_->Stop();
  serving_.join();
}

std::string SimulatedGateway::Uri() const {
  const auto scheme = options_.protocol == transport::hartip::Protocol::kUdp ? "hartip+udp://" : "hartip://";
  return scheme + transport::hartip::Endpoint{options_.listen.host, Port()}.ToString();
}

}  // namespace ddc::sim
