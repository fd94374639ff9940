// Any text as a state file of the simulated transmitter: taken, or refused with a StateError
// that changes nothing.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "ddc/component.h"
#include "host/sim/transmitter.h"

namespace {

struct Device {
  std::unique_ptr<ddc::IDDDataModel> model = ddc::CreateDataModel();
  ddc::sim::SimulatedTransmitter transmitter{*model};
  std::string initial = transmitter.ExportState();
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Device device;
  try {
    device.transmitter.ImportState(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const ddc::sim::StateError&) {
    if (device.transmitter.ExportState() != device.initial) std::abort();  // a refusal changed the device
    return 0;
  }
  device.transmitter.ImportState(device.initial);
  return 0;
}
