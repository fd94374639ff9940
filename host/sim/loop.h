#pragma once
// Several simulated transmitters on one link: a multidrop loop, where every device hears every
// request and answers only its own address, or the devices behind a HART-IP gateway, which
// reaches each by the address of the frame a master sends.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "host/sim/transmitter.h"
#include "host/transport/transport.h"

namespace ddc::sim {

// As many devices as a revision-5 loop has polling addresses.
inline constexpr std::size_t kMostLoopDevices = 16;

// Device `index` of a loop of more than one: device id = the default's + index, tag "TAG-nn"
// (index, two digits), polling address = index. A device alone keeps its defaults.
void TakeLoopIdentity(SimulatedTransmitter& device, std::size_t index);
// `count` (1 to kMostLoopDevices) transmitters from their defaults, with their loop identities;
// std::invalid_argument for another count.
std::vector<std::unique_ptr<SimulatedTransmitter>> LoopOfTransmitters(IDDDataModel& description, std::size_t count);

class SimulatedLoop final : public transport::FrameHandler {
 public:
  // The devices stay the caller's. StateError when two of them share a long or polling address:
  // they would answer together.
  explicit SimulatedLoop(std::vector<SimulatedTransmitter*> devices);
  template <class Owned>
  explicit SimulatedLoop(const std::vector<Owned>& devices) : SimulatedLoop(Pointers(devices)) {}

  // The answer of the device the request addresses; nothing when none answers, or when two do
  // (a command 11 to a tag two devices share): their replies collide on the line.
  std::optional<hart::Bytes> Handle(hart::ByteView request) override;

 private:
  template <class Owned>
  static std::vector<SimulatedTransmitter*> Pointers(const std::vector<Owned>& devices) {
    std::vector<SimulatedTransmitter*> pointers;
    for (const auto& device : devices) pointers.push_back(&*device);
    return pointers;
  }

  std::vector<SimulatedTransmitter*> devices_;
};

}  // namespace ddc::sim
