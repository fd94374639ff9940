#pragma once
// Simulated transmitters sharing one loop, for tests: in memory, or behind a serial server on a
// pseudo-terminal pair.

#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ddc/component.h"
#include "ddc/item_names.h"
#include "host/sim/loop.h"
#include "host/sim/transmitter.h"
#include "host/transport/serial.h"
#include "pty_pair.h"

namespace ddc::test {

// `count` transmitters as LoopOfTransmitters makes them (polling addresses from 0, tags from
// TAG-00), or one at each polling address listed ({0}: one device, at 0), on one loop.
struct TransmitterLoop {
  explicit TransmitterLoop(std::size_t count) : devices(sim::LoopOfTransmitters(*description, count)), loop(devices) {}
  TransmitterLoop(std::initializer_list<int> polling_addresses)
      : devices(Placed(*description, polling_addresses)), loop(devices) {}

  sim::SimulatedTransmitter& Device(std::size_t n) { return *devices[n]; }

  std::unique_ptr<IDDDataModel> description = CreateDataModel();
  std::vector<std::unique_ptr<sim::SimulatedTransmitter>> devices;
  sim::SimulatedLoop loop;

 private:
  static std::vector<std::unique_ptr<sim::SimulatedTransmitter>> Placed(IDDDataModel& description,
                                                                        std::initializer_list<int> addresses) {
    auto devices = sim::LoopOfTransmitters(description, addresses.size());
    auto device = devices.begin();
    for (const int address : addresses) (*device++)->SetValue(names::polling_address, address);
    return devices;
  }
};

// The loop behind a serial server on a pseudo-terminal pair, its master on the other side.
class LoopOnTty : public TransmitterLoop {
 public:
  explicit LoopOnTty(std::size_t count)
      : TransmitterLoop(count),
        server_(loop, pty_.ReleaseDevice(),
                transport::SerialOptions{std::chrono::milliseconds(100), std::chrono::milliseconds(30), 3}),
        serving_([this] { server_.Run(); }) {}
  ~LoopOnTty() {
    server_.Stop();
    serving_.join();
  }
  // The master side's path, and the link that names it.
  const std::string& Path() const { return pty_.Path(); }
  std::string Link() const { return "serial:" + Path(); }

 private:
  PtyPair pty_;
  transport::SerialServer server_;
  std::thread serving_;
};

}  // namespace ddc::test
