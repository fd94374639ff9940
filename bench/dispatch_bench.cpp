// One ComputeVarAttrs and one ComputeVarValidity call for the first and the last registered
// variable, and the name lookup behind both. Lookup by name is O(1), so first and last cost the
// same: the run ends with last/first per operation. The lookup alone must stay within 20%; the
// two operations also run each variable's own builder steps, which differ per variable.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "ddc/component.h"
#include "frame/name_index.h"
#include "host/reference_host.h"
#include "variables/catalogue.h"

namespace {

using namespace ddc::host;

constexpr double kMaxRatio = 1.2;

struct Loaded {
  std::unique_ptr<ddc::IDDDataModel> model = ddc::CreateDataModel();
  ddc::refhost::ReferenceHost host{*model};
};

Loaded& Component() {
  static Loaded loaded;
  return loaded;
}

// The host's object for the variable, kept across iterations as a host keeps it.
std::shared_ptr<DDVariable> HostObject(const std::string& name) {
  auto obj = std::make_shared<DDVariable>();
  obj->Id(Component().host.Find(name, kVariableKind)->Id());
  return obj;
}

void ComputeVarAttrs(benchmark::State& state, const std::string& name) {
  auto& [model, host] = Component();
  auto obj = HostObject(name);
  for (auto _ : state) benchmark::DoNotOptimize(model->ComputeVarAttrs(host, host, name, obj));
}

void ComputeVarValidity(benchmark::State& state, const std::string& name) {
  auto& [model, host] = Component();
  auto obj = HostObject(name);
  for (auto _ : state) benchmark::DoNotOptimize(model->ComputeVarValidity(host, host, name, obj));
}

void Dispatch(benchmark::State& state, const std::string& name) {
  const auto& index = ddc::frame::IndexOf<ddc::variables::VariableEntry, ddc::variables::VariableCatalogue>();
  for (auto _ : state) benchmark::DoNotOptimize(index.Find(name));
}

BENCHMARK_CAPTURE(Dispatch, first, std::string("unique_device_type_code"));
BENCHMARK_CAPTURE(Dispatch, last, std::string("__DDC__DTM_is_online"));
BENCHMARK_CAPTURE(ComputeVarAttrs, first, std::string("unique_device_type_code"));
BENCHMARK_CAPTURE(ComputeVarAttrs, last, std::string("__DDC__DTM_is_online"));
BENCHMARK_CAPTURE(ComputeVarValidity, first, std::string("unique_device_type_code"));
BENCHMARK_CAPTURE(ComputeVarValidity, last, std::string("__DDC__DTM_is_online"));

// The console report, then last/first of each operation.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs)
      if (run.run_type == Run::RT_Iteration) times_[run.benchmark_name()] = run.GetAdjustedCPUTime();
  }

  void PrintRatios() const {
    for (const char* operation : {"Dispatch", "ComputeVarAttrs", "ComputeVarValidity"}) {
      const auto first = times_.find(std::string(operation) + "/first");
      const auto last = times_.find(std::string(operation) + "/last");
      if (first == times_.end() || last == times_.end()) continue;
      const double ratio = last->second / first->second;
      const bool within = ratio <= kMaxRatio && ratio >= 1 / kMaxRatio;
      if (std::string(operation) == "Dispatch")
        std::printf("%s last/first: %.2f (%s 20%%)\n", operation, ratio, within ? "within" : "NOT within");
      else
        std::printf("%s last/first: %.2f (includes each variable's own builder)\n", operation, ratio);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
