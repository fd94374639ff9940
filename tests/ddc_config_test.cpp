// A device's configuration saved, compared and loaded into another device, and the configuration
// report, through the tool's view layer against simulated transmitters in memory; a few runs of
// ddc itself for the exit codes.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "counted_device.h"
#include "ddc/component.h"
#include "ddc/device_layout.h"
#include "host/device/access.h"
#include "host/device/link.h"
#include "host/hart/frame.h"
#include "host/reference_host.h"
#include "host/sim/transmitter.h"
#include "host/transport/transport.h"
#include "tool_process.h"
#include "tools/ddc/view/config_diff.h"
#include "tools/ddc/view/config_file.h"
#include "tools/ddc/view/config_load.h"
#include "tools/ddc/view/device_view.h"
#include "tools/ddc/view/exit_codes.h"
#include "tools/ddc/view/report_html.h"
#include "tools/ddc/view/report_pdf.h"
#include "tools/ddc/view/texts.h"
#include "tools/ddc/view/write_check.h"

namespace ddc_config_test {

namespace {

using ddc::host::DDValue;
using ddc::refhost::DeviceError;
using namespace ddc::tool;

// Written to parOperationCode before any other write, as every test that changes a device does.
constexpr int kUnlocked = 100;
constexpr int kMillimetres = 49;
constexpr int kBypass = 2;
constexpr int kOn = 1;
// The command number of write_index_parameter, as in the command catalogue; WrittenIndices picks
// out its requests by it.
constexpr std::uint8_t kWriteIndexParameter = 175;
// One fixed instant used for every save, so two saves of one device can be compared byte for byte.
const auto kSavedAt = std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 56));

// The device behind a line that can be cut: a request sent while it is down never reaches it.
class Line final : public ddc::transport::Transport {
 public:
  explicit Line(ddc::transport::FrameHandler& device) : device_(device) {}
  std::optional<ddc::hart::Bytes> Exchange(ddc::hart::ByteView wire) override {
    // The throw comes before the request is recorded, so a request made while down appears neither
    // in requests nor at the device.
    if (down) throw ddc::transport::TransportError("the link is lost");
    requests.push_back(ddc::hart::DecodeFrame(wire));
    return device_.Handle(wire);
  }
  // The parameter indices the index-parameter writes carried, in order.
  std::vector<int> WrittenIndices() const {
    std::vector<int> indices;
    for (const auto& request : requests)
      if (request.command == kWriteIndexParameter) indices.push_back(request.data.at(0) << 8 | request.data.at(1));
    return indices;
  }

  // Set by tests to cut the link mid-load. requests is cleared by tests so that only the requests
  // after that point are checked.
  bool down = false;
  std::vector<ddc::hart::Frame> requests;

 private:
  ddc::transport::FrameHandler& device_;
};

// A simulated transmitter attached to a host of its own, with what a configuration depends on
// read: the access level, the linearisation mode and the offline set with its units (the tool
// reads the whole data set, which takes the sanitized build seconds).
struct Device {
  // The host reaches the transmitter only through line, so every request can be counted or cut.
  Device() {
    host.AttachDevice(line);
    for (const auto* name : {ddc::names::parOperationCode, ddc::names::parLinearisation}) access.Read(name);
    ReadShown(kOfflineSet);
  }
  // For each variable of the menu, its unit variable is read before the variable itself. With no
  // unit, value_or makes both entries the variable.
  void ReadShown(const char* menu) {
    for (const auto& variable : MenuVariables(host, menu))
      for (const auto& name : {UnitVariableOf(host, variable).value_or(variable), variable})
        if (access.Readable(name)) access.Read(name);
  }
  // Writes through the device, as ddc write does.
  void Write(const std::string& variable, DDValue value) { access.Write(variable, std::move(value)); }
  // Enters the points through the table editor, then runs the editor's write method to send them.
  // The ASSERT ends only this helper on failure.
  void WriteTable(const std::vector<TablePoint>& table) {
    EnterTable(access, editor, table);
    ASSERT_TRUE(host.RunMethod(editor.write_method));
  }
  // Saved reads the device's current configuration, stamped with kSavedAt.
  Configuration Saved() { return ReadConfiguration(host, access, editor, kSavedAt); }
  std::string SavedText() { return ConfigurationText(host, Saved()); }
  Configuration Parsed(const std::string& text) { return ParseConfiguration(host, editor, text); }

