// Any text as a state file of the simulated transmitter: refused with a StateError that changes
// nothing, or taken, and then the device still answers: found at its polling address, its tag,
// descriptor and date read, and its own state taken back as it is.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "ddc/component.h"
#include "host/hart/frame.h"
#include "host/sim/transmitter.h"
#include "host/transport/master.h"
#include "host/transport/transport.h"

namespace {

constexpr std::uint8_t kReadUniqueIdentifier = 0;
constexpr std::uint8_t kReadTagDescriptorDate = 13;

struct Device {
  std::unique_ptr<ddc::IDDDataModel> model = ddc::CreateDataModel();
  ddc::sim::SimulatedTransmitter transmitter{*model};
  ddc::transport::InMemoryTransport link{transmitter};
  ddc::transport::Master master{link};
  std::string initial = transmitter.ExportState();
};

bool Answers(Device& device, const ddc::hart::Address& to, std::uint8_t command) {
  const auto reply = device.master.Exchange(to, command);
  return reply && ddc::hart::StatusOf(*reply).response_code == ddc::hart::kResponseSuccess;
}

void ExpectItHoldsWhatItTook(Device& device) {
  if (!Answers(device, device.transmitter.PollingAddress(), kReadUniqueIdentifier)) std::abort();
  if (!Answers(device, device.transmitter.LongAddress(), kReadTagDescriptorDate)) std::abort();
  const auto taken = device.transmitter.ExportState();
  device.transmitter.ImportState(taken);  // throws, and so fails the run, for a value it cannot take back
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Device device;
  try {
    device.transmitter.ImportState(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const ddc::sim::StateError&) {
    if (device.transmitter.ExportState() != device.initial) std::abort();  // a refusal changed the device
    return 0;
  }
  ExpectItHoldsWhatItTook(device);
  device.transmitter.ImportState(device.initial);
  return 0;
}
