// The simulated transmitter measures as a radar level transmitter does: distance, level, percent,
// measured value and loop current from its calibration and the surface, with damping, the alarm
// current, linearisation and a distance unit that converts the lengths it holds. Its clock is
// the test's, so time passes only when a test says so.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "ddc/component.h"
#include "ddc/item_names.h"
#include "host/hart/frame.h"
#include "host/hart/values.h"
#include "host/reference_host.h"
#include "host/sim/level_profile.h"
#include "host/sim/transmitter.h"
#include "host/transport/master.h"

namespace transmitter_measurement_test {

namespace {

using namespace ddc;
using hart::Bytes;
using sim::LevelProfile;
using sim::Seconds;

constexpr std::uint8_t kReadCurrentAndPercent = 2;
constexpr std::uint8_t kWriteIndex = 175;
constexpr std::uint16_t kOperationCodeIndex = 0;
constexpr std::uint16_t kDistanceUnitIndex = 25;
constexpr std::uint16_t kEmptyCalibrationIndex = 45;
constexpr std::uint8_t kFeet = 44;
constexpr std::uint8_t kMetres = 45;
constexpr double kTolerance = 1e-3;

Bytes Float(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  return {static_cast<std::uint8_t>(bits >> 24), static_cast<std::uint8_t>(bits >> 16),
          static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits)};
}

Bytes IndexWrite(std::uint16_t index, Bytes value) {
  value.insert(value.begin(), {static_cast<std::uint8_t>(index >> 8), static_cast<std::uint8_t>(index)});
  return value;
}

class TransmitterMeasurementTest : public ::testing::Test {
 protected:
  // Undamped unless a test damps: a step shows at once.
  TransmitterMeasurementTest() {
    sim.SetClock([this] { return now; });
    sim.SetValue(names::parOutputDamping, 0.0);
  }

  // One request, so that the device measures at the clock's time.
  void MeasureAt(double seconds) {
    now = Seconds(seconds);
    ASSERT_TRUE(master.Exchange(sim.LongAddress(), kReadCurrentAndPercent));
  }
  double Real(const std::string& name) { return hart::RealOf(sim.Value(name)).value_or(NAN); }
  void Write(std::uint16_t index, const Bytes& value) {
    const auto reply = master.Exchange(sim.LongAddress(), kWriteIndex, IndexWrite(index, value));
    ASSERT_TRUE(reply);
    ASSERT_EQ(hart::StatusOf(*reply).response_code, hart::kResponseSuccess);
  }
  void Unlock() { Write(kOperationCodeIndex, {0, 100}); }
  // The variables of a table array, point 0 first.
  std::vector<std::string> TablePoints(const std::string& array) {
    refhost::ReferenceHost host(*description);
    std::vector<std::string> points;
    for (const auto& element : *host.BuildArray(array)->Elements()) points.push_back(element->Item()->Name());
    return points;
  }