  std::unique_ptr<ddc::IDDDataModel> dm = ddc::CreateDataModel();
  ddc::sim::SimulatedTransmitter device{*dm};
  Line line{device};
  ddc::refhost::ReferenceHost host{*dm};
  ddc::refhost::DeviceAccess access{host};
  TableEditor editor = FindTableEditor(host);
};

// Point n is {250n, 3.5n}, for example n = 2 gives {500.0, 7.0}, so both columns rise across all
// kTablePoints points.
std::vector<TablePoint> RisingTable() {
  std::vector<TablePoint> table;
  for (int n = 0; n < ddc::device::kTablePoints; ++n) table.push_back({250.0 * n, 3.5 * n});
  return table;
}

// A tank in millimetres, a bypass, a fixed current and a table in use.
void Configure(Device& device) {
  // The unlock comes first; the writes after it need it.
  device.Write(ddc::names::parOperationCode, kUnlocked);
  device.Write(ddc::names::parDistanceUnit, kMillimetres);
  device.Write(ddc::names::parEmptyCalibration, 12000.0);
  device.Write(ddc::names::parTankShape, kBypass);
  device.Write(ddc::names::parFixedCurrentOutput, kOn);
  device.Write(ddc::names::parFixedCurrentValue, 12.5);
  device.Write(ddc::names::tag, "TANK-7");
  // The table is written after the values, through the editor's method.
  device.WriteTable(RisingTable());
}

std::vector<std::string> NamesOf(const std::vector<ValueDifference>& differences) {
  std::vector<std::string> names;
  for (const auto& d : differences) names.push_back(d.name);
  return names;
}

std::vector<std::string> NamesOf(const std::vector<PlannedWrite>& writes) {
  std::vector<std::string> names;
  for (const auto& w : writes) names.push_back(w.name);
  return names;
}

// ordered_json keeps the document's key order, so an edit moves a key only where the edit itself
// erases and reinserts it.
std::string Edited(const std::string& text, const std::function<void(nlohmann::ordered_json&)>& edit) {
  auto document = nlohmann::ordered_json::parse(text);
  edit(document);
  return document.dump(2);
}

TEST(DdcConfig, ASavedDeviceLoadsIntoAnotherAndTheyCompareEqual) {
  Device source;
  Configure(source);
  const auto text = source.SavedText();
  // Same device, same kSavedAt: the text must not change between saves.
  EXPECT_EQ(source.SavedText(), text) << "two saves of one device at one time are byte-identical";
  const auto file = source.Parsed(text);
  ASSERT_TRUE(file.table);
  EXPECT_EQ(*file.table, RisingTable());
  // Equal(true) compares the identity values too; the file and its own device agree even there.
  EXPECT_TRUE(Compare(source.host, file, source.Saved(), kEnglish).Equal(true)) << "the file is its device's";

  Device target;
  target.Write(ddc::names::parOperationCode, kUnlocked);
  target.Write(ddc::names::parOutputDamping, 20.0);
  const auto before = Compare(target.host, file, target.Saved(), kEnglish);
  EXPECT_FALSE(before.Equal(false));
  // The only identity value that differs is the tag.
  EXPECT_EQ(NamesOf(before.identity), std::vector<std::string>{ddc::names::tag});

  const auto plan = PlanLoad(target.host, target.editor, file, target.Saved(), false);
  EXPECT_TRUE(plan.table);
  const auto result = Load(target.host, target.access, target.editor, file, plan, kSavedAt);
  EXPECT_TRUE(result.table_written);
  // gtest evaluates the streamed message only when the check fails, so front() is reached only
  // when remaining is not empty.
  EXPECT_TRUE(result.remaining.empty()) << result.remaining.front().name << ": " << result.remaining.front().why;
  const auto after = Compare(target.host, file, target.Saved(), kEnglish);
  EXPECT_TRUE(after.Equal(false));
  EXPECT_FALSE(after.Equal(true)) << "the tag is not loaded without asking";
  // The target keeps its own tag, LT-101, not the file's TANK-7.
  EXPECT_EQ(target.device.Value(ddc::names::tag), DDValue("LT-101"));
}

