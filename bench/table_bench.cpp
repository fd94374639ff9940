// A complete linearisation table read and write: the reference host runs the read method, then
// the write method, against the simulated transmitter in memory. What is measured is the host,
// the component's method bodies and the transmitter together, with no line in between.

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "bench.h"
#include "ddc/component.h"
#include "host/device/access.h"
#include "host/reference_host.h"
#include "host/sim/transmitter.h"
#include "host/transport/transport.h"

namespace ddc::bench {

namespace {

constexpr const char* kReadTable = "ReadTableFromDevice_StdLin";
constexpr const char* kWriteTable = "WriteTableToDevice_StdLin";
constexpr const char* kOperationCode = "parOperationCode";

// The in-memory link, counting its exchanges.
class CountingLink final : public transport::Transport {
 public:
  explicit CountingLink(transport::FrameHandler& device) : link_(device) {}
  std::optional<hart::Bytes> Exchange(hart::ByteView request) override {
    ++exchanges;
    return link_.Exchange(request);
  }
  std::size_t exchanges = 0;

 private:
  transport::InMemoryTransport link_;
};

void TableReadAndWrite(benchmark::State& state) {
  const auto model = CreateDataModel();
  sim::SimulatedTransmitter device(*model);
  CountingLink link(device);
  refhost::ReferenceHost host(*model);
  host.AttachDevice(link);
  refhost::DeviceAccess(host).Write(kOperationCode, access::kUnlockCode1);
  const auto before = link.exchanges;
  for (auto _ : state) {
    if (!host.RunMethod(kReadTable) || !host.RunMethod(kWriteTable)) {
      state.SkipWithError("a table transfer was aborted");
      break;
    }
  }
  state.counters["exchanges"] =
      benchmark::Counter(static_cast<double>(link.exchanges - before), benchmark::Counter::kAvgIterations);
}

}  // namespace

void RegisterTableTransfer() {
  Repeated(benchmark::RegisterBenchmark(kTableTransfer, &TableReadAndWrite))->Unit(benchmark::kMillisecond);
}

}  // namespace ddc::bench
