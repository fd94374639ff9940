#pragma once
// ddc scan: every device on the link the device option names, found by polling.

#include <ostream>

#include "tools/ddc/view/connection.h"

namespace ddc::tool {

struct ScanCommandOptions {
  bool all_addresses = false;  // 0 to 63, for devices of later HART revisions; else 0 to 15
  bool quick = false;          // stop after a run of silent addresses
  bool json = false;
};

// The devices found, on out; the addresses polled as progress on progress, a bar on a terminal.
void RunScan(const DeviceOptions& device, const ScanCommandOptions& options, std::ostream& out,
             std::ostream& progress, bool terminal);

}  // namespace ddc::tool
