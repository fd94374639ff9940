// The ddc view layer on a reference host: texts in one language, values as a person reads
// them, units, the menu tree, the checks before a write, the table as CSV and SVG, and the
// table editor's transfers against the simulated transmitter.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ddc/component.h"
#include "device_fixture.h"
#include "host/reference_host.h"
#include "tools/ddc/view/device_view.h"
#include "tools/ddc/view/method_run.h"
#include "tools/ddc/view/table_csv.h"
#include "tools/ddc/view/table_editor.h"
#include "tools/ddc/view/table_plot.h"
#include "tools/ddc/view/texts.h"
#include "tools/ddc/view/value_text.h"
#include "tools/ddc/view/write_check.h"

namespace ddc_view_test {

namespace {

using ddc::host::DDValue;
using namespace ddc::tool;

// Operation code the tests write to parOperationCode so that writes are taken; with a code of 0
// instead, the write check refuses as locked, as the parTankShape case with code 0 shows.
constexpr int kUnlocked = 100;
// Value of parDistanceUnit under which parEmptyCalibration shows the unit "m"; while
// parDistanceUnit holds nothing, the unit text is empty.
constexpr int kMetres = 45;
// Point count of the linearisation table; it matches the editor's level and volume lists and is
// the count the CSV reader is told to expect.
constexpr std::size_t kPoints = 32;

// A data model and reference host with no device attached. Values are put in with SetValue, and
// Shown formats one as a person reads it. dm is declared before host, so it is built first and
// outlives the reference host holds to it.
struct OfflineHost {
  std::unique_ptr<ddc::IDDDataModel> dm = ddc::CreateDataModel();
  ddc::refhost::ReferenceHost host{*dm};
  // Builds the variable's description on each call and pairs it with the host's current value; the
  // language defaults to English.
  std::string Shown(const std::string& variable, const std::string& lang = "en") {
    return ValueText(*host.BuildVariable(variable), host.Value(variable), lang);
  }
};

// --- texts and values ------------------------------------------------------------------------

TEST(DdcTexts, OneLanguageIsPickedElseEnglishElseTheFirst) {
  // Each case gives a text, the language asked for and the one section expected. Sections are
  // split at known language tags and trimmed. A missing language falls back to English, then to
  // the first section, and text before any tag counts as English.
  const struct {
    const char* text;
    const char* lang;
    const char* shown;
  } cases[] = {
      {"|en|tank shape|de|Tankgeometrie", "de", "Tankgeometrie"},
      {"|en|tank shape|de|Tankgeometrie", "fr", "tank shape"},
      {"Online|fr|Exploitation|de|Online|kt|onnrainn", "en", "Online"},  // leading text is English
      {"Online|fr|Exploitation|de|Online|kt|onnrainn", "fr", "Exploitation"},
      {"|ja|Dummy|zh|dummy", "de", "Dummy"},
      {"|en|DEVICE DATA   |de|GERÄTE DATEN         ", "de", "GERÄTE DATEN"},
      {"|en| ", "en", ""},
      {"a|b|c", "en", "a|b|c"},  // bars that are no tags
      {"", "en", ""},
  };
  // Streams the text and language on failure so a failing case names itself.
  for (const auto& c : cases) EXPECT_EQ(InLanguage(c.text, c.lang), c.shown) << c.text << " in " << c.lang;
  // Every section is returned in order without its tag and trimmed, so "y " comes back as "y".
  EXPECT_EQ(AllSections("x|de|y |fr|z"), (std::vector<std::string>{"x", "y", "z"}));
  // Width counts characters, not bytes: "m³ Klöpperdeckel" is 16 characters, though ³ and ö take
  // two bytes each in UTF-8, making 18 bytes.
  EXPECT_EQ(DisplayWidth("m³ Klöpperdeckel"), 16u);
}

TEST(DdcValues, NumbersFollowTheDescriptionsFormats) {
  // Each case gives a format from the description, a value and the text expected, or nullopt where
  // FormatNumber declines. It declines on an empty value, a text value, an s or n conversion and a
  // format with two conversions. Worked example: "6.1f" rounds -0.25 to "-0.2".
  const struct {
    const char* format;
    DDValue value;
    std::optional<std::string> shown;
  } cases[] = {
      {"8.3f", 1.5, "1.500"},
      {"9.0f", 75.0, "75"},
      {"6.1f", -0.25, "-0.2"},
      {"5.1u", 100, "100"},
      {"5.1u", 2.5, "2.5"},
      {"%G", 5310021, "5310021"},
      {"%G", 0.1, "0.1"},
      {"x", 255, "ff"},
      {"#x", 255, "0xff"},
      {"d", DDValue(), std::nullopt},
      {"8.3s", 1.0, std::nullopt},
      {"%n", 1, std::nullopt},
      {"8.3f", "text", std::nullopt},
      {"3.1f%s", 1.0, std::nullopt},
  };
  // Comparing optionals means a declined format must give nullopt, not an empty string.
  for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.format, c.value), c.shown) << c.format;
}

