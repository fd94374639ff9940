#pragma once
// What the tool refuses before it sends anything: the device is as it was.

#include <stdexcept>

namespace ddc::tool {

class Refusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace ddc::tool
