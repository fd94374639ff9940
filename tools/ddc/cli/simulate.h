#pragma once
// ddc simulate: simulated transmitters served to other hosts, over HART-IP (as a gateway) or a
// serial line (as a multidrop loop).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/transport/hartip_server.h"
#include "tools/ddc/view/connection.h"

namespace ddc::tool {

struct SimulateOptions {
  std::string listen = "127.0.0.1:" + std::to_string(transport::hartip::kDefaultPort);  // HOST:PORT
  bool udp = false;
  std::optional<std::string> serial;  // a serial port, in place of HART-IP
  std::size_t max_sessions = transport::kDefaultMaxSessions;
  std::size_t max_uninitiated = transport::kDefaultMaxUninitiated;
  std::optional<std::size_t> max_per_address;
  SimulatedRun run;  // the line the devices sit behind, and their tank
  // The devices served on one loop: a count (1 to 16), or a JSON file that names them (see
  // ReadLoopFile). One device unless given.
  std::optional<std::string> devices;
};

// What a devices file says of one device; what it leaves out keeps the device's loop identity
// (see sim::TakeLoopIdentity), its state file the one derived from --state (see LoopStateFile).
struct LoopMember {
  std::optional<std::string> tag;
  std::optional<std::int64_t> polling_address;
  std::optional<std::filesystem::path> state;  // relative to the devices file's folder
};

// {"devices": [{"tag": "LT-101", "polling_address": 1, "state": "lt101.json"}, ...]}: 1 to 16
// devices, each member optional. Refusal for a file that is not such, naming what is wrong.
std::vector<LoopMember> ReadLoopFile(const std::filesystem::path& file);

// The state file of device `index` of a loop kept by --state FILE: FILE itself for device 0
// (as a single device keeps it), NAME-INDEX.EXT beside it for the others (plant.json:
// plant-1.json, plant-2.json, ...).
std::filesystem::path LoopStateFile(const std::filesystem::path& state, std::size_t index);

// Serves the simulated transmitters, each from its state file when it has one, until SIGINT or
// SIGTERM; then keeps their states in the files. Says where it serves on out first, then each
// device's tag, polling address and long address. Refusal for a bad address, a link that cannot
// be opened, a devices file or state that cannot be taken, or two devices at one address.
void RunSimulate(const SimulateOptions& options, const std::optional<std::filesystem::path>& state, std::ostream& out);

}  // namespace ddc::tool
