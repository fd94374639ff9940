#pragma once
// What every builder receives from the host for one call.

#include "ddc/host/services.h"

namespace ddc {

struct BuildContext {
  host::IDDKernel& kernel;
  host::IDDComponentModel& model;
};

}  // namespace ddc
