#pragma once
// What the tool refuses before it sends anything: the device is as it was.

#include <stdexcept>

namespace ddc::tool {

class Refusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A refusal for what the device is now (a locked parameter, one not valid at its current
// settings): the same request may be taken in another state.
class RefusedNow : public Refusal {
 public:
  using Refusal::Refusal;
};

}  // namespace ddc::tool
