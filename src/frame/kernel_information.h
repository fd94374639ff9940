#pragma once
// KernelInformation: who the device is, for a host that has not built the data model yet.
// Every answer is a constant, one of the library's own pictures or where the library lies.

#include "ddc/IKernelInformation.h"
#include "frame/com_server.h"

namespace ddc::frame {

class KernelInformation final : public IKernelInformation, private ServedObject {
 public:
  std::string DeviceDescription() const override;
  std::shared_ptr<Picture> DeviceIcon() const override;
  std::string DeviceName() const override;
  std::string ExternalHelpFile() const override;
  std::int32_t ExtMenuEntry(std::int32_t index) const override;
  void GetExtMenuDescription(std::int32_t index, std::int32_t& application_id, std::string& name,
                             std::string& description) const override;
  std::string GetLocalVersion() const override;
  std::shared_ptr<Picture> ManufacturerIcon() const override;
  std::string ManufacturerName() const override;
  std::string ServerName() const override;
  std::string ServerPath() const override;
  std::string StdMenuEntry(std::int32_t menu_id) const override;
};

}  // namespace ddc::frame
