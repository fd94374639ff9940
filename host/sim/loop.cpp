/*
 * Builds a loop of transmitters from one description, giving each a distinct id, tag and polling
 * address when there are several, and passes every request to all of them. The loop's constructor
 * refuses devices that would answer the same frame. Handle returns a reply only when exactly one
 * device answers.
 */
#include "host/sim/loop.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include "ddc/item_names.h"
#include "host/hart/values.h"
#include "host/sim/device_variables.h"

namespace ddc::sim {

namespace {

std::string LoopTag(std::size_t index) {
  char tag[16];
  // Indexes below 100 give two digits, such as TAG-03.
  std::snprintf(tag, sizeof tag, "TAG-%02zu", index);
  return tag;
}

// StateError naming the first two devices that `same` finds alike.
template <class Same>
void RequireDistinct(const std::vector<SimulatedTransmitter*>& devices, const char* what, Same same) {
  // Each pair is compared once, earlier index first, so the message names the lower index first.
  for (std::size_t k = 0; k < devices.size(); ++k)
    for (std::size_t j = 0; j < k; ++j)
      if (same(*devices[j], *devices[k]))
        throw StateError("devices " + std::to_string(j) + " and " + std::to_string(k) + " of the loop share " + what);
}

}  // namespace

void TakeLoopIdentity(SimulatedTransmitter& device, std::size_t index) {
  const auto device_id = hart::WholeOf(device.Value(kDeviceId)).value_or(0);
  // Adding the index to the default keeps ids distinct within one loop: device 3 gets the default
  // plus 3.
  device.SetValue(kDeviceId, device_id + static_cast<std::int64_t>(index));
  device.SetValue(names::tag, LoopTag(index));
  device.SetValue(names::polling_address, static_cast<std::int64_t>(index));
}

std::vector<std::unique_ptr<SimulatedTransmitter>> LoopOfTransmitters(IDDDataModel& description, std::size_t count) {
  if (count < 1 || count > kMostLoopDevices)
    throw std::invalid_argument("a loop holds 1 to " + std::to_string(kMostLoopDevices) + " devices, not " +
                                std::to_string(count));
  std::vector<std::unique_ptr<SimulatedTransmitter>> devices;
  for (std::size_t k = 0; k < count; ++k) {
    devices.push_back(std::make_unique<SimulatedTransmitter>(description));
    if (count > 1) TakeLoopIdentity(*devices.back(), k);
  }
  return devices;
}

SimulatedLoop::SimulatedLoop(std::vector<SimulatedTransmitter*> devices) : devices_(std::move(devices)) {
  RequireDistinct(devices_, "their long address",
                  [](const auto& a, const auto& b) { return a.LongAddress().SameDevice(b.LongAddress()); });
  RequireDistinct(devices_, "their polling address",
                  [](const auto& a, const auto& b) { return a.PollingAddress().SameDevice(b.PollingAddress()); });
}

std::optional<hart::Bytes> SimulatedLoop::Handle(hart::ByteView request) {
  std::optional<hart::Bytes> answer;
  int answers = 0;
  // Every device hears the request, as on a shared line; each reply overwrites answer, so the
  // count, not the last reply, decides the result.
  for (auto* device : devices_)
    if (auto reply = device->Handle(request)) {
      answer = std::move(reply);
      ++answers;
    }
  if (answers > 1) return std::nullopt;
  return answer;
}

}  // namespace ddc::sim
