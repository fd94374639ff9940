#pragma once
// The devices a scan found, as the tool shows them: whether this description describes each, and
// the list as text or JSON.

#include <ostream>

#include "host/discovery/scan.h"
#include "host/reference_host.h"
#include "json_export.h"

namespace ddc::tool {

// Whether the description is the one of the device: its manufacturer, device type and revision.
bool Describes(refhost::ReferenceHost& host, const discovery::FoundDevice& device);

// One row a device: polling address, long address, manufacturer, device type, revision, tag,
// whether described, and a problem where there is one.
void PrintFound(refhost::ReferenceHost& host, const discovery::ScanResult& scan, std::ostream& out);
// {"devices": [{"polling_address", "long_address", "manufacturer", "device_type", "universal_revision",
// "device_revision", "tag", "described", "problem"?}], "polled"}.
Json FoundJson(refhost::ReferenceHost& host, const discovery::ScanResult& scan);

}  // namespace ddc::tool