TEST(DdcConfig, AUnitIsWrittenBeforeItsValuesAndAModeBeforeWhatItEnables) {
  Device source;
  // Hand-edited: the unit and the mode come after the values that depend on them.
  const auto text = Edited(source.SavedText(), [](auto& document) {
    auto& values = document["values"];
    // Copies are taken before the erase, so they can be reinserted with new values.
    auto calibration = values[ddc::names::parEmptyCalibration], unit = values[ddc::names::parDistanceUnit];
    auto fixed_value = values[ddc::names::parFixedCurrentValue], fixed = values[ddc::names::parFixedCurrentOutput];
    for (const auto* name : {ddc::names::parEmptyCalibration, ddc::names::parDistanceUnit,
                             ddc::names::parFixedCurrentValue, ddc::names::parFixedCurrentOutput})
      values.erase(name);
    calibration["value"] = 30000.0;  // beyond the 40 the limit is in metres
    unit["value"] = kMillimetres;
    fixed_value["value"] = 8.0;
    fixed["value"] = kOn;
    // Reinserting appends at the end in this order: each value now comes before the unit or mode
    // it depends on.
    values[ddc::names::parEmptyCalibration] = calibration;
    values[ddc::names::parFixedCurrentValue] = fixed_value;
    values[ddc::names::parDistanceUnit] = unit;
    values[ddc::names::parFixedCurrentOutput] = fixed;
  });
  Device target;
  target.Write(ddc::names::parOperationCode, kUnlocked);
  // Clears the unlock write's requests, so WrittenIndices sees only the load.
  target.line.requests.clear();
  const auto file = target.Parsed(text);
  const auto plan = PlanLoad(target.host, target.editor, file, target.Saved(), false);
  const auto order = NamesOf(plan.writes);
  // A name's position in the plan; a name that is absent gives order.size().
  const auto at = [&](const char* name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
  EXPECT_LT(at(ddc::names::parDistanceUnit), at(ddc::names::parEmptyCalibration));
  EXPECT_LT(at(ddc::names::parFixedCurrentOutput), at(ddc::names::parFixedCurrentValue));
  EXPECT_TRUE(plan.skipped.empty());

  const auto result = Load(target.host, target.access, target.editor, file, plan, kSavedAt);
  EXPECT_TRUE(result.remaining.empty());
  // The first index-parameter write on the wire carries the distance unit's index.
  EXPECT_EQ(target.line.WrittenIndices().front(), ddc::device::kDistanceUnitIndex) << "the unit first on the wire";
  // 30000 is accepted only because millimetres were written first.
  EXPECT_EQ(target.device.Value(ddc::names::parEmptyCalibration), DDValue(30000.0));
}

TEST(DdcConfig, AValueIsWrittenBeforeAModeLocksItAndWhatTheTableWriteSetsIsListed) {
  constexpr int kLitres = 41, kLevelInDistanceUnits = 1;
  Device source;
  source.Write(ddc::names::parOperationCode, kUnlocked);
  source.Write(ddc::names::parCustomerUnit, kLitres);
  source.WriteTable(RisingTable());
  source.Write(ddc::names::parLevelUllageMode, kLevelInDistanceUnits);  // the customer unit is read only now
  Device target;
  target.Write(ddc::names::parOperationCode, kUnlocked);
  const auto file = target.Parsed(source.SavedText());
  const auto plan = PlanLoad(target.host, target.editor, file, target.Saved(), false);
  // The customer unit is planned before the mode that makes it read only.
  EXPECT_EQ(NamesOf(plan.writes),
            (std::vector<std::string>{ddc::names::parCustomerUnit, ddc::names::parLevelUllageMode}));
  const auto result = Load(target.host, target.access, target.editor, file, plan, kSavedAt);
  // Only the mode is left unwritten, since the table write method sets it itself.
  ASSERT_EQ(result.remaining.size(), 1u);
  EXPECT_EQ(result.remaining[0].name, ddc::names::parLevelUllageMode);
  // The reason names the editor's write method.
  EXPECT_EQ(result.remaining[0].why, "set by " + target.editor.write_method + ", as the table write does");
  EXPECT_EQ(target.device.Value(ddc::names::parCustomerUnit), DDValue(kLitres));
}

TEST(DdcConfig, AFileOfAnotherDeviceIsRefusedAndNothingWritten) {
  Device source;
  const auto text = source.SavedText();
  Device target;
  target.line.requests.clear();
  // Each header field set to 99 makes a file of another device, and it must be refused.
  for (const auto* field : {"manufacturer", "device_type", "device_revision"}) {
    const auto file = target.Parsed(Edited(text, [&](auto& document) { document["header"][field] = 99; }));
    EXPECT_THROW(CheckDescribed(target.host, file, true), Refusal) << field;
  }
  // Nothing reached the target: parsing and the check use the description only.
  EXPECT_TRUE(target.line.requests.empty());
  const struct {
    std::string text;
    const char* why;
  } malformed[] = {
      {"{", "not valid JSON"},
      {std::string(100000, '['), "nested deeper than any configuration"},
      {Edited(text, [](auto& d) { d["header"]["format_version"] = 2; }), "format version 2"},
      {Edited(text,
              [](auto& d) {
                d["values"]["parLinearisation"] = {{"value", 4}};
              }),
       "not part of a configuration"},
      {Edited(text,
              [](auto& d) {
                d["values"]["tag"] = {{"value", true}};
              }),
       "neither a number nor text"},
      {Edited(text,
              [](auto& d) {
                d["table"] = {{"points", nlohmann::json::array()}};
              }),
       "must have 32 points"},
  };
  // Each text must be refused while parsing, with its reason in the message. A text that parses
  // records a failure and the loop goes on.
  for (const auto& c : malformed) {
    try {
      target.Parsed(c.text);
      ADD_FAILURE() << c.why;
    } catch (const Refusal& refusal) {
      EXPECT_NE(std::string(refusal.what()).find(c.why), std::string::npos) << refusal.what();
    }
  }
}

TEST(DdcConfig, AValueTheDeviceNeverTakesRefusesTheLoadBeforeAnythingIsSent) {
  Device source;
  const auto text =
      Edited(source.SavedText(), [](auto& d) { d["values"][ddc::names::parEmptyCalibration]["value"] = 41.0; });
  Device target;
  target.Write(ddc::names::parOperationCode, kUnlocked);
  EXPECT_THROW(PlanLoad(target.host, target.editor, target.Parsed(text), target.Saved(), false), Refusal);
}

TEST(DdcConfig, ALockedDeviceIsRefusedNamingTheCode) {
  Device source;
  Configure(source);
  Device target;
  const auto file = target.Parsed(source.SavedText());
  const auto plan = PlanLoad(target.host, target.editor, file, target.Saved(), false);
  // The target was never unlocked, so the plan lists what the lock keeps from being written.
  EXPECT_FALSE(plan.locked.empty());
  target.line.requests.clear();
  try {
    Load(target.host, target.access, target.editor, file, plan, kSavedAt);
    FAIL();
  } catch (const RefusedNow& refusal) {
    EXPECT_NE(std::string(refusal.what()).find("unlock code"), std::string::npos) << refusal.what();
  }
  // Load refused before sending a single request.
  EXPECT_TRUE(target.line.requests.empty());
}

// A configured device's file, planned for loading into an unlocked device at its defaults.
struct PlannedLoad : ::testing::Test {
  PlannedLoad() {
    Configure(source);
    target.Write(ddc::names::parOperationCode, kUnlocked);
    file = target.Parsed(source.SavedText());
    held = target.Saved();
    // The target's configuration is held as read before the load, since the plan is made against
    // it.
    plan = PlanLoad(target.host, target.editor, file, held, false);
  }
  // Passes the callback that Load invokes with the name of each write it makes; the tests use it
  // to break the link or the device in mid-load.
  void Load(const std::function<void(const std::string&)>& written) {
    ddc::tool::Load(target.host, target.access, target.editor, file, plan, kSavedAt, written);
  }

  Device source;
  Device target;
  Configuration file;
  Configuration held;
  LoadPlan plan;
};

TEST_F(PlannedLoad, ALostLinkStopsTheLoadAndTheDiffShowsExactlyTheRest) {
  // More than three writes, so writes remain after the one where the load stops.
  ASSERT_GT(plan.writes.size(), 3u);
  int written = 0;
  try {
    // The callback turns the line down after the second write, so the third, plan.writes[2], is
    // the one that fails.
    Load([&](const std::string&) { target.line.down = ++written == 2; });
    FAIL();
  } catch (const DeviceError& error) {
    EXPECT_EQ(ExitCodeOf(error), exit_code::kNoCommunication);
    const std::string what = error.what();
    EXPECT_NE(what.find("loading stopped at " + plan.writes[2].name), std::string::npos) << what;
    EXPECT_NE(what.find("written before it: " + plan.writes[0].name + ", " + plan.writes[1].name + ";"),
              std::string::npos)
        << what;
  }
  // The link is back up so the comparison can read the device.
  target.line.down = false;
  const auto rest = Compare(target.host, file, target.Saved(), kEnglish);
  // The values not written that differ from what the device's memory holds now (the writes done
  // may have converted some: a unit change converts the lengths in it).
  std::vector<std::string> unwritten;
  // From index 2, the write that failed, on: the writes that never happened.
  for (std::size_t i = 2; i < plan.writes.size(); ++i) {
    const auto& name = plan.writes[i].name;
    if (!SameValue(target.host, name, *file.Find(name), target.device.Value(name))) unwritten.push_back(name);
  }
  EXPECT_EQ(NamesOf(rest.values), unwritten);
  // The table, written after the values, was never reached.
  EXPECT_FALSE(rest.points.empty()) << "the table, written last, is not loaded";
}

TEST_F(PlannedLoad, ADeviceRefusalStopsTheLoadNamingItAndWhatWasWritten) {
  constexpr std::uint8_t kWriteProtected = 7;
  try {
    // After the first write the device is armed to answer with response code 7, so the load stops
    // at plan.writes[1].
    Load([&](const std::string&) { target.device.FailAt(1, ddc::sim::Fault::Response(kWriteProtected)); });
    FAIL();
  } catch (const DeviceError& error) {
    EXPECT_EQ(ExitCodeOf(error), exit_code::kRefused);
    const std::string what = error.what();
    EXPECT_NE(what.find("loading stopped at " + plan.writes[1].name), std::string::npos) << what;
    EXPECT_NE(what.find("written before it: " + plan.writes[0].name + ";"), std::string::npos) << what;
  }
}

TEST(DdcReport, HoldsEveryVariableOfThePrintSetAndThePlot) {
  Device device;
  Configure(device);
  // PrintActivate's value before printing, to check afterwards that the Printing scope gives it
  // back.
  const auto marker = device.host.Value(ddc::names::PrintActivate);
  std::string html;
  std::vector<std::string> print_set;
  {
    // While printing is in scope, the print set includes variables that are shown only then.
    const Printing printing(device.host);
    device.ReadShown(kPrintSet);
    print_set = MenuVariables(device.host, kPrintSet);
    // The report is asked for in German, which is why the German heading is looked for below.
    html = ReportHtml(device.host, device.editor, {"de", "2026-01-02 03:04", ReadTable(device.host, device.editor)});
  }
  EXPECT_EQ(device.host.Value(ddc::names::PrintActivate), marker) << "the print marker is the host's, for a while";
  for (const auto* shown_while_printing : {ddc::names::parMeasuredValue, ddc::names::parHystereseWidth})
    EXPECT_NE(std::find(print_set.begin(), print_set.end(), shown_while_printing), print_set.end());
  for (const auto& variable : print_set) EXPECT_NE(html.find(">" + variable + "<"), std::string::npos) << variable;
  for (const auto* part : {"<svg", "<polyline", "data:image/png;base64,", "Grundabgleich", "2026-01-02 03:04",
                           "@page { size: A4", "Signature", "parActualError", "device_status"})
    EXPECT_NE(html.find(part), std::string::npos) << part;

    // Printed to PDF, its pages are not blank.
#ifdef DDC_SANITIZED
  GTEST_SKIP() << "Chromium's work, not the tool's: not again under the sanitizers";
#endif
  // Both external programs must be present; otherwise the PDF part is skipped.
  if (!FindChromium() || std::system("command -v pdftoppm > /dev/null") != 0)
    GTEST_SKIP() << "needs chromium and pdftoppm (poppler-utils)";
  const auto pdf = ddc::test::TempPath("report.pdf");
  PrintToPdf(html, pdf);
  const auto pages = ddc::test::TempPath("page");
  // Renders each page at a very low resolution in grey, enough to tell blank pages from printed
  // ones.
  ASSERT_EQ(std::system(("pdftoppm -gray -r 12 " + pdf.string() + " " + pages.string()).c_str()), 0);
  int dark_pages = 0, page_count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(pages.parent_path())) {
    if (!entry.path().filename().string().starts_with(pages.filename().string())) continue;
    ++page_count;
    const auto image = ddc::test::ReadFile(entry.path());
    // A page counts as dark if any byte past its first 32 is below 200.
    dark_pages +=
        std::any_of(image.begin() + 32, image.end(), [](char c) { return static_cast<unsigned char>(c) < 200; });
    std::filesystem::remove(entry.path());
  }
  std::filesystem::remove(pdf);
  EXPECT_GE(page_count, 2);
  // Every page rendered has something printed on it.
  EXPECT_EQ(dark_pages, page_count);
}

