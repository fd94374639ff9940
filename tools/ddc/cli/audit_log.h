#pragma once
// ddc audit-log: the audit log of a secured HART-IP server, as a table or JSON.

#include <ostream>

#include "tools/ddc/view/connection.h"

namespace ddc::tool {

// Reads every record the server keeps, page by page. Refusal for a device that is no secured
// HART-IP server (hartips://) or a key that cannot be taken; TransportError when the server
// refuses or does not answer.
void RunAuditLog(const DeviceOptions& device, bool json, std::ostream& out);

}  // namespace ddc::tool
