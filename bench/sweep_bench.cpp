// The full sweep: the eight Init operations, then every item computed, under a locked and an
// unlocked operation code. Against the reference host, which builds every object the component
// looks up through the component again, and against the null host, which hands out ready-made
// ones (the cost of the component alone). The reference host sweep again on a host that has
// swept before with the same values, which keeps what it built. Then the reference host sweep on
// one and on two threads at once, each thread with its own host and the one data model shared.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "allocation_counter.h"
#include "bench.h"
#include "ddc/access_codes.h"
#include "ddc/component.h"
#include "ddc/item_names.h"
#include "host/reference_host.h"
#include "null_host.h"
#include "sweep.h"

namespace ddc::bench {

namespace {

using test::ThreadAllocations;

// A stateless router: every thread may call the same one.
IDDDataModel& DataModel() {
  static const std::unique_ptr<IDDDataModel> model = CreateDataModel();
  return *model;
}

// Runs `sweep` once an iteration and reports the component operations a sweep calls and what a
// sweep allocates.
template <class Sweep>
void Measure(benchmark::State& state, Sweep sweep) {
  std::size_t operations = 0;
  const auto before = ThreadAllocations();
  for (auto _ : state) operations = sweep();
  const auto allocated = ThreadAllocations() - before;
  state.counters["operations"] = static_cast<double>(operations);
  state.counters["allocations"] =
      benchmark::Counter(static_cast<double>(allocated.count), benchmark::Counter::kAvgIterations);
}

void SweepReferenceHost(benchmark::State& state) {
  Measure(state, [code = state.range(0)] {
    refhost::ReferenceHost host(DataModel());
    host.SetValue(names::parOperationCode, code);
    return ComputeAll(host);
  });
}

void SweepAgain(benchmark::State& state) {
  refhost::ReferenceHost host(DataModel());
  host.SetValue(names::parOperationCode, state.range(0));
  ComputeAll(host);
  Measure(state, [&host] { return ComputeAll(host); });
}

void SweepNullHost(benchmark::State& state) {
  refhost::ReferenceHost setup(DataModel());
  setup.SetValue(names::parOperationCode, state.range(0));
  const ReadyMadeItems ready(setup);
  Measure(state, [&ready] {
    NullHost host(DataModel(), ready);
    return ComputeAll(host);
  });
}

}  // namespace

void RegisterSweeps() {
  const auto under_both_codes = [](benchmark::internal::Benchmark* sweep) {
    Repeated(sweep)->ArgName("code")->Arg(kLockedCode)->Arg(kUnlockedCode)->Unit(benchmark::kMicrosecond);
  };
  under_both_codes(benchmark::RegisterBenchmark(kSweepReferenceHost, &SweepReferenceHost));
  under_both_codes(benchmark::RegisterBenchmark(kSweepNullHost, &SweepNullHost));
  under_both_codes(benchmark::RegisterBenchmark(kSweepAgain, &SweepAgain));
  Repeated(benchmark::RegisterBenchmark(kSweepOnThreads, &SweepReferenceHost))
      ->ArgName("code")
      ->Arg(kLockedCode)
      ->Threads(1)
      ->Threads(2)
      ->UseRealTime()
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace ddc::bench
