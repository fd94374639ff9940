// Runs the benchmarks, then reports each target as a ratio of two figures of the same run, since
// machines differ: the sweep against the reference host against the same sweep against the null
// host, a repeated sweep against the first, what the null host sweep allocates against what it
// allocated before, each kind's dispatch of the last name against the first and against the
// chain, the throughput of two threads against one, and the table read and write against the
// codec work of its exchanges. Then what building the catalogues allocated.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "bench.h"

namespace ddc::bench {

namespace {

constexpr double kHostFactor = 1.25;   // reference host sweep against null host sweep
constexpr double kAgainFactor = 0.2;   // a sweep with no value changed against the first
// What the component's own sweep allocated before it was made to allocate less.
constexpr double kSweepAllocationsBefore = 16.6e3;
constexpr double kAllocationFactor = 0.5;
constexpr double kTableCodecFactor = 2;  // table read and write against its exchanges' codec work
constexpr double kDispatchSpread = 1.2;  // last within 20% of first, either way
constexpr double kChainFactor = 30;
constexpr double kThreadFactor = 1.8;
constexpr const char* kMedian = "median";

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

struct Result {
  double cpu_seconds;
  double real_seconds;
  double allocations;
};

// Keeps the median of each benchmark's repetitions and shows them, in the order they were
// registered, once all have run.
class TargetReport : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;