// --- ddc itself ----------------------------------------------------------------------------------

TEST(DdcConfigTool, DiffExitsAsDiffDoesAndAFileOfAnotherDeviceLoadsNothing) {
  const auto state = ddc::test::TempPath("state.json");
  const auto file = ddc::test::TempPath("config.json");
  using ddc::test::RunDdc;
  ASSERT_EQ(RunDdc({"--state", state, "config", "save", file}).exit_code, 0);
  // Two files are compared without a device, and equal files exit with kDone.
  auto equal = RunDdc({"config", "diff", file, file});  // two files: no device is asked
  EXPECT_EQ(equal.exit_code, exit_code::kDone) << equal.err;
  EXPECT_NE(equal.out.find("equal"), std::string::npos);

  const auto text = ddc::test::ReadFile(file);
  const auto other = ddc::test::TempPath("other.json");
  std::ofstream(other) << Edited(text, [](auto& d) { d["values"][ddc::names::parTankShape]["value"] = kBypass; });
  const auto different = RunDdc({"config", "diff", file, other, "--json"});
  // One value changed gives kDifferent, and the JSON output names that value first.
  EXPECT_EQ(different.exit_code, exit_code::kDifferent) << different.err;
  EXPECT_EQ(nlohmann::json::parse(different.out)["values"][0]["name"], ddc::names::parTankShape);

  std::ofstream(other) << Edited(text, [](auto& d) { d["header"]["device_type"] = 17; });
  const auto state_before = ddc::test::ReadFile(state);
  // A file for device type 17 is refused with kBadInput, and the state file is left byte for byte
  // as it was.
  const auto refused = RunDdc({"--state", state, "config", "load", other});
  EXPECT_EQ(refused.exit_code, exit_code::kBadInput);
  EXPECT_NE(refused.err.find("device type 17"), std::string::npos) << refused.err;
  EXPECT_EQ(ddc::test::ReadFile(state), state_before);
  for (const auto& path : {state, file, other}) std::filesystem::remove(path);
}

