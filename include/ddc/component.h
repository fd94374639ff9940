#pragma once
// The two factory entry points of the component, for hosts linking it directly. Hosts loading
// the shared library at run time use the exported class factory instead (see README).

#include <memory>

#include "ddc/IDDDataModel.h"
#include "ddc/IKernelInformation.h"
#include "ddc/export.h"

namespace ddc {

DDC_EXPORT std::unique_ptr<IDDDataModel> CreateDataModel();
DDC_EXPORT std::unique_ptr<IKernelInformation> CreateKernelInformation();

}  // namespace ddc
