#pragma once
// What a host does with a transmitter, as plain exchanges: command 0 on polling address 0, then
// the long address from its reply for reading identity and parameters, unlocking, a 32-point
// table download written exchange by exchange, and reading it back. Run over any link, it must
// give the replies the in-memory link gives.

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ddc/component.h"
#include "host/hart/frame.h"
#include "host/hart/values.h"
#include "host/sim/transmitter.h"
#include "host/transport/master.h"
#include "host/transport/transport.h"

namespace transport_script {

using ddc::hart::Address;
using ddc::hart::Bytes;

constexpr std::uint8_t kReadIndex = 174;
constexpr std::uint8_t kWriteIndex = 175;
constexpr std::uint16_t kOperationCodeIndex = 0;
constexpr std::uint16_t kDistanceUnitIndex = 25;
constexpr std::uint16_t kCustomerUnitIndex = 26;
constexpr std::uint16_t kLinearisationIndex = 55;
constexpr std::uint16_t kLevelUllageModeIndex = 126;
constexpr std::uint16_t kFirstPoint = 212;
constexpr int kPoints = 32;

inline Bytes Index(std::uint16_t index, const Bytes& value = {}) {
  Bytes out{static_cast<std::uint8_t>(index >> 8), static_cast<std::uint8_t>(index)};
  out.insert(out.end(), value.begin(), value.end());
  return out;
}

inline Bytes Point(int n) {
  Bytes out;
  for (const float value : {0.25f * static_cast<float>(n), 2.0f * static_cast<float>(n)}) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(bits >> shift));
  }
  return out;
}

// The long address a command 0 reply gives: manufacturer and device type after the 254, the
// device id in its last three bytes.
inline Address LongAddressOf(const ddc::hart::Frame& identity) {
  const auto& d = identity.data;
  return Address::Long(d[3], d[4], static_cast<std::uint32_t>(d[11] << 16 | d[12] << 8 | d[13]));
}

struct Step {
  std::uint8_t command;
  Bytes data;
};

inline std::vector<Step> Steps() {
  Bytes tag;
  ddc::hart::PutValue(tag, "LT-7", {ddc::hart::Encoding::kPackedAscii, 8}, "tag");
  ddc::hart::PutValue(tag, "TANK SEVEN", {ddc::hart::Encoding::kPackedAscii, 16}, "descriptor");
  ddc::hart::PutValue(tag, "2025-03-01", {ddc::hart::Encoding::kDate, 3}, "date");
  std::vector<Step> steps = {
      {13, {}},
      {kReadIndex, Index(kDistanceUnitIndex)},
      {kWriteIndex, Index(kLinearisationIndex, {241})},  // refused while locked
      {kWriteIndex, Index(kOperationCodeIndex, {0, 100})},
      {kWriteIndex, Index(kLevelUllageModeIndex, {2})},
      {kWriteIndex, Index(kLinearisationIndex, {241})},
      {kWriteIndex, Index(kCustomerUnitIndex, {43})},
  };
  for (int n = 0; n < kPoints; ++n) steps.push_back({kWriteIndex, Index(kFirstPoint + n, Point(n))});
  steps.push_back({kWriteIndex, Index(kLinearisationIndex, {4})});
  for (int n = 0; n < kPoints; n += 7) steps.push_back({kReadIndex, Index(kFirstPoint + n)});
  steps.push_back({18, tag});
  steps.push_back({13, {}});
  steps.push_back({38, {}});
  return steps;
}

// Every reply frame, without preambles, in order; nothing where the device did not answer.
using Replies = std::vector<std::optional<Bytes>>;

inline Replies Run(ddc::transport::Transport& link) {
  ddc::transport::Master master(link);
  Replies replies;
  auto record = [&](const std::optional<ddc::hart::Frame>& reply) {
    replies.push_back(reply ? std::optional(ddc::hart::EncodeFrame(*reply, 0)) : std::nullopt);
  };
  const auto identity = master.Exchange(Address::Short(0), 0);
  record(identity);
  if (!identity) return replies;
  const auto device = LongAddressOf(*identity);
  for (const auto& step : Steps()) record(master.Exchange(device, step.command, step.data));
  return replies;
}

// A simulated transmitter of its own with the description it runs on.
struct Device {
  std::unique_ptr<ddc::IDDDataModel> description = ddc::CreateDataModel();
  ddc::sim::SimulatedTransmitter sim{*description};
};

// The script's replies and the device's state at the end, in memory.
struct Expected {
  Replies replies;
  std::string state;
};

inline const Expected& InMemory() {
  static const Expected expected = [] {
    Device device;
    ddc::transport::InMemoryTransport link(device.sim);
    auto replies = Run(link);
    return Expected{std::move(replies), device.sim.ExportState()};
  }();
  return expected;
}

// Runs the script over `link` to `device` and compares with the in-memory run.
inline void ExpectSameAsInMemory(ddc::transport::Transport& link, Device& device) {
  const auto replies = Run(link);
  const auto& expected = InMemory();
  ASSERT_EQ(replies.size(), expected.replies.size());
  for (std::size_t n = 0; n < replies.size(); ++n) EXPECT_EQ(replies[n], expected.replies[n]) << "exchange " << n;
  EXPECT_EQ(device.sim.ExportState(), expected.state);
}

}  // namespace transport_script
