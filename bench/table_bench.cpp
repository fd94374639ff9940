// A complete linearisation table read and write: the reference host runs the read method, then
// the write method, against the simulated transmitter in memory. What is measured is the host,
// the component's method bodies and the transmitter together, with no line in between. Beside
// it, the codec work of the same exchanges: each request and each reply as the sender encodes it
// and the receiver decodes it.

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench.h"
#include "ddc/component.h"
#include "ddc/item_names.h"
#include "host/device/access.h"
#include "host/hart/frame.h"
#include "host/reference_host.h"
#include "host/sim/transmitter.h"
#include "host/transport/transport.h"

namespace ddc::bench {

namespace {

// A request and the reply it got, as the wire carried them.
using Exchanged = std::pair<hart::Bytes, hart::Bytes>;

// The in-memory link, counting its exchanges and keeping them while told to.
class RecordingLink final : public transport::Transport {
 public:
  explicit RecordingLink(transport::FrameHandler& device) : link_(device) {}
  std::optional<hart::Bytes> Exchange(hart::ByteView request) override {
    ++exchanges;
    auto reply = link_.Exchange(request);
    if (recording && reply) recorded.emplace_back(hart::Bytes(request.begin(), request.end()), *reply);
    return reply;
  }
  std::size_t exchanges = 0;
  bool recording = false;
  std::vector<Exchanged> recorded;

 private:
  transport::InMemoryTransport link_;
};

// A host unlocked to write the table, attached to its own simulated transmitter.
struct TableBench {
  TableBench() {
    host.AttachDevice(link);
    refhost::DeviceAccess(host).Write(names::parOperationCode, access::kUnlockCode1);
  }
  bool Transfer() {
    return host.RunMethod(names::ReadTableFromDevice_StdLin) && host.RunMethod(names::WriteTableToDevice_StdLin);
  }

  std::unique_ptr<IDDDataModel> model = CreateDataModel();
  sim::SimulatedTransmitter device{*model};
  RecordingLink link{device};
  refhost::ReferenceHost host{*model};
};

void TableReadAndWrite(benchmark::State& state) {
  TableBench bench;
  const auto before = bench.link.exchanges;
  for (auto _ : state) {
    if (!bench.Transfer()) {
      state.SkipWithError("a table transfer was aborted");
      break;
    }
  }
  state.counters["exchanges"] =
      benchmark::Counter(static_cast<double>(bench.link.exchanges - before), benchmark::Counter::kAvgIterations);
}

// The exchanges of one table read and write.
std::vector<Exchanged> RecordedTransfer() {
  TableBench bench;
  bench.link.recording = true;
  if (!bench.Transfer()) throw std::runtime_error("a table transfer was aborted");
  return bench.link.recorded;
}

void TableExchangesCodec(benchmark::State& state) {
  const auto exchanges = RecordedTransfer();
  const auto carry = [](const hart::Bytes& wire) { return hart::EncodeFrame(hart::DecodeFrame(wire)); };
  for (auto _ : state)
    for (const auto& [request, reply] : exchanges) {
      benchmark::DoNotOptimize(carry(request));
      benchmark::DoNotOptimize(carry(reply));
    }
  state.counters["exchanges"] = static_cast<double>(exchanges.size());
}

}  // namespace

void RegisterTableTransfer() {
  Repeated(benchmark::RegisterBenchmark(kTableTransfer, &TableReadAndWrite))->Unit(benchmark::kMillisecond);
  Repeated(benchmark::RegisterBenchmark(kTableCodec, &TableExchangesCodec))->Unit(benchmark::kMicrosecond);
}

}  // namespace ddc::bench
