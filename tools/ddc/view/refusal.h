#pragma once
// What the tool refuses before it sends anything: the device is as it was.

#include <cstddef>
#include <stdexcept>
#include <string>

namespace ddc::tool {

class Refusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A refusal of one numbered part of an input (a line, a point): the number and the reason apart,
// so that a front end can word them its own way; what() reads "PART N: reason".
class PartRefused : public Refusal {
 public:
  PartRefused(const std::string& part, std::size_t number, const std::string& reason)
      : Refusal(part + " " + std::to_string(number) + ": " + reason), number_(number), reason_(reason) {}
  std::size_t Number() const { return number_; }
  // Why, without the part.
  const std::string& Reason() const { return reason_; }

 private:
  std::size_t number_;
  std::string reason_;
};

// A refusal for what the device is now (a locked parameter, one not valid at its current
// settings): the same request may be taken in another state.
class RefusedNow : public Refusal {
 public:
  using Refusal::Refusal;
};

}  // namespace ddc::tool
