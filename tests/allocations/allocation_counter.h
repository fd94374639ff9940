#pragma once
// Heap allocations made through operator new, counted per thread by the replaced global
// operator new of the program that links allocation_counter.cpp. A shared library the program
// opens reaches the same operator new, so its allocations count too.

#include <cstddef>

namespace ddc::test {

struct Allocations {
  std::size_t count = 0;
  std::size_t bytes = 0;
  friend Allocations operator-(const Allocations& a, const Allocations& b) {
    return {a.count - b.count, a.bytes - b.bytes};
  }
};

// What the calling thread has allocated so far.
Allocations ThreadAllocations();

}  // namespace ddc::test
