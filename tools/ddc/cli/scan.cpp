// ddc scan.

#include "scan.h"

#include "ddc/component.h"
#include "presentation.h"
#include "progress.h"
#include "tools/ddc/view/found_devices.h"

namespace ddc::tool {

void RunScan(const DeviceOptions& device, const ScanCommandOptions& options, std::ostream& out,
             std::ostream& progress, bool terminal) {
  Connection connection(CreateDataModel(), device);
  ProgressPrinter printer(progress, terminal, "addresses");
  // The callback's address and last are zero-based, so adding one turns them into counts. Polling
  // address 0 of last 15 shows 1/16 instead of being skipped as the zero count.
  discovery::ScanOptions scan{options.all_addresses ? discovery::kLastAddress : discovery::kLastRevision5Address,
                              options.quick,
                              [&](std::uint8_t address, std::uint8_t last) { printer.Progress(address + 1u, last + 1u); }};
  const auto found = discovery::Scan(connection.Link(), scan);
  // Finish ends the bar's line before the results are printed on out, which may be the same
  // terminal.
  printer.Finish();
  if (options.json) return PrintJson(FoundJson(connection.Host(), found), out);
  PrintFound(connection.Host(), found, out);
}

}  // namespace ddc::tool
