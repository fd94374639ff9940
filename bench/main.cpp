// Runs the benchmarks, then reports the figures the targets are stated in: the sweep against
// 1 ms, each kind's dispatch of the last name against the first and against the chain, the
// throughput of two threads against one, and what building the catalogues allocated.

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

constexpr double kSweepTargetSeconds = 1e-3;
constexpr double kDispatchSpread = 1.2;  // last within 20% of first, either way
constexpr double kChainFactor = 30;
constexpr double kThreadFactor = 1.8;
constexpr const char* kFastest = "min";

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

struct Result {
  double cpu_seconds;
  double real_seconds;
};

// Keeps the fastest repetition of each benchmark and shows them, in the order they were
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
      if (run.run_type != Run::RT_Aggregate || run.aggregate_name != kFastest) continue;
      fastest_.push_back(run);
      const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
      results_[Key(run.run_name)] = {run.GetAdjustedCPUTime() / unit, run.GetAdjustedRealTime() / unit};
    }
  }

  void Finalize() override {
    std::stable_sort(fastest_.begin(), fastest_.end(), [](const Run& a, const Run& b) {
      return std::tie(a.family_index, a.per_family_instance_index) <
             std::tie(b.family_index, b.per_family_instance_index);
    });
    ConsoleReporter::ReportRuns(fastest_);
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

  void PrintSweeps() const {
    std::printf("\nFull sweep, CPU time (target: under 1 ms on one core)\n");
    for (const char* host : {kSweepReferenceHost, kSweepNullHost})
      for (auto code : {kLockedCode, kUnlockedCode})
        if (const auto* sweep = Find(std::string(host) + "/code:" + std::to_string(code)))
          std::printf("  %-22s code %-3lld %9.1f us  %s\n", host, static_cast<long long>(code),
                      sweep->cpu_seconds * 1e6, Verdict(sweep->cpu_seconds < kSweepTargetSeconds));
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
    if (!transfer) return;
    std::printf("\nThe linearisation table read, then written, against the simulated transmitter in memory\n");
    std::printf("  CPU time %.2f ms\n", transfer->cpu_seconds * 1e3);
  }

  std::vector<Run> fastest_;
  std::map<std::string, Result> results_;
};

double Fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

}  // namespace

benchmark::internal::Benchmark* Repeated(benchmark::internal::Benchmark* benchmark) {
  return benchmark->Repetitions(kRepetitions)->ReportAggregatesOnly(true)->ComputeStatistics(kFastest, Fastest);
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
  benchmark::Shutdown();
  return 0;
}