  // The benchmark, its arguments and its threads, without how it was run.
  static std::string Key(const benchmark::BenchmarkName& name) {
    std::string key = name.function_name;
    for (const auto* part : {&name.args, &name.threads})
      if (!part->empty()) key += "/" + *part;
    return key;
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type != Run::RT_Aggregate || run.aggregate_name != kMedian) continue;
      medians_.push_back(run);
      const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
      const auto allocations = run.counters.find("allocations");
      results_[Key(run.run_name)] = {run.GetAdjustedCPUTime() / unit, run.GetAdjustedRealTime() / unit,
                                     allocations == run.counters.end() ? 0 : allocations->second.value};
    }
  }

  void Finalize() override {
    std::stable_sort(medians_.begin(), medians_.end(), [](const Run& a, const Run& b) {
      return std::tie(a.family_index, a.per_family_instance_index) <
             std::tie(b.family_index, b.per_family_instance_index);
    });
    ConsoleReporter::ReportRuns(medians_);
    ConsoleReporter::Finalize();
  }

  void PrintTargets(const std::vector<FirstUse>& first_use) const {
    PrintSweeps();
    PrintDispatch(first_use);
    PrintThreads();
    PrintTableTransfer();
    std::printf("\nFirst use: building each catalogue and its name index, once a process\n");
    for (const auto& [kind, allocations] : first_use)
      std::printf("  %-10s %6zu allocations %9zu bytes\n", kind.c_str(), allocations.count, allocations.bytes);
  }

 private:
  const Result* Find(const std::string& name) const {
    const auto found = results_.find(name);
    return found == results_.end() ? nullptr : &found->second;
  }

  // A ratio whose target is an upper bound.
  static void PrintRatio(const char* what, double ratio, double target) {
    std::printf("  %-40s %6.2f  (target: at most %.2f)  %s\n", what, ratio, target, Verdict(ratio <= target));
  }

  void PrintSweeps() const {
    std::printf("\nFull sweep, CPU time, median of %d runs\n", kRepetitions);
    for (auto code : {kLockedCode, kUnlockedCode}) {
      const auto arg = "/code:" + std::to_string(code);
      const auto* reference = Find(kSweepReferenceHost + arg);
      const auto* null = Find(kSweepNullHost + arg);
      const auto* again = Find(kSweepAgain + arg);
      if (!reference || !null || !again) continue;
      std::printf(" code %lld: reference host %.1f us, null host %.1f us, again %.1f us; allocations %.0f, %.0f, %.0f\n",
                  static_cast<long long>(code), reference->cpu_seconds * 1e6, null->cpu_seconds * 1e6,
                  again->cpu_seconds * 1e6, reference->allocations, null->allocations, again->allocations);
      const double host = reference->cpu_seconds / null->cpu_seconds;
      const double repeated = again->cpu_seconds / reference->cpu_seconds;
      const double allocated = null->allocations / kSweepAllocationsBefore;
      PrintRatio("reference host / null host", host, kHostFactor);
      PrintRatio("sweep again / first sweep", repeated, kAgainFactor);
      PrintRatio("null host allocations / 16.6k before", allocated, kAllocationFactor);
    }
  }

  void PrintDispatch(const std::vector<FirstUse>& kinds) const {
    std::printf("\nDispatch, CPU time (targets: last within 20%% of first; last %.0fx faster than the chain)\n",
                kChainFactor);
    for (const auto& [kind, allocations] : kinds) {
      const auto suffix = "/" + kind + "/";
      const auto* first = Find(kDispatch + suffix + kFirst);
      const auto* last = Find(kDispatch + suffix + kLast);
      const auto* chain = Find(kChain + suffix + kLast);
      if (!first || !last || !chain) continue;
      const double spread = last->cpu_seconds / first->cpu_seconds;
      const double speedup = chain->cpu_seconds / last->cpu_seconds;
      std::printf("  %-10s first %5.1f ns  last %5.1f ns  last/first %4.2f %-6s  chain %6.1f ns  %5.1fx %s\n",
                  kind.c_str(), first->cpu_seconds * 1e9, last->cpu_seconds * 1e9, spread,
                  Verdict(spread <= kDispatchSpread && spread >= 1 / kDispatchSpread), chain->cpu_seconds * 1e9,
                  speedup, Verdict(speedup >= kChainFactor));
    }
  }

  // A threaded run's real time is the wall time per sweep of all threads together.
  void PrintThreads() const {
    const auto name = std::string(kSweepOnThreads) + "/code:" + std::to_string(kLockedCode) + "/threads:";
    const auto* one = Find(name + "1");
    const auto* two = Find(name + "2");
    if (!one || !two) return;
    const double ratio = one->real_seconds / two->real_seconds;
    std::printf("\nTwo threads at once, each with its own reference host (target: %.1fx one thread)\n", kThreadFactor);
    std::printf("  sweeps/s: one thread %.0f, two threads %.0f: %.2fx  %s\n", 1 / one->real_seconds,
                1 / two->real_seconds, ratio, Verdict(ratio >= kThreadFactor));
    std::printf("  CPU time per sweep: one thread %.1f us, two threads %.1f us\n", one->cpu_seconds * 1e6,
                two->cpu_seconds * 1e6);
  }

  void PrintTableTransfer() const {
    const auto* transfer = Find(kTableTransfer);
    const auto* codec = Find(kTableCodec);
    if (!transfer || !codec) return;
    std::printf("\nThe linearisation table read, then written, against the simulated transmitter in memory\n");
    std::printf("  CPU time %.2f ms; its exchanges' frames encoded and decoded %.1f us\n", transfer->cpu_seconds * 1e3,
                codec->cpu_seconds * 1e6);
    const double ratio = transfer->cpu_seconds / codec->cpu_seconds;
    PrintRatio("table read and write / codec work", ratio, kTableCodecFactor);
  }

  std::vector<Run> medians_;
  std::map<std::string, Result> results_;
};

}  // namespace

benchmark::internal::Benchmark* Repeated(benchmark::internal::Benchmark* benchmark) {
  return benchmark->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
}

}  // namespace ddc::bench

int main(int argc, char** argv) {
  using namespace ddc::bench;
  const auto first_use = RegisterDispatch();
  RegisterSweeps();
  RegisterTableTransfer();
  // Repetitions in random order, so that whatever else runs on the machine disturbs every
  // benchmark alike. A flag on the command line comes later and wins.
  char interleaved[] = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> args(argv, argv + argc);
  args.insert(args.begin() + 1, interleaved);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  // Colours only on a terminal.
  TargetReport report(isatty(STDOUT_FILENO) ? TargetReport::OO_ColorTabular : TargetReport::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&report);
  report.PrintTargets(first_use);
  PrintExchangeCounts();
  PrintFleetThroughput();
  benchmark::Shutdown();
  return 0;
}
