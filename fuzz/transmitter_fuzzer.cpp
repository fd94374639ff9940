// Any bytes as a request to the simulated transmitter: answered with a well-formed reply, or not
// at all. The device is reset to its first state now and then, so that writes accepted by one
// input do not pile up.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ddc/component.h"
#include "host/hart/frame.h"
#include "host/sim/transmitter.h"

namespace {

struct Device {
  std::unique_ptr<ddc::IDDDataModel> model = ddc::CreateDataModel();
  ddc::sim::SimulatedTransmitter transmitter{*model};
  std::string initial = transmitter.ExportState();
  int runs = 0;
};

constexpr int kRunsBetweenResets = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Device device;
  if (++device.runs % kRunsBetweenResets == 0) device.transmitter.ImportState(device.initial);
  if (const auto reply = device.transmitter.Handle(ddc::hart::ByteView(data, size)))
    ddc::hart::DecodeFrame(*reply);  // throws, and so fails the run, on a malformed reply
  return 0;
}
