#pragma once
// What the benchmark files share with the report of the targets at the end of a run.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "ddc/access_codes.h"

namespace ddc::bench {

inline constexpr std::int64_t kLockedCode = 0;
// The deepest unlock: everything writable and the service items shown.
inline constexpr std::int64_t kUnlockedCode = access::kUnlockCode3;

// Benchmark families.
inline constexpr const char* kSweepReferenceHost = "Sweep/reference_host";
inline constexpr const char* kSweepNullHost = "Sweep/null_host";
inline constexpr const char* kSweepAgain = "Sweep/reference_host_again";
inline constexpr const char* kSweepOnThreads = "SweepOnThreads";
inline constexpr const char* kDispatch = "Dispatch";
inline constexpr const char* kChain = "Chain";
inline constexpr const char* kTableTransfer = "TableReadAndWrite";
inline constexpr const char* kTableCodec = "TableExchangesCodec";

// Every benchmark runs this often; the report keeps the median run, so that a few runs disturbed
// by whatever else the machine is doing move no figure.
inline constexpr int kRepetitions = 10;
benchmark::internal::Benchmark* Repeated(benchmark::internal::Benchmark* benchmark);

// The two registered names of each kind whose dispatch is measured.
inline constexpr const char* kFirst = "first";
inline constexpr const char* kLast = "last";

// What building one kind's catalogue and name index allocated on first use.
struct FirstUse {
  std::string kind;
  test::Allocations allocations;
};

// Builds every catalogue and name index, counting each, so it must run before anything else
// touches them; then registers the dispatch benchmarks. One entry a kind, in the order the
// report lists them.
std::vector<FirstUse> RegisterDispatch();
void RegisterSweeps();
void RegisterTableTransfer();
// Exchanges per action of the tool, now and with the full data set read first, printed.
void PrintExchangeCounts();
// Devices per second of a fleet read over gateways of simulated transmitters, printed.
void PrintFleetThroughput();

}  // namespace ddc::bench
