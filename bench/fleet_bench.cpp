// Fleet read over loopback HART-IP: gateways of simulated transmitters in this process, one
// parameter read from every device through the fleet code at 1, 4 and 16 sessions a gateway,
// as devices per second. Each answer is checked against the device's own long address and tag,
// so that answers mixed up between devices or sessions would show. Once with the gateways
// answering at once (what the host side costs per device), once with each answer leaving a
// gateway as late as an exchange takes on a HART loop, as from devices on loops of their own
// behind a multiplexer: there more sessions must bring more devices a second.

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bench.h"
#include "ddc/component.h"
#include "ddc/item_names.h"
#include "host/discovery/scan.h"
#include "host/sim/gateway.h"
#include "tools/ddc/view/fleet.h"

namespace ddc::bench {

namespace {

constexpr std::size_t kGateways = 10;
constexpr std::size_t kDevicesPerGateway = 16;
constexpr std::size_t kSessions[] = {1, 4, 16};
// At once, and as late as command 0 and its reply take on a 1200 baud loop.
constexpr std::chrono::milliseconds kAnswerDelays[] = {std::chrono::milliseconds(0), std::chrono::milliseconds(350)};

struct Plant {
  explicit Plant(std::chrono::milliseconds answer_delay) {
    auto options = sim::LoopbackGateway();
    options.max_sessions = kDevicesPerGateway;
    options.answer_delay = answer_delay;
    for (std::size_t g = 0; g < kGateways; ++g) {
      gateways.push_back(std::make_unique<sim::SimulatedGateway>(CreateDataModel(), kDevicesPerGateway, options));
      for (std::size_t d = 0; d < kDevicesPerGateway; ++d) {
        devices.push_back(gateways.back()->Uri() + "#poll=" + std::to_string(d));
        auto& device = gateways.back()->Device(d);
        expected.push_back({discovery::LongAddressText(device.LongAddress()),
                            std::get<std::string>(device.Value(names::tag).Get())});
      }
    }
  }
  std::vector<std::unique_ptr<sim::SimulatedGateway>> gateways;
  std::vector<std::string> devices;
  std::vector<std::pair<std::string, std::string>> expected;  // long address, tag
};

struct Outcome {
  double devices_per_second;
  double cpu_ms_per_device;
  std::size_t wrong;  // failed, or answered with another device's identity
};

std::string Trimmed(std::string text) { return text.erase(text.find_last_not_of(' ') + 1); }

Outcome ReadAll(const Plant& plant, std::size_t sessions) {
  const auto cpu_start = std::clock();
  const auto start = std::chrono::steady_clock::now();
  const auto rows = tool::RunOnDevices(plant.devices, sessions, {}, [](tool::Connection& connection, tool::FleetRow&) {
    return tool::ReadValues(connection, {names::device_id}, "en");
  });
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  const double cpu_seconds = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
  std::size_t wrong = 0;
  for (std::size_t n = 0; n < rows.size(); ++n) {
    const auto& [address, tag] = plant.expected[n];
    const bool right = rows[n].exit_code == 0 && rows[n].long_address == address && Trimmed(rows[n].tag) == Trimmed(tag);
    wrong += right ? 0 : 1;
  }
  const auto count = static_cast<double>(rows.size());
  return {count / wall.count(), cpu_seconds * 1e3 / count, wrong};
}

}  // namespace

void PrintFleetThroughput() {
  std::printf("\nFleet read: %zu HART-IP gateways of %zu devices over loopback, one parameter from each device\n",
              kGateways, kDevicesPerGateway);
  for (const auto delay : kAnswerDelays) {
    const Plant plant(delay);
    std::printf(" answers %lld ms after their requests\n", static_cast<long long>(delay.count()));
    double previous = 0;
    for (const auto sessions : kSessions) {
      const auto outcome = ReadAll(plant, sessions);
      std::printf("  %2zu sessions a gateway: %7.1f devices/s, %5.2f ms processor time a device, %zu wrong  %s\n",
                  sessions, outcome.devices_per_second, outcome.cpu_ms_per_device, outcome.wrong,
                  outcome.wrong == 0 && (delay.count() == 0 || outcome.devices_per_second > previous) ? "met"
                                                                                                     : "MISSED");
      previous = outcome.devices_per_second;
    }
  }
}

}  // namespace ddc::bench
