// The simulated transmitter served over HART-IP on the loopback address, each request it answers
// counted: for tests of what the tool asks a device for over a real link.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ddc/component.h"
#include "host/hart/frame.h"
#include "host/sim/transmitter.h"
#include "host/transport/hartip_server.h"
#include "tools/ddc/view/connection.h"

namespace ddc::test {

using hart::Bytes;
using hart::ByteView;
using tool::DeviceOptions;

// The device behind a counter of the requests it answers, by command number.
class Counting final : public transport::FrameHandler {
 public:
  explicit Counting(transport::FrameHandler& device) : device_(device) {}
  std::optional<Bytes> Handle(ByteView request) override {
    const std::lock_guard lock(mutex_);
    commands_.push_back(hart::DecodeFrame(request).command);
    return device_.Handle(request);
  }
  // The commands answered since the last Take.
  std::vector<int> Take() {
    const std::lock_guard lock(mutex_);
    return std::exchange(commands_, {});
  }
  // Changes the device between requests, as it does by itself.
  void Change(const std::function<void()>& change) {
    const std::lock_guard lock(mutex_);
    change();
  }

 private:
  transport::FrameHandler& device_;
  std::mutex mutex_;
  std::vector<int> commands_;
};

// The simulated transmitter served over HART-IP (TCP) on 127.0.0.1, on a port of its own, until
// the test ends.
class CountedDevice {
 public:
  CountedDevice() : server_(counting, Loopback()) { thread_ = std::thread([this] { server_.Run(); }); }
  ~CountedDevice() {
    server_.Stop();
    thread_.join();
  }
  std::string Uri() const { return "hartip://127.0.0.1:" + std::to_string(server_.Port()); }
  DeviceOptions Options() const {
    DeviceOptions options;
    options.device = Uri();
    return options;
  }

  std::unique_ptr<IDDDataModel> description = CreateDataModel();
  sim::SimulatedTransmitter sim{*description};
  Counting counting{sim};

 private:
  static transport::HartIpServerOptions Loopback() {
    transport::HartIpServerOptions options;
    options.listen = {"127.0.0.1", 0};
    return options;
  }
  transport::HartIpServer server_;
  std::thread thread_;
};

}  // namespace ddc::test
