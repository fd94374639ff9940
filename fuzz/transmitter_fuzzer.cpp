// Any bytes as a request to the simulated transmitter: answered with a well-formed reply, or not
// at all, and whatever it took, it still reads its tag, descriptor and date. The device is reset
// to its first state now and then, so that writes accepted by one input do not pile up.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ddc/component.h"
#include "host/hart/frame.h"
#include "host/sim/transmitter.h"
#include "host/transport/master.h"
#include "host/transport/transport.h"

namespace {

struct Device {
  std::unique_ptr<ddc::IDDDataModel> model = ddc::CreateDataModel();
  ddc::sim::SimulatedTransmitter transmitter{*model};
  ddc::transport::InMemoryTransport link{transmitter};
  ddc::transport::Master master{link};
  std::string initial = transmitter.ExportState();
  int runs = 0;
};

constexpr int kRunsBetweenResets = 64;
constexpr std::uint8_t kReadTagDescriptorDate = 13;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Device device;
  if (++device.runs % kRunsBetweenResets == 0) device.transmitter.ImportState(device.initial);
  if (const auto reply = device.transmitter.Handle(ddc::hart::ByteView(data, size)))
    ddc::hart::DecodeFrame(*reply);  // throws, and so fails the run, on a malformed reply
  const auto read = device.master.Exchange(device.transmitter.LongAddress(), kReadTagDescriptorDate);
  if (!read || ddc::hart::StatusOf(*read).response_code != ddc::hart::kResponseSuccess) std::abort();
  return 0;
}
