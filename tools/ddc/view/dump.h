#pragma once
// Items computed now through the reference host, as the dump shows them.

#include "ddc/host/item.h"
#include "host/reference_host.h"
#include "json_export.h"

namespace ddc::tool {

// The dump object of one registered item, computed on fresh host objects.
Json ItemJson(refhost::ReferenceHost& host, const host::DDItemId& id);

// The whole dump: state (the values given), every item by kind in registration order, and the
// diagnostics reported while computing them.
Json DumpDocument(refhost::ReferenceHost& host, Json state);

}  // namespace ddc::tool
