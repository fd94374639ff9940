#include "allocation_counter.h"

#include <cstdlib>
#include <new>

namespace {

// Per thread: counting costs threads nothing they share.
thread_local ddc::test::Allocations allocations;

}  // namespace

namespace ddc::test {

Allocations ThreadAllocations() { return allocations; }

}  // namespace ddc::test

// The array and nothrow forms reach this one; over-aligned allocations are not counted.
void* operator new(std::size_t size) {
  ++allocations.count;
  allocations.bytes += size;
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