TEST(DdcValues, EntriesBitsAndUnitsAsAPersonReadsThem) {
  OfflineHost offline;
  auto& host = offline.host;
  // With no value held, the host shows kNoValue rather than an entry.
  EXPECT_EQ(offline.Shown("parTankShape"), std::string(kNoValue));
  host.SetValue("parTankShape", 2);
  EXPECT_EQ(offline.Shown("parTankShape"), "bypass");
  EXPECT_EQ(offline.Shown("parTankShape", "de"), "Bypass");
  host.SetValue("parTankShape", 7);
  // A value that no enumeration entry declares is shown as the number followed by "(no entry)".
  EXPECT_EQ(offline.Shown("parTankShape"), "7 (no entry)");
  host.SetValue("device_status", 0);
  EXPECT_EQ(offline.Shown("device_status"), "none");
  // 0x103 sets bits 0x1, 0x2 and 0x100. The text starts with a declared bit's text, and the
  // undeclared 0x100 is appended in hex after a comma.
  host.SetValue("device_status", 0x103);
  EXPECT_EQ(offline.Shown("device_status").rfind("Process applied to the primary variable", 0), 0u);
  EXPECT_TRUE(offline.Shown("device_status").ends_with(", 0x100")) << "a bit it does not declare";
  host.SetValue("parEmptyCalibration", 10.0);
  // The float is shown with the three decimals its format gives, not as the raw 10.
  EXPECT_EQ(offline.Shown("parEmptyCalibration"), "10.000");

  // Units: constant, through the unit relation, none while the unit variable holds nothing.
  EXPECT_EQ(ViewOf(host, "percent_range", "en").unit, "%");
  // No unit while parDistanceUnit holds no value; once it holds kMetres, the unit relation gives
  // "m".
  EXPECT_EQ(ViewOf(host, "parEmptyCalibration", "en").unit, "");
  host.SetValue("parDistanceUnit", kMetres);
  EXPECT_EQ(ViewOf(host, "parEmptyCalibration", "en").unit, "m");
  // UnitVariableOf names the variable a unit relation ties to, and gives nullopt where no relation
  // names the variable.
  EXPECT_EQ(UnitVariableOf(host, "parMeasuredValue"), "parCustomerUnit");
  EXPECT_EQ(UnitVariableOf(host, "parTankShape"), std::nullopt);
}

// --- the menu tree -----------------------------------------------------------------------------

