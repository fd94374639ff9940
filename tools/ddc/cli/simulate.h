#pragma once
// ddc simulate: the simulated transmitter served to other hosts, over HART-IP or a serial line.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "hartip_security.h"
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
  HartIpSecurity security;
  SimulatedRun run;  // the line the device sits behind, and its tank
};

// Serves the simulated transmitter, from the state file when given, until SIGINT or SIGTERM;
// then keeps its state in the file. Says where it serves on out first. Refusal for a bad address,
// a link that cannot be opened, or security HartIpSecurity refuses.
void RunSimulate(const SimulateOptions& options, const std::optional<std::filesystem::path>& state, std::ostream& out);

}  // namespace ddc::tool
