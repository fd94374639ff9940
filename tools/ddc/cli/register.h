#pragma once
// ddc register and ddc unregister.

#include <ostream>

namespace ddc::tool {

// Registers the component (or removes its registration) through its own entry points.
void RunRegistration(bool add, std::ostream& out);

}  // namespace ddc::tool