TEST(DdcConfigTool, SavesComparesLoadsAndReportsOverHartIp) {
  ddc::test::CountedDevice source;
  ddc::test::CountedDevice target;
  // Change holds the counting lock, so the served transmitter is changed between requests, never
  // during one.
  source.counting.Change([&] { source.sim.SetValue(ddc::names::parOutputDamping, 20.0); });
  const auto file = ddc::test::TempPath("served.json");
  using ddc::test::RunDdc;
  // Prefixes each run's arguments with --device and the device's HART-IP address.
  const auto at = [](const ddc::test::CountedDevice& device, std::vector<std::string> args) {
    args.insert(args.begin(), {"--device", device.Uri()});
    return RunDdc(args);
  };
  const auto saved = at(source, {"config", "save", file});
  ASSERT_EQ(saved.exit_code, exit_code::kDone) << saved.err;
  // The target differs from the file before the load.
  EXPECT_EQ(at(target, {"config", "diff", file}).exit_code, exit_code::kDifferent);
  // The target is unlocked first, as a load needs.
  ASSERT_EQ(at(target, {"write", std::string(ddc::names::parOperationCode) + "=" + std::to_string(kUnlocked)})
                .exit_code,
            exit_code::kDone);
  const auto loaded = at(target, {"config", "load", file});
  EXPECT_EQ(loaded.exit_code, exit_code::kDone) << loaded.err;
  const auto after = at(target, {"config", "diff", file});
  // After the load the diff finds the two equal and exits with kDone.
  EXPECT_EQ(after.exit_code, exit_code::kDone) << after.out;
  const auto report = at(target, {"report"});
  EXPECT_EQ(report.exit_code, exit_code::kDone) << report.err;
  EXPECT_NE(report.out.find("</html>"), std::string::npos);
  std::filesystem::remove(file);
}

}  // namespace

}  // namespace ddc_config_test