TEST(DdcMenuTree, LabelsByDepthWithTheServiceMenuOnlyForServiceCodes) {
  OfflineHost offline;
  auto& host = offline.host;
  // The menu is flattened into one list of entries, each with its depth, name, kind and a label in
  // the language asked for; a submenu's entries follow it.
  const auto tree = MenuTree(host, ddc::names::root_menu, "de");
  // ASSERT rather than EXPECT, so the indexing below stays within the list.
  ASSERT_GT(tree.size(), 10u);
  EXPECT_EQ(tree[0].label, "Online");
  EXPECT_EQ(tree[0].depth, 0u);
  EXPECT_EQ(tree[1].name, "matrix_parameters");
  EXPECT_EQ(tree[1].label, "MATRIXGRUPPENAUSW.");
  EXPECT_EQ(tree[2].depth, 2u);
  EXPECT_EQ(tree[3].kind, MenuEntry::Kind::kVariable);
  EXPECT_EQ(tree.back().name, "parMeasuredValue");
  EXPECT_EQ(tree.back().depth, 1u);
  const auto has = [](const std::vector<MenuEntry>& entries, const char* name) {
    return std::any_of(entries.begin(), entries.end(), [&](const MenuEntry& e) { return e.name == name; });
  };
  // The service menu stays out of the tree until parOperationCode holds 300.
  EXPECT_FALSE(has(tree, "SERVICE_MENU"));
  host.SetValue(ddc::names::parOperationCode, 300);
  EXPECT_TRUE(has(MenuTree(host, ddc::names::root_menu, "en"), "SERVICE_MENU"));
  const auto variables = MenuVariables(host, ddc::names::root_menu);
  // A variable that appears under two menus is still listed once by MenuVariables.
  EXPECT_EQ(std::count(variables.begin(), variables.end(), "parCheckDistance"), 1) << "listed once though shown twice";
  EXPECT_NE(std::find(variables.begin(), variables.end(), "parDaaRdWrValue"), variables.end());

  // A subtree can be flattened from any menu name; here the third entry is the method that reads
  // the table.
  const auto table_menu = MenuTree(host, "LinMenu_00_00", "en");
  EXPECT_EQ(table_menu[2].kind, MenuEntry::Kind::kMethod);
  EXPECT_EQ(table_menu[2].name, "ReadTableFromDevice_StdLin");
}

// --- checks before a write ---------------------------------------------------------------------

TEST(DdcWriteCheck, ValuesAreTakenOrRefusedWithTheirReason) {
  // Each case gives a variable, the text a user typed, the operation code set first, and either
  // the value taken or a fragment of the refusal's message.
  const struct {
    const char* variable;
    const char* text;
    int code;
    std::optional<DDValue> taken;  // else refused with `why` in the message
    const char* why;
  } cases[] = {
      {"parTankShape", "2", kUnlocked, DDValue(2), ""},
      {"parTankShape", "bypass", kUnlocked, DDValue(2), ""},
      {"parTankShape", "Klöpperdeckel", kUnlocked, DDValue(0), ""},  // an entry's text in any language
      {"parTankShape", "7", kUnlocked, std::nullopt, "\"7\" is no entry; the entries are 0 dome ceiling,"},
      {"parTankShape", "2", 0, std::nullopt, "read only at the current access level (locked); write parOperationCode"},
      {"parEmptyCalibration", "12", kUnlocked, DDValue(12.0), ""},
      {"parEmptyCalibration", "41", kUnlocked, std::nullopt, "41 is above its upper limit 40"},
      {"parEmptyCalibration", "-1", kUnlocked, std::nullopt, "-1 is below its lower limit 0"},
      {"parEmptyCalibration", "ten", kUnlocked, std::nullopt, "\"ten\" is not a number"},
      {"parTubeDiameter", "80", kUnlocked, std::nullopt, "not valid now"},
      {"parOperationCode", "50001", kUnlocked, std::nullopt, "above its upper limit 50000"},
      {"parOperationCode", "1.5", kUnlocked, std::nullopt, "\"1.5\" is not a whole number"},
      {"tag", "LT-102", 0, DDValue("LT-102"), ""},
      {"tag", "TOO-LONG-9", 0, std::nullopt, "longer than 8"},
      {"noSuchVariable", "1", kUnlocked, std::nullopt, "no variable noSuchVariable"},
  };
  // A fresh host for each case, so no value or unlock from one case carries into the next.
  for (const auto& c : cases) {
    OfflineHost offline;
    offline.host.SetValue(ddc::names::parOperationCode, c.code);
    offline.host.SetValue("parDistanceUnit", kMetres);
    try {
      // CheckedValue turns the text into the variable's type and returns it, or throws Refusal. An
      // entry's text in another language is matched too: "Klöpperdeckel" gives 0.
      const auto value = CheckedValue(offline.host, c.variable, c.text);
      EXPECT_EQ(std::optional(value), c.taken) << c.variable << "=" << c.text;
    } catch (const Refusal& refusal) {
      // A Refusal thrown for a case that expects a value fails here.
      EXPECT_FALSE(c.taken) << c.variable << "=" << c.text << ": " << refusal.what();
      // Only the reason must appear in the message, not the whole text.
      EXPECT_NE(std::string(refusal.what()).find(c.why), std::string::npos) << refusal.what();
    }
  }
}

