// The host-integration and table variables: host settings, signals, the linearisation table
// points and the table editor's descriptors.

#include <gtest/gtest.h>

#include "ddc/access_codes.h"
#include "reference_host_fixture.h"
#include "variables/catalogue.h"

namespace host_variables_test {

namespace {

using namespace ddc::host;
using namespace ddc::access;
using Flags = std::vector<std::int32_t>;
using Entries = std::vector<std::pair<std::int32_t, std::string>>;

class HostVariables : public ddc::test::WithReferenceHost {
 protected:
  // Builds the named variable and copies its enumeration as (value, description) pairs in the
  // order EnumValues yields them, so a comparison checks both the entry order and the content.
  Entries EntriesOf(const std::string& name) {
    Entries out;
    const auto v = host.BuildVariable(name);
    for (const auto& [value, entry] : v->Type()->EnumValues())
      out.emplace_back(value, *entry->Description());
    return out;
  }
  // The validity the attribute builder and the validity builder leave on objects that held `before`.
  std::pair<bool, bool> Validities(const std::string& name, bool before) {
    // Both objects start from the same prior flag, `before`, so comparing the results with
    // `before` shows whether each builder sets the validity itself or leaves the earlier value in
    // place.
    auto built = std::make_shared<DDVariable>();
    built->Valid(before);
    dm->ComputeVarAttrs(host, host, name, built);
    auto checked = std::make_shared<DDVariable>();
    checked->Valid(before);
    // The first result is the flag that ComputeVarAttrs leaves on the object. The second is the
    // value that ComputeVarValidity returns, not the flag left on `checked`.
    return {built->Valid(), dm->ComputeVarValidity(host, host, name, checked)};
  }
};

TEST_F(HostVariables, RefreshSettings) {
  EXPECT_EQ(EntriesOf("__DDC__InterfaceVersion"), (Entries{{252, "unknown"}, {0, "PACTware IDL"}, {1, "FDT 1.2"}}));
  // MaxEnumValue follows the largest value, not the last entry: 252 is listed first and is still
  // the maximum, above 0 and 1.
  EXPECT_EQ(host.BuildVariable("__DDC__InterfaceVersion")->Type()->MaxEnumValue(), 252);
  EXPECT_EQ(EntriesOf("__DDC__RefreshOnConnect"),
            (Entries{{1, "Refresh Data Set|de|Datensatz Aktualisieren"}, {0, "No Refresh|de|keine Aktualisierung "}}));
  // Only the two ends of the six-entry list are fixed here: the first entry, value 0, and the
  // last, value 60.
  const auto dyn = EntriesOf("__DDC__DynAvailTime");
  ASSERT_EQ(dyn.size(), 6u);
  EXPECT_EQ(dyn.front(), (Entries::value_type{0, "No Refresh|de|keine Aktualisierung"}));
  EXPECT_EQ(dyn.back(), (Entries::value_type{60, "after 60 sec|de|nach 60 Sek."}));
  auto statics = host.BuildVariable("__DDC__StaticAvailTime");
  // The static interval has Size 2, while its values reach 3600. The lookup of 1200 shows that
  // EnumValue finds an entry by its value, not by its position.
  EXPECT_EQ(statics->Type()->Size(), 2);
  EXPECT_EQ(statics->Type()->MaxEnumValue(), 3600);
  EXPECT_EQ(statics->Type()->EnumValue(1200)->Description(), "after 20 min|de|nach 20 Min.");
  EXPECT_EQ(statics->Help(), "timer interval for refresh of static parameters|de|Zeitintervall für die "
                             "Aktualisierung statischer Parameter");
  // The help text is long, so only two parts are checked. rfind at position 0 works as a prefix
  // test, and the find covers the stretch across the English-German seam. The \r\n breaks are part
  // of the expected text.
  const auto help = *host.BuildVariable("__DDC__RefreshOnConnect")->Help();
  EXPECT_EQ(help.rfind("Sets the behavior for the connect.\r\nIf refresh is switched off, data", 0), 0u);
  EXPECT_NE(help.find("refresh intervalls.\r\nIf refresh is switched on, all data will be loaded from the device."
                      "|de|Legt das Verhalten während eines Verbindungsaufbaus fest.\r\n"),
            std::string::npos);
  // All four settings share class set {12}, and each one is both readable and writable.
  for (const char* name : {"__DDC__DynAvailTime", "__DDC__StaticAvailTime", "__DDC__RefreshOnConnect",
                           "__DDC__InterfaceVersion"}) {
    auto v = host.BuildVariable(name);
    EXPECT_EQ(v->ClassSet()->SetIndices(), Flags{12}) << name;
    EXPECT_TRUE(v->Handling(kHandlingRead) && v->Handling(kHandlingWrite)) << name;
  }
}

TEST_F(HostVariables, SignalsAndPlaceholdersHaveFixedValidity) {
  struct Case { const char* name; bool valid; };
  for (const auto& [name, valid] : std::initializer_list<Case>{
           {"__DDC__INVOKEFUNCTIONID", true}, {"RESETING_LOCAL", true}, {"StatusCallback_StdLin", true},
           {"parDisplayHidden", false}, {"INSERT_LANGUAGES", false}, {"LEInputLevelManual_1_0", true},
           {"LE_InputVolume_1_31", true}}) {
    // Each name runs with both prior flags, so a builder that only kept the old flag would fail
    // one of the two runs.
    for (bool before : {true, false}) EXPECT_EQ(Validities(name, before), std::pair(valid, valid)) << name;
  }
  for (bool before : {true, false})
    EXPECT_EQ(Validities("__DDC__DTM_is_online", before), std::pair(before, before)) << "the host's";
  for (const char* name : {"__DDC__INVOKEFUNCTIONID", "RESETING_LOCAL", "parDisplayHidden"}) {
    auto v = std::make_shared<DDVariable>();
    // Read and write are switched off first, so finding both on afterwards shows that
    // ComputeVarAttrs sets them itself.
    v->Handling(kHandlingWrite, false);
    v->Handling(kHandlingRead, false);
    dm->ComputeVarAttrs(host, host, name, v);
    EXPECT_TRUE(v->Handling(kHandlingRead) && v->Handling(kHandlingWrite)) << name;
    EXPECT_EQ(v->Type()->Kind(), 2) << name;
    EXPECT_EQ(v->Type()->Size(), 1) << name;
  }
  EXPECT_EQ(host.BuildVariable("parDisplayHidden")->Label(), "LOCAL");
  auto languages = host.BuildVariable("INSERT_LANGUAGES");
  EXPECT_EQ(languages->Label(), "|ja|Dummy|zh|dummy");
  // INSERT_LANGUAGES is in class set {8}, unlike the host settings, which use {12}.
  EXPECT_EQ(languages->ClassSet()->SetIndices(), Flags{8});
}

TEST_F(HostVariables, TablePoints) {
  const auto& points = ddc::variables::LinEditorVariables();
  // The editor has 64 points. Indices 0 to 31 are the levels and 32 to 63 the volumes, so the
  // volume for point n sits at 32 + n.
  ASSERT_EQ(points.size(), 64u);
  for (int n = 0; n < 32; ++n) {
    // For example, n = 5 gives "LEInputLevelManual_1_5" at index 5 and "LE_InputVolume_1_5" at
    // index 37.
    const auto level_name = "LEInputLevelManual_1_" + std::to_string(n);
    const auto volume_name = "LE_InputVolume_1_" + std::to_string(n);
    EXPECT_EQ(points[n].name, level_name);
    EXPECT_EQ(points[32 + n].name, volume_name);
    auto level = host.BuildVariable(level_name);
    // Labels are numbered from 0, like the names, so point 0 is labelled "X-Value 0".
    EXPECT_EQ(level->Label(), "X-Value " + std::to_string(n));
    EXPECT_EQ(level->Type()->DisplayFormat(), "8.3f");
    EXPECT_EQ(level->Type()->EditFormat(), "8.3f");
    EXPECT_EQ(*level->Type()->MinValue(0), DDValue(0));
    EXPECT_EQ(*level->Type()->MaxValue(0), DDValue(100000));
    auto volume = host.BuildVariable(volume_name);
    EXPECT_EQ(volume->Label(), "Y-Value " + std::to_string(n));
    EXPECT_EQ(volume->Type()->DisplayFormat(), "%G");
    EXPECT_EQ(volume->Type()->EditFormat(), "%G");
    // Volumes have a symmetric range of -999999 to 999999 and use %G, while levels run from 0 to
    // 100000 with 8.3f.
    EXPECT_EQ(*volume->Type()->MinValue(0), DDValue(-999999));
    EXPECT_EQ(*volume->Type()->MaxValue(0), DDValue(999999));
    for (const auto& v : {level, volume}) {
      EXPECT_EQ(v->Type()->Kind(), 0);
      EXPECT_EQ(v->ClassSet()->SetIndices(), Flags{12});
    }
  }
}

// Write access on both input-type variables follows parOperationCode. The three unlock codes allow
// writing, while 0 and the service codes do not. Read access stays on for every code.
TEST_F(HostVariables, InputTypesAreWritableByTheUnlockRule) {
  for (auto [code, writable] : {std::pair{std::int64_t{0}, false}, {kUnlockCode1, true}, {kUnlockCode2, true},
                                {kUnlockCode3, true}, {kServiceCode1, false}, {kServiceCode3, false}}) {
    // The code is set before the variables are built, and each variable is built anew inside the
    // loop, so each check sees the handling that goes with the current code.
    host.SetValue("parOperationCode", code);
    for (const char* name : {"LinTypeX_StdLin", "LinTypeY_StdLin"}) {
      auto v = host.BuildVariable(name);
      EXPECT_EQ(v->ClassSet()->SetIndices(), Flags{12}) << name;
      EXPECT_TRUE(v->Handling(kHandlingRead)) << name;
      EXPECT_EQ(v->Handling(kHandlingWrite), writable) << name << " with " << code;
    }
  }
  // This variable is built after the loop, while kServiceCode3 is still set. The attributes
  // checked below are the ones that do not vary with the code.
  auto x = host.BuildVariable("LinTypeX_StdLin");
  EXPECT_EQ(x->Label(), "|en|input level|de|Eingabe Füllst.|fr|entrée niveau|it|Dato livello|es|introducir nivel");
  EXPECT_EQ(x->Type()->Kind(), 0);
  EXPECT_EQ(x->Type()->DisplayFormat(), "5.3f");
  EXPECT_EQ(x->Type()->EditFormat(), "5.3f");
  // The input range is symmetric, -99999.9 to 99999.9, shown with 5.3f.
  EXPECT_EQ(*x->Type()->MinValue(0), DDValue(-99999.9));
  EXPECT_EQ(*x->Type()->MaxValue(0), DDValue(99999.9));
}

TEST_F(HostVariables, TableEditorDescriptors) {
  // label is optional so that a missing label (std::nullopt) can be told apart from any string,
  // including an empty one.
  struct Case { const char* name; std::optional<std::string> label; std::int32_t kind; std::int16_t size; };
  const std::string table = "Linearization Table|de|Linearisierungstabelle|it|Tabelle di linearizzazione|fr|Table "
                            "de linéarisation|es|Tabla de linearización";
  for (const auto& c : std::initializer_list<Case>{
           {"TofDeviceType", "MX7D16", 3, 1}, {"TofDeviceVersion", "8.1", 3, 1}, {"TofDeviceNameShort", "KRX 53x", 3, 1},
           {"TofDeviceNameLong", "Sondaris S", 3, 1}, {"LinTable", table, 3, 1}, {"TofChannelID_StdLin", table, 3, 1},
           {"LocalTableModified_StdLin", "Trigger table modified", 2, 2},
           {"ProgressCallback_StdLin", "Progress Callback", 2, 1}, {"StatusControl_00", "Status Control", 2, 1},
           {"LinFeatures_00", std::nullopt, 2, 2}, {"Lin2index", "VARIABLE_ARRAY_INDEX", 2, 2},
           {"parCustomerUnit_BUFFER", std::nullopt, 3, 1}, {"StatusCallback_StdLin", "Status Callback", 4, 1},
           {"LinTankList_StdLin", std::nullopt, 4, 1}, {"DeviceKind", std::nullopt, 4, 1},
           {"DifferentialUnitMap", std::nullopt, 4, 1}, {"LinMode_00", std::nullopt, 4, 1}}) {
    // SCOPED_TRACE attaches the variable's name to every failure in this iteration.
    SCOPED_TRACE(c.name);
    auto v = host.BuildVariable(c.name);
    EXPECT_EQ(v->Label(), c.label);
    EXPECT_EQ(v->ClassSet()->SetIndices(), Flags{12});
    // Every descriptor is in class set {12} and is readable and writable, whatever its kind and
    // size.
    EXPECT_TRUE(v->Handling(kHandlingRead) && v->Handling(kHandlingWrite)) << "the host's";
    EXPECT_EQ(v->Type()->Kind(), c.kind);
    EXPECT_EQ(v->Type()->Size(), c.size);
  }
  auto index = host.BuildVariable("Lin2index")->Type();
  // The index runs from 212 to 243 inclusive, which is 32 values.
  EXPECT_EQ(*index->MinValue(0), DDValue(212));
  EXPECT_EQ(*index->MaxValue(0), DDValue(243));
  EXPECT_EQ(EntriesOf("DifferentialUnitMap"), (Entries{{45, "mm"}, {44, "inch"}}));
  EXPECT_EQ(EntriesOf("TableDisplayType"), (Entries{{0, "Undefined"}, {1, "Standard"}, {2, "DipTable"}}));
  // The _StdLin variant is compared with the base variable, not with a literal, so the two
  // enumerations must stay identical.
  EXPECT_EQ(EntriesOf("TableDisplayType_StdLin"), EntriesOf("TableDisplayType"));
  EXPECT_EQ(EntriesOf("DeviceKind"), (Entries{{0, "Undefined"}, {1, "Level"}, {2, "Pressure"}}));
  EXPECT_EQ(EntriesOf("__DDC__DTM_is_online"), (Entries{{0, "Offline"}, {1, "Online"}}));
  const auto modes = EntriesOf("LinMode_00");
  ASSERT_EQ(modes.size(), 4u);
  // The trailing spaces in these descriptions are part of the expected strings.
  EXPECT_EQ(modes[1], (Entries::value_type{240, "|en|manual|de|manuell|es|manual|it|manuale|nl|handmatig|fr|Manuelle  "}));
  EXPECT_EQ(modes[3], (Entries::value_type{3, "|en|delete|de|Löschen|es|borrar|it|cancella|nl|wissen|fr|Effacer   "}));
  // 241 is larger than both fixed values, 240 and 3, so the maximum comes from entry 0 or entry 2,
  // which are not checked here.
  EXPECT_EQ(host.BuildVariable("LinMode_00")->Type()->MaxEnumValue(), 241);
  const auto status = EntriesOf("StatusCallback_StdLin");
  ASSERT_EQ(status.size(), 22u);
  // Index 9 holds value 9 and the last entry, index 21, holds value 21.
  EXPECT_EQ(status[9], (Entries::value_type{9, "ENTRY_WRITE_TABLE"}));
  EXPECT_EQ(status.back(), (Entries::value_type{21, "INVALID"}));
  EXPECT_EQ(EntriesOf("LinTankList_StdLin").back(), (Entries::value_type{4, "StandardSphere"}));
}

TEST_F(HostVariables, LocalCustomerUnitCopiesTheCustomerUnit) {
  auto local = std::make_shared<DDVariable>();
  // Write is switched off first, so finding it on afterwards shows that the builder sets it.
  local->Handling(kHandlingWrite, false);
  dm->ComputeVarAttrs(host, host, "parLocalCustomerUnit_StdLin", local);
  auto device = host.BuildVariable("parCustomerUnit");
  // The local variable takes the label of the device's parCustomerUnit and has the same 32
  // enumeration entries. It is still host-owned (class set {12}) and writable.
  EXPECT_EQ(local->Label(), device->Label());
  EXPECT_EQ(local->ClassSet()->SetIndices(), Flags{12});
  EXPECT_TRUE(local->Handling(kHandlingRead) && local->Handling(kHandlingWrite));
  EXPECT_EQ(local->Type()->Size(), 1);
  EXPECT_EQ(local->Type()->MaxEnumValue(), 251);
  EXPECT_EQ(EntriesOf("parLocalCustomerUnit_StdLin"), EntriesOf("parCustomerUnit"));
  EXPECT_EQ(EntriesOf("parCustomerUnit").size(), 32u);
  // Editing the local variable triggers exactly one post-edit action,
  // m_CopyLocalToDevice_CustomerUnit, and there is no post-read action.
  ASSERT_TRUE(local->PostEditActions());
  ASSERT_EQ(local->PostEditActions()->Count(), 1u);
  EXPECT_EQ(local->PostEditActions()->Item(0)->Name(), "m_CopyLocalToDevice_CustomerUnit");
  EXPECT_FALSE(local->PostReadActions());
}

}  // namespace

}  // namespace host_variables_test
