// The ddc tool: its JSON views of host objects, --set values, and the built tool run as a process
// (dump shape, errors, items, show, icons).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "ddc/component.h"
#include "tool_process.h"
#include "tools/ddc/view/json_export.h"
#include "tools/ddc/view/set_values.h"

namespace ddc_tool_test {

namespace {

using namespace ddc::host;
using ddc::test::ReadFile;
using ddc::test::RunDdc;
using ddc::test::TempPath;
using ddc::test::ToolRun;
using ddc::tool::Json;
using ddc::tool::ToJson;

// --- JSON views ------------------------------------------------------------------------------

TEST(DdcJson, ValuesKeepTheirForm) {
  // Each row pairs a host value with the exact text Serialize must give. Reals keep a fractional
  // part even when whole, so 1.0 stays "1.0" and 10000000.0 is neither cut to an integer nor put
  // in exponent form. The quote inside a"b comes out escaped.
  const std::pair<DDValue, const char*> table[] = {
      {DDValue(), "null"},          {DDValue(5), "5"},          {DDValue(-7), "-7"},
      {DDValue(1.0), "1.0"},        {DDValue(10000000.0), "10000000.0"},
      {DDValue(-2.5), "-2.5"},      {DDValue(""), "\"\""},       {DDValue("a\"b"), "\"a\\\"b\""},
  };
  // Each row is its own EXPECT, so one mismatch does not hide the others.
  for (const auto& [value, text] : table) EXPECT_EQ(ddc::tool::Serialize(ToJson(value)), text);
}

TEST(DdcJson, VariableTellsUnsetFromEmptyAndListsOnlyActionsSet) {
  auto variable = std::make_shared<DDVariable>();
  variable->Id(NewItemId("v", kVariableKind));
  // The label is set to an empty string and help and unit are never set, so the export must give
  // "" for the first and null for the other two.
  variable->Label("");
  // Only write handling is set, to false. The expected output still has read true and valid false,
  // though neither is touched here.
  variable->Handling(kHandlingWrite, false);
  // The classes go in as 9 then 1, but the expected list is [1, 9]: the set comes out in ascending
  // order, not in insertion order.
  variable->ClassSet()->Item(9, true);
  variable->ClassSet()->Item(1, true);
  auto post_read = std::make_shared<DDRegistrationList>();
  post_read->Add(NewItemId("m1", kMethodKind));
  post_read->Add(NewItemId("m2", kMethodKind));
  // post_read carries two method ids, which are exported by name as "m1" and "m2".
  variable->PostReadActions(post_read);
  // An empty post_write list still appears, as an empty array. The expected actions object has
  // exactly the two keys that were set.
  variable->PostWriteActions(std::make_shared<DDRegistrationList>());
  const auto json = ToJson(*variable, false);
  EXPECT_EQ(json["label"], "");
  EXPECT_TRUE(json["help"].is_null());
  EXPECT_TRUE(json["unit"].is_null());
  EXPECT_EQ(json["class"], Json({1, 9}));
  EXPECT_EQ(json["read"], true);
  EXPECT_EQ(json["write"], false);
  EXPECT_EQ(json["valid"], false);
  EXPECT_EQ(json["actions"], Json({{"post_read", {"m1", "m2"}}, {"post_write", Json::array()}}));
}

TEST(DdcJson, TypeKeepsNumberFormsAndReferences) {
  DDVarType type;
  type.Kind(6);
  // The scaling factor is the integer 1 and min is the real -10000000.0. The checks below compare
  // serialized text, so each must keep its own form.
  type.ScalingFactor(DDValue(1));
  type.MinValue(0, DDValue(-10000000.0));
  type.MaxValue(0, DDValue(40));
  auto array = std::make_shared<DDItemArray>();
  array->Id(NewItemId("variable_array_val", kArrayKind));
  // The indexed array is exported as its item id's name, not as the array's contents.
  type.IndexedArray(array);
  type.IndexValues(std::make_shared<DDIndexValueList>());
  type.IndexValues()->Add(3);
  const auto json = ToJson(type);
  EXPECT_EQ(ddc::tool::Serialize(json["scaling_factor"]), "1");
  EXPECT_EQ(ddc::tool::Serialize(json["min"]), "-10000000.0");
  EXPECT_EQ(ddc::tool::Serialize(json["max"]), "40");
  // A display format never set is null, while an enum list with no entries is an empty array.
  EXPECT_TRUE(json["display_format"].is_null());
  EXPECT_EQ(json["enums"], Json::array());
  EXPECT_EQ(json["indexed_array"], "variable_array_val");
  EXPECT_EQ(json["index_values"], Json({3}));
}

TEST(DdcJson, BitStatusClassesNullOnlyWhenSetToNothing) {
  auto with_outputs = std::make_shared<DDStatusClassSet>();
  with_outputs->Item(4, true);
  auto output = std::make_shared<DDOutputClass>();
  output->Kind(2);
  output->Flag(1, true);
  with_outputs->OutputClasses(std::make_shared<DDOutputClassList>());
  with_outputs->OutputClasses()->Add(output);

  // Three status-class cases: explicitly null, an empty set, and a set holding class 4 plus one
  // output class.
  DDBitEnumValue none, empty, full;
  none.StatusClasses(nullptr);
  empty.StatusClasses(std::make_shared<DDStatusClassSet>());
  full.StatusClasses(with_outputs);
  // With no set at all, both status_classes and output_classes are null.
  EXPECT_TRUE(ToJson(none)["status_classes"].is_null());
  EXPECT_TRUE(ToJson(none)["output_classes"].is_null());
  // An empty set gives an empty status list, but output_classes stays null because no output list
  // was attached to it.
  EXPECT_EQ(ToJson(empty)["status_classes"], Json::array());
  EXPECT_TRUE(ToJson(empty)["output_classes"].is_null());
  EXPECT_EQ(ToJson(full)["status_classes"], Json({4}));
  // Setting flag 1 alone yields two flags, false then true.
  EXPECT_EQ(ToJson(full)["output_classes"], Json::parse(R"([{"kind": 2, "flags": [false, true]}])"));
}

TEST(DdcJson, DataItemsAreConstantsOrReferences) {
  DDDataItem constant, reference, bare;
  // A constant item exports only type and constant, with none of the reference fields.
  constant.Type(kDataItemConstant);
  constant.Constant(3);
  reference.Type(kDataItemReference);
  reference.Reference(NewItemId("device_status", kVariableKind));
  // The mask 0xF0 shows up as decimal 240 in the JSON.
  reference.Mask(0xF0);
  reference.InfoFlag(true);
  EXPECT_EQ(ToJson(constant), Json::parse(R"({"type": 0, "constant": 3})"));
  EXPECT_EQ(ToJson(reference),
            Json::parse(R"({"type": 1, "ref": "device_status", "kind": 0, "mask": 240, "info": true, "index": null})"));
  // A default item takes the reference shape with every field null, the type included.
  EXPECT_EQ(ToJson(bare),
            Json::parse(R"({"type": null, "ref": null, "kind": null, "mask": null, "info": null, "index": null})"));
}

TEST(DdcJson, CommandListsKeepTheHostForm) {
  DDCommand command;
  command.Id(NewItemId("read_pv", kCommandKind));
  command.Number(1);
  const auto json = ToJson(command);
  EXPECT_EQ(json["transactions"], Json::array()) << "the host's list exists from the start";
  // Response codes and operation are never set on this command, so both are null.
  EXPECT_TRUE(json["response_codes"].is_null());
  EXPECT_TRUE(json["operation"].is_null());
}

// --- --set values ----------------------------------------------------------------------------

TEST(DdcSetValues, IntegerThenRealThenText) {
  // Parsing tries an integer, then a real, then falls back to text. Leading zeros still give an
  // integer ("007" is 7), and "2e3" gives the real 2000.0. A 20-digit number overflows 64 bits and
  // so becomes the real 1e20. A leading space, a plus sign, a hex prefix, and nan or inf all stay
  // text, as does any trailing junk.
  const std::pair<const char*, DDValue> table[] = {
      {"100", DDValue(100)},
      {"-3", DDValue(-3)},
      {"007", DDValue(7)},
      {"1.5", DDValue(1.5)},
      {"2e3", DDValue(2000.0)},
      {"99999999999999999999", DDValue(1e20)},  // beyond 64 bits: a real
      {"", DDValue("")},
      {"abc", DDValue("abc")},
      {"12abc", DDValue("12abc")},
      {" 1", DDValue(" 1")},
      {"+1", DDValue("+1")},
      {"0x10", DDValue("0x10")},
      {"nan", DDValue("nan")},
      {"inf", DDValue("inf")},
  };
  // The input is printed in quotes on failure, so empty or space-led strings can be seen.
  for (const auto& [text, value] : table) EXPECT_EQ(ddc::tool::ParseValue(text), value) << '"' << text << '"';
  // Only the first '=' splits name from value, so "a=b=c" gives name a and value "b=c".
  const auto setting = ddc::tool::ParseSetting("a=b=c");
  EXPECT_EQ(setting.name, "a");
  EXPECT_EQ(setting.value, DDValue("b=c"));
}

// --- the tool as a process -------------------------------------------------------------------

// Output lines up to the first empty line.
std::vector<std::string> ListedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // Stops at the first empty line or at end of input. The items listing puts a blank line before
  // its count lines, so only the item lines are returned.
  for (std::string line; std::getline(in, line) && !line.empty();) lines.push_back(line);
  return lines;
}

// A linear scan over a JSON array. It returns a pointer into the section, or nullptr when no item
// has that name, and the pointer stays valid only as long as the section does.
const Json* FindByName(const Json& section, const std::string& name) {
  for (const auto& item : section)
    if (item["name"] == name) return &item;
  return nullptr;
}

std::vector<std::string> Keys(const Json& object) {
  std::vector<std::string> keys;
  // Keys come in the object's own iteration order. The tests compare them with lists that are not
  // alphabetical ("variables" before "commands"), so they rely on Json keeping keys in the order
  // the output gave them.
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// One dump for the whole suite: it is the slowest run.
class DdcDump : public testing::Test {
 protected:
  // Runs once for the whole suite, before its first test. The --set values here are repeated
  // exactly by the show test so that state-dependent fields match.
  static void SetUpTestSuite() {
    run_ = RunDdc({"dump", "--set", "parOperationCode=100", "--set", "parDaaRdWrValue=1e7", "--set",
                   "parDeviceName=probe", "--set", "parTankShape=2"});
    // Parsing with exceptions off gives a discarded value on bad output instead of throwing out of
    // suite setup.
    doc_ = Json::parse(run_.out, nullptr, false);
  }
  // Every test in the suite is stopped here, with the tool's stderr as the message, if the shared
  // dump failed.
  void SetUp() override { ASSERT_EQ(run_.exit_code, 0) << run_.err; }
  static const Json& Doc() { return doc_; }
  // Static inline members are shared by all tests without a definition outside the class.
  static inline ToolRun run_;
  static inline Json doc_;
};

TEST_F(DdcDump, HasEverySectionInOrderWithEveryRegisteredItem) {
  // A successful dump writes nothing to stderr.
  EXPECT_EQ(run_.err, "");
  EXPECT_EQ(Keys(Doc()), (std::vector<std::string>{"state", "variables", "commands", "menus", "methods",
                                                   "refresh_relations", "unit_relations", "arrays", "collections",
                                                   "diagnostics"}));
  // These counts add up: 321 + 26 + 42 + 15 + 14 + 2 + 9 + 14 = 443, the total that the items
  // listing reports below.
  const std::pair<const char*, std::size_t> counts[] = {{"variables", 321}, {"commands", 26},
                                                        {"menus", 42},      {"methods", 15},
                                                        {"refresh_relations", 14}, {"unit_relations", 2},
                                                        {"arrays", 9},      {"collections", 14}};
  for (const auto& [section, count] : counts) EXPECT_EQ(Doc()[section].size(), count) << section;
  EXPECT_TRUE(Doc()["diagnostics"].is_array());
  // The first and last names pin the order in which items are exported.
  EXPECT_EQ(Doc()["variables"].front()["name"], "unique_device_type_code");
  EXPECT_EQ(Doc()["variables"].back()["name"], "__DDC__DTM_is_online");
  EXPECT_EQ(Doc()["commands"].front()["name"], "read_unique_identifier");
  EXPECT_EQ(Doc()["collections"].back()["name"], "LinearisationVariables_00_00");
}

TEST_F(DdcDump, EveryItemHasTheFieldsOfItsKind) {
  const std::pair<const char*, std::vector<std::string>> shapes[] = {
      {"variables", {"name", "valid", "label", "help", "unit", "class", "read", "write", "actions", "type"}},
      {"commands", {"name", "number", "operation", "transactions", "response_codes"}},
      {"menus", {"name", "label", "items"}},
      {"methods", {"name", "label", "help", "class", "valid"}},
      {"refresh_relations", {"name", "triggers", "refresh"}},
      {"unit_relations", {"name", "unit", "items"}},
      {"arrays", {"name", "label", "elements"}},
      {"collections", {"name", "label", "members"}},
  };
  const std::vector<std::string> type_keys = {"kind",    "size",     "scaling_factor", "scaling_mode", "display_format",
                                              "edit_format", "min",  "max",            "max_enum",     "enums",
                                              "max_bit", "bits",     "indexed_array",  "index_values"};
  // ASSERT stops at the first item with the wrong keys, or keys in the wrong order, so a broken
  // exporter does not flood the output.
  for (const auto& [section, keys] : shapes)
    for (const auto& item : Doc()[section]) ASSERT_EQ(Keys(item), keys) << section << " " << item["name"];
  for (const auto& variable : Doc()["variables"]) {
    // Every variable carries a full type object with all fourteen keys in this order.
    ASSERT_EQ(Keys(variable["type"]), type_keys) << variable["name"];
    EXPECT_TRUE(variable["type"]["enums"].is_array()) << variable["name"];
  }
  for (const auto& command : Doc()["commands"]) EXPECT_TRUE(command["transactions"].is_array()) << command["name"];
}

TEST_F(DdcDump, StateEchoesTheValuesGivenInTheirForms) {
  // The state echoes each --set value: "100" stays an integer, "1e7" is parsed as a real, and
  // "probe" stays text.
  EXPECT_EQ(Doc()["state"], Json::parse(R"({"parOperationCode": 100, "parDaaRdWrValue": 10000000.0,
                                            "parDeviceName": "probe", "parTankShape": 2})"));
  EXPECT_TRUE(Doc()["state"]["parOperationCode"].is_number_integer());
  EXPECT_TRUE(Doc()["state"]["parDaaRdWrValue"].is_number_float());
  // The raw-text check pins the printed form 10000000.0, which comparing parsed values cannot
  // show.
  EXPECT_NE(run_.out.find("\"parDaaRdWrValue\": 10000000.0"), std::string::npos);
}

TEST_F(DdcDump, UnsetAttributesAreNull) {
  // This variable is expected to leave its label, its minimum and its indexed array unset.
  const auto* diagnostic_copy = FindByName(Doc()["variables"], "parOperationCode_DIAGNOSTIC");
  ASSERT_NE(diagnostic_copy, nullptr);
  EXPECT_TRUE((*diagnostic_copy)["label"].is_null());
  EXPECT_TRUE((*diagnostic_copy)["type"]["min"].is_null());
  EXPECT_TRUE((*diagnostic_copy)["type"]["indexed_array"].is_null());
}

TEST_F(DdcDump, ShowJsonIsTheItemOfTheDump) {
  const std::pair<const char*, const char*> items[] = {
      {"parOperationCode_DIAGNOSTIC", "variables"}, {"read_unique_identifier", "commands"}, {"hart_var", "arrays"}};
  for (const auto& [name, section] : items) {
    // Each show runs as a separate process with the same --set values as the suite's dump.
    const auto shown = RunDdc({"show", name, "--json", "--set", "parOperationCode=100", "--set",
                               "parDaaRdWrValue=1e7", "--set", "parDeviceName=probe", "--set", "parTankShape=2"});
    ASSERT_EQ(shown.exit_code, 0) << shown.err;
    const auto* in_dump = FindByName(Doc()[section], name);
    ASSERT_NE(in_dump, nullptr) << name;
    // show --json must print exactly the object that the dump holds for the item.
    EXPECT_EQ(Json::parse(shown.out), *in_dump) << name;
  }
}

TEST(DdcTool, ErrorsAreOneLineOnStderrAndNothingOnStdout) {
  // The cases are a setting with no '=', an empty name, an unknown variable, an unknown item, a
  // setting naming a command, show with no item, a bad kind, and an unknown command.
  const std::vector<std::string> failing[] = {
      {"dump", "--set", "parOperationCode"},   {"dump", "--set", "=5"},
      {"dump", "--set", "noSuchVariable=1"},   {"show", "noSuchItem"},
      {"show", "read_pv", "--set", "read_pv=1"}, {"show"},
      {"items", "--kind", "widget"},           {"frobnicate"},
  };
  for (const auto& args : failing) {
    const auto run = RunDdc(args);
    // A short label for failure messages: the first word, plus the second when there is one.
    const auto call = args.front() + (args.size() > 1 ? " " + args[1] : "");
    EXPECT_NE(run.exit_code, 0) << call;
    EXPECT_EQ(run.out, "") << call;
    // rfind from position 0 returning 0 means stderr starts with "ddc: ".
    EXPECT_EQ(run.err.rfind("ddc: ", 0), 0u) << call << ": " << run.err;
    // Exactly one newline means the error is a single line.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << call << ": " << run.err;
  }
}

TEST(DdcTool, ItemsOfOneKindListThemThenTheirCount) {
  const auto run = RunDdc({"items", "--kind", "command"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto lines = ListedLines(run.out);
  // 26 agrees with the commands section of the dump.
  ASSERT_EQ(lines.size(), 26u);
  // An item's name is the text before its first space.
  EXPECT_EQ(lines.front().substr(0, lines.front().find(' ')), "read_unique_identifier");
  for (const auto& line : lines) EXPECT_TRUE(line.ends_with(" command")) << line;
  // After the blank line come the count for each kind and then the total.
  EXPECT_NE(run.out.find("\ncommand: 26\ntotal: 26\n"), std::string::npos) << run.out;

  const auto all = RunDdc({"items"});
  // With no --kind filter, every item is listed: 443, the sum of the dump's section counts.
  EXPECT_EQ(ListedLines(all.out).size(), 443u);
  EXPECT_NE(all.out.find("\nvariable: 321\n"), std::string::npos);
  EXPECT_NE(all.out.find("\ntotal: 443\n"), std::string::npos);
}

TEST(DdcTool, ShowPrintsTheItemReadably) {
  const auto run = RunDdc({"show", "read_pv"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out.rfind("command read_pv\n  name: \"read_pv\"\n", 0), 0u) << run.out;
}

// A BMP pixel back in the component's order: rows bottom-up, BGR.
std::array<std::uint8_t, 3> BmpPixel(const std::string& bmp, std::int32_t width, std::int32_t height, std::int32_t x,
                                     std::int32_t y) {
  // BMP rows are padded to a multiple of 4 bytes. A width of 5 needs 15 bytes, and (15 + 3) & ~3
  // gives 16.
  const std::size_t row_size = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
  // Pixel data starts after the 54-byte header. Rows are stored bottom-up, so y = 0 is the last
  // row, at height - 1 - y.
  const auto at = 54 + static_cast<std::size_t>(height - 1 - y) * row_size + static_cast<std::size_t>(x) * 3;
  // The file stores each pixel blue first, so the three bytes are reversed to match the order of
  // the picture's pixels.
  return {static_cast<std::uint8_t>(bmp[at + 2]), static_cast<std::uint8_t>(bmp[at + 1]),
          static_cast<std::uint8_t>(bmp[at])};
}

std::int32_t LittleEndian32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  // Each char is cast to uint8_t first so a high bit does not sign-extend before the shift. Byte i
  // lands at bit 8 * i.
  for (std::size_t i = 0; i < 4; ++i)
    v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + i])) << (8 * i);
  return static_cast<std::int32_t>(v);
}

TEST(DdcTool, IdentityWritesTheIconsAsBmpFiles) {
  const auto top = TempPath("icons");
  // The icons folder is a subfolder that does not exist yet, so the run succeeds only if the tool
  // creates it.
  const auto dir = top / "new";
  const auto run = RunDdc({"identity", "--icons", dir.string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto info = ddc::CreateKernelInformation();
  // The identity output must contain the device name in quotes.
  EXPECT_NE(run.out.find("\"" + info->DeviceName() + "\""), std::string::npos) << run.out;
  for (const auto& [file, picture] : {std::pair{"manufacturer.bmp", info->ManufacturerIcon()},
                                      std::pair{"device.bmp", info->DeviceIcon()}}) {
    const auto bmp = ReadFile(dir / file);
    ASSERT_GE(bmp.size(), 54u) << file;
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    // Offset 2 holds the file size, and offsets 18 and 22 hold the width and height.
    EXPECT_EQ(LittleEndian32(bmp, 2), static_cast<std::int32_t>(bmp.size()));
    ASSERT_EQ(LittleEndian32(bmp, 18), picture->width) << file;
    ASSERT_EQ(LittleEndian32(bmp, 22), picture->height) << file;
    for (std::int32_t y = 0; y < picture->height; ++y)
      for (std::int32_t x = 0; x < picture->width; ++x) {
        // The picture's pixels are stored top-down with 3 bytes each, so pixel (x, y) starts at (y
        // * width + x) * 3.
        const auto* expected = &picture->pixels[(static_cast<std::size_t>(y) * picture->width + x) * 3];
        ASSERT_EQ(BmpPixel(bmp, picture->width, picture->height, x, y),
                  (std::array<std::uint8_t, 3>{expected[0], expected[1], expected[2]}))
            << file << " at " << x << "," << y;
      }
  }
  // Removes the temporary top folder and everything the tool wrote under it.
  std::filesystem::remove_all(top);
}

// What bash completes for the words typed so far (the last is being typed), with the script the
// tool prints, run in an empty folder.
std::string Completed(const std::filesystem::path& script, const std::string& words) {
  const auto folder = TempPath("complete");
  std::filesystem::create_directories(folder);
  // The script is sourced and COMP_WORDS is built from the words in bash array syntax, so ""
  // becomes an empty last word. COMP_CWORD is pointed at that last word, then the completion
  // function runs and the offers are echoed joined by spaces. The words sit inside single quotes,
  // so they must not contain one.
  const std::string command = "cd '" + folder.string() + "' && bash -c 'source \"" + script.string() +
                              "\"; COMP_WORDS=(" + words + "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); " +
                              "_ddc_complete; echo \"${COMPREPLY[*]}\"'";
  std::string out;
  // If the pipe cannot be opened the result is empty, which matches no expected line. Output is
  // read in chunks of up to 512 bytes.
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe) != nullptr) out += buffer.data();
    pclose(pipe);
  }
  // The empty folder exists only so file-name completion offers nothing, and it is removed before
  // returning.
  std::filesystem::remove_all(folder);
  return out;
}