// --- the table as CSV and SVG ------------------------------------------------------------------

std::string Csv(std::size_t points, const std::string& header = std::string(kTableHeader)) {
  // A header line, then one row "n,2n" per point; for points=3 the rows are "0,0", "1,2" and
  // "2,4".
  std::string text = header + "\n";
  for (std::size_t n = 0; n < points; ++n) text += std::to_string(n) + "," + std::to_string(2 * n) + "\n";
  return text;
}

TEST(DdcTableCsv, WrittenTablesReadBackAsTheSameFloats) {
  std::vector<TablePoint> table;
  // Levels are 0.1·n computed in float and then widened, and volumes are 1e5/(1+n), so point 0 is
  // 0,100000.
  for (std::size_t n = 0; n < kPoints; ++n) table.push_back({0.1 * static_cast<float>(n), 1e5f / (1.0f + n)});
  // Point 3 holds the double of float 1.1, a value that prints as "1.1" only if it is written in
  // its shortest float form.
  table[3] = {static_cast<double>(1.1f), -999999};
  const auto text = TableCsv(table);
  // Cuts the text after its second line, the header and point 0.
  EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1)), "level,volume\n0,100000");
  EXPECT_NE(text.find("\n1.1,-999999\n"), std::string::npos) << "a float reads back in its shortest form";
  const auto back = ReadTableCsv(text, kPoints);
  ASSERT_EQ(back.size(), kPoints);
  for (std::size_t n = 0; n < kPoints; ++n) {
    // Compared as floats: a round trip must keep each float exactly.
    EXPECT_EQ(static_cast<float>(back[n].level), static_cast<float>(table[n].level)) << n;
    EXPECT_EQ(static_cast<float>(back[n].volume), static_cast<float>(table[n].volume)) << n;
  }
  // Reading and writing again gives the same text byte for byte.
  EXPECT_EQ(TableCsv(back), text);
  EXPECT_EQ(TableCsv({{1e30, -2.5e-20}}), "level,volume\n1e+30,-2.5e-20\n");
  // Windows line ends, a byte order mark, blanks around values and empty lines at the end.
  auto loose = "\xEF\xBB\xBF" + Csv(kPoints) + "\n\n";
  // Replaces the 4 characters "\n1,2", the start of point 1's row, with a CRLF line end and blanks
  // around both values.
  loose.replace(loose.find("\n1,2"), 4, "\r\n 1 ,\t2");
  // The loose text must read to the same points as the plain one.
  EXPECT_EQ(ReadTableCsv(loose, kPoints), ReadTableCsv(Csv(kPoints), kPoints));
}

