#pragma once
// A reference host with the simulated transmitter attached through the in-memory transport, as
// the tool runs it: the requests on the line are recorded (and a test may rewrite a reply), and
// what method runs show is kept.

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ddc/component.h"
#include "host/device/access.h"
#include "host/hart/frame.h"
#include "host/methods/run_display.h"
#include "host/reference_host.h"
#include "host/sim/transmitter.h"
#include "host/transport/transport.h"

namespace ddc::test {

// A request as it went on the line: command number and data.
struct Request {
  std::uint8_t command;
  hart::Bytes data;
  friend bool operator==(const Request&, const Request&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Request& r) {
    out << int{r.command} << " [";
    for (auto b : r.data) out << ' ' << int{b};
    return out << " ]";
  }
};

// Passes frames to the device, keeping each request; `rewrite` may change a reply on its way back.
class RecordingTransport final : public transport::Transport {
 public:
  explicit RecordingTransport(transport::FrameHandler& device) : device_(device) {}

  std::optional<hart::Bytes> Exchange(hart::ByteView wire) override {
    const auto request = hart::DecodeFrame(wire);
    requests.push_back({request.command, request.data});
    auto reply = device_.Handle(wire);
    if (!reply || !rewrite) return reply;
    auto frame = hart::DecodeFrame(*reply);
    rewrite(request, frame);
    return hart::EncodeFrame(frame);
  }

  std::vector<Request> requests;
  std::function<void(const hart::Frame& request, hart::Frame& reply)> rewrite;

 private:
  transport::FrameHandler& device_;
};

class RecordingDisplay final : public refhost::RunDisplay {
 public:
  void Show(const std::string& text) override { shown.push_back(text); }
  void Saved(const std::string& variable, const host::DDValue& value) override { saved.emplace_back(variable, value); }

  // The values saved to that variable, in order.
  std::vector<host::DDValue> SavedTo(const std::string& variable) const {
    std::vector<host::DDValue> values;
    for (const auto& [name, value] : saved)
      if (name == variable) values.push_back(value);
    return values;
  }

  std::vector<std::string> shown;
  std::vector<std::pair<std::string, host::DDValue>> saved;
};

// The host with the device attached; a table of cases takes a fresh one per case.
struct AttachedDevice {
  AttachedDevice() {
    host.ShowRunsOn(display);
    host.AttachDevice(line);
    line.requests.clear();
  }

  // The requests since the device was attached, or since the last Unlock.
  const std::vector<Request>& Requests() const { return line.requests; }
  // Writes the first unlock code to the device, and so to the host.
  void Unlock() {
    access.Write("parOperationCode", 100);
    line.requests.clear();
  }
  // Runs the method as an abort method runs: InAbort true.
  void RunInAbort(const std::string& method) {
    auto obj = host.BuildMethod(method);
    bool in_abort = true;
    dm->ExecuteMethodBody(host, host, method, obj, in_abort);
  }

  std::unique_ptr<IDDDataModel> dm = CreateDataModel();
  sim::SimulatedTransmitter device{*dm};
  RecordingTransport line{device};
  refhost::ReferenceHost host{*dm};
  std::shared_ptr<RecordingDisplay> display = std::make_shared<RecordingDisplay>();
  refhost::DeviceAccess access{host};
};

class WithDevice : public ::testing::Test, public AttachedDevice {};

}  // namespace ddc::test
