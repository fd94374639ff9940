#pragma once
// What a host learns about the device before and apart from the data model.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ddc {

// A picture handed to the host: 24 bits per pixel, rows top to bottom, RGB byte order.
struct Picture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t bits_per_pixel = 24;
  std::vector<std::uint8_t> pixels;
};

class IKernelInformation {
 public:
  virtual ~IKernelInformation() = default;
  virtual std::string DeviceDescription() const = 0;
  virtual std::shared_ptr<Picture> DeviceIcon() const = 0;
  virtual std::string DeviceName() const = 0;
  virtual std::string ExternalHelpFile() const = 0;
  virtual std::int32_t ExtMenuEntry(std::int32_t index) const = 0;
  virtual void GetExtMenuDescription(std::int32_t index, std::int32_t& application_id, std::string& name,
                                     std::string& description) const = 0;
  virtual std::string GetLocalVersion() const = 0;
  virtual std::shared_ptr<Picture> ManufacturerIcon() const = 0;
  virtual std::string ManufacturerName() const = 0;
  virtual std::string ServerName() const = 0;
  virtual std::string ServerPath() const = 0;
  virtual std::string StdMenuEntry(std::int32_t menu_id) const = 0;
};

}  // namespace ddc