TEST(DdcTool, CompletesCommandsAndTheirOptionsFromTheirDefinitions) {
  const auto run = RunDdc({"completion", "bash"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto script = TempPath("completion.bash");
  // The printed completion script is saved to a file so that bash can source it.
  std::ofstream(script) << run.out;
  struct Case { const char* words; const char* offered; };
  const char* every_command = "identity items show dump describe read write run methods help status watch table "
                              "config report scan fleet simulate audit-log serve log register unregister completion man -h "
                              "--help --version --device --state --psk-file --psk-identity --sim-delay --reply-timeout "
                              "--tries --stats --log\n";
  // Each expected string ends in a newline because echo adds one, so "\n" alone means nothing is
  // offered.
  for (const auto& c : {Case{"ddc \"\"", every_command},
                        Case{"ddc sh", "show\n"},
                        Case{"ddc show parTankShape --", "--help --json --set\n"},
                        Case{"ddc completion \"\"", "bash -h --help\n"},
                        Case{"ddc identity --icons \"\"", "\n"},  // a folder name: files, none here
                        Case{"ddc dump --set x --", "--help --set\n"},
                        Case{"ddc table \"\"", "read write -h --help\n"},
                        Case{"ddc config \"\"", "save diff load -h --help\n"},
                        Case{"ddc --state f run x --", "--help --fail-at --lang --json\n"},
                        // the description's names where a command takes them
                        Case{"ddc run WriteT", "WriteTableToDevice_StdLin\n"},
                        Case{"ddc read parOperationMo", "parOperationMode\n"},
                        Case{"ddc watch parMeasuredV", "parMeasuredValue\n"},
                        Case{"ddc describe menu_L", "menu_Lock\n"},
                        Case{"ddc help menu_Lo", "menu_Lock\n"},
                        Case{"ddc table write parOperationMo", "\n"}})
    EXPECT_EQ(Completed(script, c.words), c.offered) << c.words;
  std::filesystem::remove(script);
}

TEST(DdcTool, RegistersThroughTheComponentsOwnEntryPoints) {
  const auto folder = TempPath("registry");
  // The registry folder variable is saved first so it can be restored for the rest of the process.
  const char* old = std::getenv("DDC_REGISTRY_DIR");
  const std::string saved = old ? old : "";
  setenv("DDC_REGISTRY_DIR", folder.c_str(), 1);
  const auto added = RunDdc({"register"});
  // The file is checked between the two runs, since unregister is expected to delete it.
  const bool written = std::filesystem::is_regular_file(folder / "DDCKQT_HX7100102.ini");
  const auto removed = RunDdc({"unregister"});
  // The variable is restored, or unset if it had none, before any check, so a failure cannot leave
  // it changed.
  if (old) setenv("DDC_REGISTRY_DIR", saved.c_str(), 1);
  else unsetenv("DDC_REGISTRY_DIR");
  EXPECT_EQ(added.exit_code, 0) << added.err;
  EXPECT_TRUE(written);
  EXPECT_EQ(removed.exit_code, 0) << removed.err;
  EXPECT_FALSE(std::filesystem::exists(folder / "DDCKQT_HX7100102.ini"));
  // Removes the temporary registry folder whatever the runs left in it.
  std::filesystem::remove_all(folder);
}

}  // namespace

}  // namespace ddc_tool_test
