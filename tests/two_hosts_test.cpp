// Two hosts on two threads at once over one data model, one locked and one unlocked: each
// computes exactly what it computes alone, as the component keeps no shared mutable state.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <thread>
#include <vector>

#include "ddc/access_codes.h"
#include "ddc/component.h"
#include "host/reference_host.h"
#include "tools/ddc/view/dump.h"

namespace two_hosts_test {

namespace {

using ddc::tool::Json;

constexpr int kRounds = 2;

TEST(TwoHostsAtOnce, EachComputesWhatItComputesAlone) {
  const auto dm = ddc::CreateDataModel();
  const auto everything = [&](std::int64_t code) {
    ddc::refhost::ReferenceHost host(*dm);
    host.SetValue("parOperationCode", code);
    return ddc::tool::DumpDocument(host, Json::object());
  };
  const std::array codes{std::int64_t{0}, ddc::access::kUnlockCode3};
  const std::array alone{everything(codes[0]), everything(codes[1])};
  ASSERT_NE(alone[0], alone[1]) << "the two hosts must see different attributes for a mix-up to show";

  std::array<int, 2> differing{};
  {
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < codes.size(); ++i)
      threads.emplace_back([&, i] {
        for (int round = 0; round < kRounds; ++round)
          if (everything(codes[i]) != alone[i]) ++differing[i];
      });
  }
  EXPECT_EQ(differing[0], 0);
  EXPECT_EQ(differing[1], 0);
}

}  // namespace

}  // namespace two_hosts_test