  std::unique_ptr<IDDDataModel> description = CreateDataModel();
  sim::SimulatedTransmitter sim{*description};
  transport::InMemoryTransport link{sim};
  transport::Master master{link};
  Seconds now{0};
};

TEST_F(TransmitterMeasurementTest, MeasuresTheSurfaceFromItsCalibration) {
  struct Case {
    double level, distance, percent, current;
  };
  // empty calibration 10 m, span 8 m; outside 0..100 % the current is the alarm's (MAX, 22 mA)
  const Case cases[] = {{6, 4, 75, 16}, {2, 8, 25, 8}, {0, 10, 0, 4}, {8, 2, 100, 20}, {9, 1, 112.5, 22},
                        {-1, 11, -12.5, 22}};
  for (const auto& c : cases) {
    sim.SetLevel(c.level);
    MeasureAt(0);
    EXPECT_NEAR(Real(names::parMeasuredLevel), c.level, kTolerance) << c.level;
    EXPECT_NEAR(Real(names::parMeasuredDistance), c.distance, kTolerance) << c.level;
    EXPECT_NEAR(Real(names::percent_range), c.percent, kTolerance) << c.level;
    EXPECT_NEAR(Real(names::parMeasuredValue), c.percent, kTolerance) << "linear to 100 %, at " << c.level;
    EXPECT_NEAR(Real(names::parCurrentOutput), c.current, kTolerance) << c.level;
  }
  // what command 2 carries: the current, then the percent
  sim.SetLevel(2);
  const auto reply = master.Exchange(sim.LongAddress(), kReadCurrentAndPercent);
  ASSERT_TRUE(reply);
  EXPECT_EQ(Bytes(reply->data.begin() + hart::kReplyStatusBytes, reply->data.end()),
            [] {
              auto bytes = Float(8.0f);
              const auto percent = Float(25.0f);
              bytes.insert(bytes.end(), percent.begin(), percent.end());
              return bytes;
            }());
}

// Written as a host writes them; the surface stays 6 m above the empty point throughout.
TEST_F(TransmitterMeasurementTest, ItsSimulationTakesThePlaceOfTheMeasurementUntilSwitchedOff) {
  constexpr std::uint16_t kSimulationIndex = 33;
  constexpr std::uint16_t kSimulatedLevelIndex = 66;
  constexpr std::uint16_t kSimulatedVolumeIndex = 67;
  constexpr std::uint16_t kSimulatedCurrentIndex = 37;
  struct Case {
    std::uint8_t mode;
    std::uint16_t index;  // of the simulation value
    float value;
    double level, distance, percent, measured, current;
  };
  const Case cases[] = {
      {1, kSimulatedLevelIndex, 2.0f, 2, 8, 25, 25, 8},          // a level and what follows from it
      {1, kSimulatedLevelIndex, 9.0f, 9, 1, 112.5, 112.5, 22},   // beyond the span: the alarm current
      {2, kSimulatedVolumeIndex, 40.0f, 6, 4, 75, 40, 16},       // the measured value alone
      {3, kSimulatedCurrentIndex, 12.5f, 6, 4, 75, 75, 12.5},    // the loop current alone
      {0, kSimulatedLevelIndex, 2.0f, 6, 4, 75, 75, 16},         // off: the measurement again
  };
  Unlock();
  for (const auto& c : cases) {
    Write(kSimulationIndex, {c.mode});
    Write(c.index, Float(c.value));
    MeasureAt(0);
    EXPECT_NEAR(Real(names::parMeasuredLevel), c.level, kTolerance) << int{c.mode} << " " << c.value;
    EXPECT_NEAR(Real(names::parMeasuredDistance), c.distance, kTolerance) << int{c.mode} << " " << c.value;
    EXPECT_NEAR(Real(names::percent_range), c.percent, kTolerance) << int{c.mode} << " " << c.value;
    EXPECT_NEAR(Real(names::parMeasuredValue), c.measured, kTolerance) << int{c.mode} << " " << c.value;
    EXPECT_NEAR(Real(names::parCurrentOutput), c.current, kTolerance) << int{c.mode} << " " << c.value;
  }
}

TEST_F(TransmitterMeasurementTest, StartsWhereItsStateLastMeasured) {
  MeasureAt(0);
  EXPECT_NEAR(Real(names::parMeasuredLevel), 6, kTolerance);
  EXPECT_NEAR(Real(names::parCurrentOutput), 16, kTolerance);
  EXPECT_EQ(sim.Value(names::parActualError), 0);
}

TEST_F(TransmitterMeasurementTest, GivesTheConfiguredAlarmCurrentOutOfRange) {
  struct Case {
    std::int64_t output_on_alarm;
    double current;
  };
  // MIN, MAX, user specific (the output at error), hold (the last current, 16 mA at 75 %)
  const Case cases[] = {{1, 3.6}, {0, 22}, {253, 21.5}, {239, 16}};
  sim.SetValue(names::parOutputAtError, 21.5);
  for (const auto& c : cases) {
    sim.SetLevel(6);
    MeasureAt(0);
    sim.SetValue(names::parOutputOnAlarm, c.output_on_alarm);
    sim.SetLevel(8.5);
    MeasureAt(0);
    EXPECT_NEAR(Real(names::parCurrentOutput), c.current, kTolerance) << c.output_on_alarm;
  }
}

TEST_F(TransmitterMeasurementTest, ALostEchoHoldsTheValuesThenAlarmsAfterItsDelay) {
  MeasureAt(0);
  sim.SetLevel(9.8);  // 0.2 m from the antenna, within its 0.3 m blocking distance
  MeasureAt(1);
  EXPECT_EQ(sim.Value(names::parActualError), 641);
  EXPECT_NEAR(Real(names::parMeasuredLevel), 6, kTolerance);
  EXPECT_NEAR(Real(names::parCurrentOutput), 16, kTolerance);
  MeasureAt(60.5);  // the lost-echo delay is 60 s
  EXPECT_NEAR(Real(names::parCurrentOutput), 16, kTolerance);
  MeasureAt(61.5);
  EXPECT_NEAR(Real(names::parCurrentOutput), 22, kTolerance);
  EXPECT_NEAR(Real(names::parMeasuredLevel), 6, kTolerance);

  sim.SetLevel(5);
  MeasureAt(62);
  EXPECT_EQ(sim.Value(names::parActualError), 0);
  EXPECT_EQ(sim.Value(names::parLastError), 641);
  EXPECT_NEAR(Real(names::parCurrentOutput), 14, kTolerance);
}

TEST_F(TransmitterMeasurementTest, ALostEchoRampsTheCurrentWhenToldTo) {
  sim.SetValue(names::parReactionLostEcho, 2);
  sim.SetValue(names::parRampInPercentPerMin, -10.0);
  sim.SetValue(names::parDelayTimeOnLostEcho, 0);
  MeasureAt(0);
  sim.SetLevel(9.8);
  MeasureAt(10);
  MeasureAt(40);  // half a minute after the loss: 75 - 5 %
  EXPECT_NEAR(Real(names::percent_range), 70, kTolerance);
  EXPECT_NEAR(Real(names::parCurrentOutput), 15.2, kTolerance);
}

TEST_F(TransmitterMeasurementTest, DampsTheDistanceOverTime) {
  sim.SetValue(names::parOutputDamping, 5.0);
  MeasureAt(0);  // at 4 m
  sim.SetLevel(2);  // a step to 8 m
  MeasureAt(5);
  EXPECT_NEAR(Real(names::parMeasuredDistance), 8 - 4 * std::exp(-1.0), kTolerance);
  MeasureAt(10);
  EXPECT_NEAR(Real(names::parMeasuredDistance), 8 - 4 * std::exp(-2.0), kTolerance);
  EXPECT_NEAR(Real(names::parMeasuredDistanceKRX), 8, kTolerance) << "the uncorrected distance is not damped";
  MeasureAt(100);
  EXPECT_NEAR(Real(names::parMeasuredDistance), 8, kTolerance);

  sim.SetValue(names::parOutputDamping, 0.0);
  sim.SetLevel(6);
  MeasureAt(100);
  EXPECT_NEAR(Real(names::parMeasuredDistance), 4, kTolerance) << "no damping follows at once";
}

TEST_F(TransmitterMeasurementTest, LinearisesTheLevelByItsMode) {
  // a table of a cone: volume rises with the square of the level
  const auto levels = TablePoints(names::XValue_00_00);
  const auto volumes = TablePoints(names::YValue_00_00);
  for (std::size_t n = 0; n < levels.size(); ++n) {
    const double level = 8.0 * static_cast<double>(n) / static_cast<double>(levels.size() - 1);
    sim.SetValue(levels[n], level);
    sim.SetValue(volumes[n], level * level);
  }
  struct Case {
    std::int64_t linearisation, level_ullage_mode;
    double level, measured;
  };
  const double at = 8.0 * 24 / 31, next = 8.0 * 25 / 31;  // points 24 and 25
  const Case cases[] = {
      {0, 0, 6, 75},                                           // linear to the max. scale 100 %
      {4, 0, at, at * at},                                     // table on, at a point
      {4, 0, (at + next) / 2, (at * at + next * next) / 2},    // straight between points
      {4, 0, 9, 64},                                           // beyond the last point
      {245, 0, 4, 50},                                         // a horizontal cylinder as wide as the span
      {245, 0, 2, 19.5501},                                    // a quarter of its diameter
      {1, 1, 6, 6},                                            // level in the distance unit
      {1, 3, 6, 2},                                            // ullage in the distance unit: span - level
      {0, 2, 6, 25},                                           // ullage in the customer unit
      {4, 2, at, 64 - at * at},                                // ullage through the table
      {241, 0, 6, 75},                                         // entering points: linear until the table is on
  };
  sim.SetValue(names::parCylinderVessel, 8.0);
  for (const auto& c : cases) {
    sim.SetValue(names::parLinearisation, c.linearisation);
    sim.SetValue(names::parLevelUllageMode, c.level_ullage_mode);
    sim.SetLevel(c.level);
    MeasureAt(0);
    EXPECT_NEAR(Real(names::parMeasuredValue), c.measured, kTolerance)
        << "linearisation " << c.linearisation << ", mode " << c.level_ullage_mode << ", level " << c.level;
  }
}

TEST_F(TransmitterMeasurementTest, ANewDistanceUnitConvertsEveryLength) {
  const auto levels = TablePoints(names::XValue_00_00);
  sim.SetValue(names::parTubeDiameter, 100.0);  // mm while the distance unit is metric
  Unlock();
  Write(kEmptyCalibrationIndex, Float(12.0f));
  MeasureAt(0);
  Write(kDistanceUnitIndex, {kFeet});
  MeasureAt(0);
  const double feet = 1 / 0.3048;
  EXPECT_NEAR(Real(names::parEmptyCalibration), 39.370, kTolerance);
  EXPECT_NEAR(Real(names::parFullCalibration), 8 * feet, kTolerance);
  EXPECT_NEAR(Real(names::parBlockingDistance), 0.3 * feet, kTolerance);
  EXPECT_NEAR(Real(levels.back()), 8 * feet, kTolerance);
  EXPECT_NEAR(Real(names::parTubeDiameter), 100 / 25.4, kTolerance) << "mm become in";
  EXPECT_NEAR(Real(names::parMeasuredDistance), 6 * feet, kTolerance);
  EXPECT_NEAR(Real(names::parMeasuredLevel), 6 * feet, kTolerance);
  EXPECT_NEAR(Real(names::percent_range), 75, kTolerance) << "the surface has not moved";
  EXPECT_NEAR(Real(names::parOutputAtError), 22, kTolerance) << "a current is no length";

  Write(kDistanceUnitIndex, {kMetres});
  EXPECT_NEAR(Real(names::parEmptyCalibration), 12, kTolerance);
  EXPECT_NEAR(Real(names::parTubeDiameter), 100, kTolerance);
}

TEST_F(TransmitterMeasurementTest, FollowsALevelProfile) {
  sim.SetLevelProfile(sim::ParseLevelProfile("sine:2,8,100"));
  MeasureAt(0);
  EXPECT_NEAR(Real(names::parMeasuredLevel), 2, kTolerance);
  MeasureAt(25);
  EXPECT_NEAR(Real(names::parMeasuredLevel), 5, kTolerance);
  MeasureAt(50);
  EXPECT_NEAR(Real(names::parMeasuredLevel), 8, kTolerance);
}

TEST(LevelProfile, ParsesItsTwoShapes) {
  const auto sine = sim::ParseLevelProfile("sine:1,5,40");
  const auto ramp = sim::ParseLevelProfile("ramp:1,5,40");
  struct Case {
    double seconds, sine, ramp;
  };
  for (const auto& c : {Case{0, 1, 1}, Case{10, 3, 3}, Case{20, 5, 5}, Case{30, 3, 3}, Case{40, 1, 1},
                        Case{5, 1 + 4 * (1 - std::cos(M_PI / 4)) / 2, 2}, Case{45, 1 + 4 * (1 - std::cos(M_PI / 4)) / 2, 2}}) {
    EXPECT_NEAR(sine.At(c.seconds), c.sine, 1e-9) << c.seconds;
    EXPECT_NEAR(ramp.At(c.seconds), c.ramp, 1e-9) << c.seconds;
  }
  for (const auto* bad : {"", "sine", "sine:", "sine:1,5", "sine:1,5,40,2", "square:1,5,40", "sine:5,1,40",
                          "sine:1,5,0", "sine:1,5,-3", "sine:a,5,40", "sine:1,5,40x", "sine:1,,40", "sine:nan,5,40"})
    EXPECT_THROW(sim::ParseLevelProfile(bad), std::invalid_argument) << bad;
  EXPECT_EQ(sim::ParseLevel("-0.5"), -0.5);
  for (const auto* bad : {"", "x", "1m", "inf"}) EXPECT_THROW(sim::ParseLevel(bad), std::invalid_argument) << bad;
}

}  // namespace

}  // namespace transmitter_measurement_test
