#pragma once
// The two pictures the component shows a host, drawn into the library as data.

#include <memory>

#include "ddc/IKernelInformation.h"

namespace ddc::frame {

// Each call decodes a new picture: the host owns and may change what it gets.
std::shared_ptr<Picture> ManufacturerEmblem();
std::shared_ptr<Picture> DevicePicture();

}  // namespace ddc::frame