TEST(DdcTableCsv, AMalformedTableIsRefusedWithItsLine) {
  auto with_line = [](std::string text, std::size_t line, const std::string& replacement) {
    std::size_t at = 0;
    // Each step moves to the character after the next line end.
    for (std::size_t i = 1; i < line; ++i) at = text.find('\n', at) + 1;
    return text.replace(at, text.find('\n', at) - at, replacement);
  };
  const struct {
    std::string text;
    std::size_t line;
    const char* why;
  } cases[] = {
      {Csv(kPoints, "height,volume"), 1, "the header must be"},
      {"", 1, "the header must be"},
      {Csv(kPoints - 1), kPoints + 1, "the table has only 31 of its 32 points"},
      {Csv(kPoints + 1), kPoints + 2, "more than 32 points"},
      {with_line(Csv(kPoints), 5, "3,abc"), 5, "\"abc\" is not a number"},
      {with_line(Csv(kPoints), 6, "nan,1"), 6, "\"nan\" is not a number"},
      {with_line(Csv(kPoints), 7, "1,1e999"), 7, "not a number"},
      {with_line(Csv(kPoints), 8, "1,2,3"), 8, "expected 2 values"},
      {with_line(Csv(kPoints), 9, ""), 9, "expected 2 values"},
      {with_line(Csv(kPoints), 10, "1,"), 10, "\"\" is not a number"},
  };
  // Each malformed text must throw CsvError carrying the line, a message that contains the reason,
  // and a message that starts with "line N: ".
  for (const auto& c : cases) {
    try {
      ReadTableCsv(c.text, kPoints);
      // Reached only if the reader accepted a text it should refuse.
      ADD_FAILURE() << "taken: " << c.why;
    } catch (const CsvError& error) {
      EXPECT_EQ(error.Line(), c.line) << error.what();
      EXPECT_NE(std::string(error.what()).find(c.why), std::string::npos) << error.what();
      EXPECT_EQ(std::string(error.what()).rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << error.what();
    }
  }
}

TEST(DdcTablePlot, DrawsEveryFinitePointWithLabelledAxes) {
  // One of the four points has a NAN level, so three points are drawn.
  const std::vector<TablePoint> table = {{0, 0}, {2, 10}, {NAN, 5}, {8, 100}};
  // The volume unit's < and > must appear in the SVG text as &lt; and &gt;.
  const auto svg = TablePlotSvg(table, "m", "m³ <raw>");
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_TRUE(svg.ends_with("</svg>\n"));
  EXPECT_NE(svg.find(">level (m)</text>"), std::string::npos);
  EXPECT_NE(svg.find(">volume (m³ &lt;raw&gt;)</text>"), std::string::npos);
  std::size_t circles = 0;
  for (auto at = svg.find("<circle"); at != std::string::npos; at = svg.find("<circle", at + 1)) ++circles;
  EXPECT_EQ(circles, 3u) << "the point that is no number is left out";
  // No "nan" anywhere in the SVG, so the point that is no number leaves no coordinate behind
  // either.
  EXPECT_EQ(svg.find("nan"), std::string::npos);
  // With empty units, the axis labels carry no parentheses.
  EXPECT_NE(TablePlotSvg({}, "", "").find(">level</text>"), std::string::npos);
}

// --- the table editor against the simulated transmitter ------------------------------------------

class Listened final : public RunWatch::Listener {
 public:
  // Records each text, status and progress callback of a run in order, so tests can compare whole
  // sequences.
  void Text(const std::string& text) override { texts.push_back(text); }
  void Status(const std::string& status) override { statuses.push_back(status); }
  void Progress(std::size_t done, std::size_t total) override {
    progress.push_back(std::to_string(done) + "/" + std::to_string(total));
  }
  std::vector<std::string> texts, statuses, progress;
};

// Runs the table editor against the fixture's simulated transmitter. The editor is found through
// the host's collections when the fixture is built, and the runs report to listened.
class DdcTableEditor : public ddc::test::WithDevice {
 protected:
  // Gives only the run's problem text, or nullopt when the run went through.
  std::optional<std::string> Run(Transfer transfer) { return RunOutcomeOf(transfer).problem; }
  RunOutcome RunOutcomeOf(Transfer transfer) {
    const auto& method = transfer == Transfer::kRead ? editor.read_method : editor.write_method;
    // Each run gets a new RunWatch bound to the same listener, so records from several runs in one
    // test pile up.
    return RunOnDevice(host, editor, method, std::make_shared<RunWatch>(host, editor, "en", listened));
  }
  // Puts 32 points into the host, levels 0.25·n and volumes 3·n, and returns them for comparison.
  std::vector<TablePoint> Entered() {
    access.Read("parCustomerUnit");  // the write sends the unit the host holds back to the device
    std::vector<TablePoint> table;
    for (std::size_t n = 0; n < kPoints; ++n) table.push_back({0.25 * n, 3.0 * n});
    EnterTable(access, editor, table);
    return table;
  }
  TableEditor editor = FindTableEditor(host);
  Listened listened;
};

TEST_F(DdcTableEditor, FindsItsPartsThroughTheCollections) {
  // ASSERT first, so that front and back below have elements to give.
  ASSERT_EQ(editor.levels.size(), kPoints);
  ASSERT_EQ(editor.volumes.size(), kPoints);
  EXPECT_EQ(editor.levels.front(), "LEInputLevelManual_1_0");
  EXPECT_EQ(editor.volumes.back(), "LE_InputVolume_1_31");
  EXPECT_EQ(editor.read_method, "ReadTableFromDevice_StdLin");
  EXPECT_EQ(editor.write_method, "WriteTableToDevice_StdLin");
  EXPECT_EQ(editor.status, "StatusCallback_StdLin");
  EXPECT_EQ(editor.progress, "ProgressCallback_StdLin");
  EXPECT_EQ(editor.level_unit, "parDistanceUnit_DIAGNOSTIC");
  EXPECT_EQ(editor.volume_unit, "parLocalCustomerUnit_StdLin");
  // Maps a method name to its transfer, and gives nullopt for any other method.
  EXPECT_EQ(TransferOf(editor, "WriteTableToDevice_StdLin"), Transfer::kWrite);
  EXPECT_EQ(TransferOf(editor, "post_write_Reset"), std::nullopt);
}

TEST_F(DdcTableEditor, ACompleteReadBringsTheDevicesTableAndItsUnits) {
  EXPECT_EQ(Run(Transfer::kRead), std::nullopt);
  // A read runs through three statuses, and its progress has kPoints+2 reports, the second being
  // "1/32".
  EXPECT_EQ(listened.statuses, (std::vector<std::string>{"IDLE", "ENTRY_READ_TABLE", "EXIT_READ_TABLE"}));
  ASSERT_EQ(listened.progress.size(), kPoints + 2);
  EXPECT_EQ(listened.progress[1], "1/32");
  const auto table = TableOf(host, editor);
  // The simulated device's last point is level 8, volume 100; after the read, its level unit shows
  // "m" and its volume unit "%".
  EXPECT_EQ(table.back(), (TablePoint{8.0, 100.0}));
  EXPECT_EQ(UnitText(host, editor.level_unit, "en"), "m");
  EXPECT_EQ(UnitText(host, editor.volume_unit, "en"), "%");
}

TEST_F(DdcTableEditor, AReadIsIncompleteWhenThePointsDidNotAllCome) {
  const struct {
    ddc::sim::Fault fault;
    const char* why;
  } cases[] = {
      {ddc::sim::Fault::Response(2), "ended EXIT_READ_TABLE, but the device sent no value for point 9"},
      {ddc::sim::Fault::NoAnswer(), "ReadTableFromDevice_StdLin was aborted"},
  };
  for (const auto& c : cases) {
    // Each case gets its own attached device and host; the editor's names come from the fixture's
    // host.
    ddc::test::AttachedDevice on;
    on.host.SetValue(editor.levels[9], 1.0);  // a value from before must not pass for the device's
    // With point 9 at exchange 12, point 0 is exchange 3. A response code 2 still lets the run
    // end, but leaves point 9 without a value; no answer aborts the run.
    on.device.FailAt(12, c.fault);            // the tenth point
    Listened heard;
    const auto problem =
        RunOnDevice(on.host, editor, editor.read_method, std::make_shared<RunWatch>(on.host, editor, "en", heard)).problem;
    ASSERT_TRUE(problem) << c.why;
    EXPECT_NE(problem->find(c.why), std::string::npos) << *problem;
  }
}

TEST_F(DdcTableEditor, AWriteIsCheckedWholeThenSentAndCompletes) {
  std::vector<TablePoint> table;
  for (std::size_t n = 0; n < kPoints; ++n) table.push_back({0.25 * n, 3.0 * n});
  // The table is checked as a whole before anything is sent, and while locked it is refused
  // outright.
  EXPECT_THROW(CheckTable(host, editor, table), Refusal) << "locked";
  Unlock();
  // Level 100001 lies just over the limit of 100000; PointRefused gives the point's index and a
  // reason that names its variable.
  table[4].level = 100001;
  try {
    CheckTable(host, editor, table);
    ADD_FAILURE() << "a point beyond its limit was taken";
  } catch (const PointRefused& error) {
    EXPECT_EQ(error.Point(), 4u);
    EXPECT_EQ(error.Reason(), "LEInputLevelManual_1_4: 100001 is above its upper limit 100000") << error.Reason();
  }
  table[4].level = 1;
  CheckTable(host, editor, table);
  access.Read("parCustomerUnit");  // the write sends the unit the host holds back to the device
  EnterTable(access, editor, table);
  EXPECT_EQ(Run(Transfer::kWrite), std::nullopt);
  EXPECT_EQ(listened.statuses.back(), "EXIT_WRITE_TABLE");
  // The device now holds every volume that was entered, 3·n.
  for (std::size_t n = 0; n < kPoints; ++n) EXPECT_EQ(device.Value(editor.volumes[n]), DDValue(3.0 * n)) << n;
}

TEST_F(DdcTableEditor, TheHostTellsARunThatWasAborted) {
  // RunMethod returns true when a run completes and false when it is aborted; a fault at one
  // exchange spoils only that run.
  EXPECT_TRUE(host.RunMethod("__DDC__ResetCCFMethod"));
  device.FailAt(1, ddc::sim::Fault::NoAnswer());
  EXPECT_FALSE(host.RunMethod("__DDC__ResetCCFMethod"));
  device.FailAt(3, ddc::sim::Fault::NoAnswer());
  EXPECT_FALSE(host.RunMethod(editor.read_method)) << "its abort method ran to its end; the run was still aborted";
  EXPECT_TRUE(host.RunMethod(editor.read_method));
}

// The write saves the linearisation "manual" before the device has taken it: when the device then
// falls silent, the host must show what the device holds, not what the run hoped for.
TEST_F(DdcTableEditor, AFailedWriteIsReadBackAndToldWhatTheDeviceKeeps) {
  Unlock();
  Entered();
  // Kept so the read back can be compared with what the device held before the run.
  const auto linearisation_before = device.Value("parLinearisation");
  device.FailAt(3, ddc::sim::Fault::NoAnswer());  // the exchange that sets "manual"
  const auto run = RunOutcomeOf(Transfer::kWrite);
  ASSERT_TRUE(run.aborted);
  // The host holds 241 because the run saved it before the exchange that failed.
  EXPECT_EQ(host.Value("parLinearisation"), DDValue(241)) << "saved by the run before it was sent";
  // Reads from the device what the aborted run had changed in the host; stopped is nullopt when
  // every read went through.
  const auto read_back = ReadBackFromDevice(access, run);
  EXPECT_EQ(read_back.stopped, std::nullopt);
  EXPECT_EQ(read_back.read, (std::vector<std::string>{"parLevelUllageMode", "parLinearisation"}));
  EXPECT_EQ(host.Value("parLinearisation"), linearisation_before);
  // After an abort before any point, the message says the old points stand and lists what the
  // device now holds.
  EXPECT_EQ(FailureOf(host, editor, run, "en"),
            "WriteTableToDevice_StdLin was aborted after 0 of 32 points: the device keeps its old points, "
            "level/ullage level CU; run the write again or restore");

  // This time points 0 to 9 are taken, which the message gives as the range "0–9", along with the
  // settings the device then holds.
  device.FailAt(16, ddc::sim::Fault::NoAnswer());  // the eleventh point
  const auto later = RunOutcomeOf(Transfer::kWrite);
  ReadBackFromDevice(access, later);
  EXPECT_EQ(FailureOf(host, editor, later, "en"),
            "WriteTableToDevice_StdLin was aborted after 10 of 32 points: the device keeps the new points 0\u20139, "
            "level/ullage level CU, linearisation manual, customer unit %; run the write again or restore");
}

// The device's refusal of a command is the run's failure, though the body went on to its end.
TEST_F(DdcTableEditor, ARunWhoseCommandTheDeviceRefusedFails) {
  // The device answers the first exchange with response code 7. The run is neither aborted nor
  // given a problem, yet FailureOf reports the refusal.
  device.FailAt(1, ddc::sim::Fault::Response(7));
  const auto run = RunOnDevice(host, editor, "__DDC__ResetCCFMethod", std::make_shared<RunWatch>(host, editor, "en", listened));
  EXPECT_FALSE(run.aborted);
  EXPECT_EQ(run.problem, std::nullopt);
  EXPECT_EQ(FailureOf(host, editor, run, "en"),
            "__DDC__ResetCCFMethod ended, but the device refused: command reset_configuration_change_flag (38) "
            "answered response code 7, In write protect mode");
}

TEST_F(DdcTableEditor, AWriteOfPointsTheHostDoesNotHoldIsRefusedBeforeItStarts) {
  // Returns RefusedNow's message, or an empty string when the method may start.
  const auto refusal = [&](const std::string& method) {
    try {
      RequireWhatItSends(host, editor, method);
    } catch (const RefusedNow& refused) {
      return std::string(refused.what());
    }
    return std::string();
  };
  Unlock();
  // A write needs all 32 points held in the host; a read needs none.
  EXPECT_EQ(refusal(editor.write_method), "the table has no points: read it or enter all 32 first");
  EXPECT_EQ(refusal(editor.read_method), "");
  Entered();
  EXPECT_EQ(refusal(editor.write_method), "");
  host.SetValue(editor.volumes[3], DDValue());
  host.SetValue(editor.levels[7], DDValue());
  host.SetValue(editor.levels[8], DDValue());
  // Points missing a level or a volume are merged into ranges, so 3, 7 and 8 read "3, 7–8".
  EXPECT_EQ(refusal(editor.write_method), "the table has no value at points 3, 7\u20138: read it or enter all 32 first");
  // Clears the recorded requests, so the check below is seen to send nothing.
  line.requests.clear();
  refusal(editor.write_method);
  EXPECT_TRUE(Requests().empty());
}

TEST_F(DdcTableEditor, AWriteWithoutAnUnlockCodeEndsBeforeItBegins) {
  // Without Unlock, the write method ends before the transfer and sends no request at all.
  const auto problem = Run(Transfer::kWrite);
  ASSERT_TRUE(problem);
  EXPECT_EQ(*problem, "WriteTableToDevice_StdLin ended before the transfer began");
  EXPECT_TRUE(Requests().empty());
}

}  // namespace

}  // namespace ddc_view_test
