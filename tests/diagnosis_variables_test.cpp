// The diagnosis variables: the error table shared by three variables, the diagnostic copies
// and their post-read actions, and the host-side markers.

#include <gtest/gtest.h>

#include <regex>

#include "ddc/access_codes.h"
#include "reference_host_fixture.h"

namespace diagnosis_variables_test {

namespace {

using namespace ddc::host;
using namespace ddc::access;
using Flags = std::vector<std::int32_t>;

class DiagnosisVariables : public ddc::test::WithReferenceHost {
 protected:
  // A post-read list holding the one method.
  static void ExpectPostRead(const DDVariable& v, const std::string& method) {
    // ASSERT leaves only this helper when the list is missing, before Count or Item would
    // dereference a null list. The test itself goes on.
    ASSERT_TRUE(v.PostReadActions());
    ASSERT_EQ(v.PostReadActions()->Count(), 1u);
    EXPECT_EQ(v.PostReadActions()->Item(0)->Name(), method);
    EXPECT_EQ(v.PostReadActions()->Item(0)->Kind(), kMethodKind);
  }
};

TEST_F(DiagnosisVariables, ErrorTable) {
  // Holds the entry order that the other two error variables are compared against.
  auto present = host.BuildVariable("parActualError");
  EXPECT_EQ(present->Label(),
            "|en|present error|de|aktueller Fehler|fr|defaut actuel|es|aktueller Fehler|it|errore attuale|nl|actuele fout");
  const auto& type = *present->Type();
  EXPECT_EQ(type.Kind(), 4);
  EXPECT_EQ(type.Size(), 2);
  EXPECT_EQ(type.MaxEnumValue(), 681);
  const auto& entries = type.EnumValues();
  // 34 entries, from 0 up to 681.
  ASSERT_EQ(entries.size(), 34u);
  EXPECT_EQ(entries.front().first, 0);
  EXPECT_EQ(entries.front().second->Description(), "");
  EXPECT_EQ(entries.back().first, 681);
  EXPECT_EQ(entries.back().second->Description(),
            "|en|current ch1 out of range W681|de|Strom Ch1 ausserhalb des Messbereichs W681|fr|courant voie hors gamme "
            "W681|it|usc. corr. C1 fuori range W681 ");
  EXPECT_EQ(type.EnumValue(103)->Description(),
            "|en|initialising - please wait W103|de|Initialisierung - bitte warten W103|fr|initialisation en "
            "cours-attendre W103|it|inizializzazione in corso-attendere W103 ");
  // Starting at -1 lets the first value, 0, pass the strictly-increasing check.
  std::int32_t previous = -1;
  for (const auto& [value, entry] : entries) {
    EXPECT_GT(value, previous) << "in the order of the table";
    previous = value;
    EXPECT_EQ(entry->Help(), "") << value;
    // Entry 0 has an empty description and no code to match.
    if (value == 0) continue;
    // Each section ends with the code: A alarm, W warning, E for the two errors.
    const auto& text = *entry->Description();
    // 641 and 651 must carry E; every other code may carry A or W.
    const std::string letter = value == 641 || value == 651 ? "[E]" : "[AW]";
    const std::string code = letter + std::to_string(value);
    // The pattern allows exactly the en, de, fr and it sections in that order. Each section ends
    // in a space and the code, and a final space follows the last one; for 103 the text must end
    // in " W103 ".
    EXPECT_TRUE(std::regex_match(text, std::regex("\\|en\\|[^|]* " + code + "\\|de\\|[^|]* " + code +
                                                   "\\|fr\\|[^|]* " + code + "\\|it\\|[^|]* " + code + " ")))
        << text;
  }
}

TEST_F(DiagnosisVariables, ErrorVariablesShareTheTable) {
  const auto present = host.BuildVariable("parActualError");
  // parActualError is compared with itself as a baseline, along with the other two names.
  for (const char* name : {"parActualError", "parLastError", "parActualError_DIAGNOSTIC"}) {
    SCOPED_TRACE(name);
    auto v = host.BuildVariable(name);
    EXPECT_EQ(v->ClassSet()->SetIndices(), (Flags{1, 9}));
    EXPECT_TRUE(v->Handling(kHandlingRead));
    EXPECT_FALSE(v->Handling(kHandlingWrite));
    EXPECT_EQ(v->Type()->MaxEnumValue(), 681);
    const auto& mine = v->Type()->EnumValues();
    const auto& theirs = present->Type()->EnumValues();
    // ASSERT on the size stops the test before the index loop could run past the shorter list.
    ASSERT_EQ(mine.size(), theirs.size());
    for (std::size_t i = 0; i < mine.size(); ++i) {
      EXPECT_EQ(mine[i].first, theirs[i].first);
      EXPECT_EQ(mine[i].second->Description(), theirs[i].second->Description());
    }
  }
  EXPECT_EQ(host.BuildVariable("parLastError")->Label(),
            "|en|previous error|de|letzter Fehler|fr|dernier defaut|es|letzter Fehler|it|ultimo errore|nl|vorige fout");
  auto copy = host.BuildVariable("parActualError_DIAGNOSTIC");
  EXPECT_EQ(copy->Label(), present->Label());
  // Only the diagnostic copy has a post-read action; the two originals have none.
  ExpectPostRead(*copy, "post_read_parActualError_DIAGNOSTIC");
  EXPECT_FALSE(present->PostReadActions());
  EXPECT_FALSE(host.BuildVariable("parLastError")->PostReadActions());
}

TEST_F(DiagnosisVariables, CopyOfTheUnlockCodeIsReadOnlyOnEveryLevel) {
  // From no code up to kServiceCode3, nothing about this copy changes. It has no label and no
  // limits, stays read-only in class {1, 9}, and keeps its single post-read action.
  for (auto code : {std::int64_t{0}, kUnlockCode1, kUnlockCode2, kUnlockCode3, kServiceCode3}) {
    host.SetValue("parOperationCode", code);
    auto v = host.BuildVariable("parOperationCode_DIAGNOSTIC");
    EXPECT_FALSE(v->Label()) << code;
    EXPECT_EQ(v->ClassSet()->SetIndices(), (Flags{1, 9})) << code;
    EXPECT_TRUE(v->Handling(kHandlingRead)) << code;
    EXPECT_FALSE(v->Handling(kHandlingWrite)) << code;
    const auto& type = *v->Type();
    EXPECT_EQ(type.Kind(), 3);
    EXPECT_EQ(type.Size(), 2);
    EXPECT_EQ(type.DisplayFormat(), "%G");
    EXPECT_EQ(type.EditFormat(), "%G");
    EXPECT_FALSE(type.MinValue(0));
    EXPECT_FALSE(type.MaxValue(0));
    ExpectPostRead(*v, "post_read_parOperationCode_DIAGNOSTIC");
  }
}

TEST_F(DiagnosisVariables, CopyOfTheDistanceUnitFollowsTheUnlockRuleWithAFixedClass) {
  // Writable with kUnlockCode1 and kUnlockCode3, but not with 0 or kServiceCode1. The class stays
  // {8} either way.
  for (auto [code, writable] : {std::pair{std::int64_t{0}, false}, {kUnlockCode1, true}, {kUnlockCode3, true},
                                {kServiceCode1, false}}) {
    host.SetValue("parOperationCode", code);
    auto v = host.BuildVariable("parDistanceUnit_DIAGNOSTIC");
    EXPECT_EQ(v->ClassSet()->SetIndices(), Flags{8}) << code;
    EXPECT_TRUE(v->Handling(kHandlingRead)) << code;
    EXPECT_EQ(v->Handling(kHandlingWrite), writable) << code;
  }
  const auto type = host.BuildVariable("parDistanceUnit_DIAGNOSTIC")->Type();
  EXPECT_EQ(type->Size(), 1);
  // The highest value is 49 even though the last entry is 47.
  EXPECT_EQ(type->MaxEnumValue(), 49);
  std::vector<std::pair<std::int32_t, std::string>> entries;
  for (const auto& [value, entry] : type->EnumValues()) entries.emplace_back(value, *entry->Description());
  EXPECT_EQ(entries, (std::vector<std::pair<std::int32_t, std::string>>{
                         {45, "|en|m"}, {44, "|en|ft"}, {49, "|en|mm"}, {47, "|en|inch"}}));
}

TEST_F(DiagnosisVariables, HostSideMarkers) {
  struct Case { const char* name; const char* label; Flags classes; bool writable; std::int32_t kind; const char* entry; };
  // A null entry means the marker has no enumeration and is only checked for the %G display
  // format. The others have one entry at 0, so their highest value is 0.
  for (const auto& c : std::initializer_list<Case>{{"PrintActivate", "PrintActivate", {12}, true, 2, nullptr},
                                                   {"__DDC__PatchRev", "Patch Rev.", {12}, false, 4, "P1"},
                                                   {"metaDeviceType_local", "Device type", {12}, false, 4, "Sondaris S"},
                                                   {"dummy_menu", "", {8}, false, 2, nullptr}}) {
    SCOPED_TRACE(c.name);
    auto v = host.BuildVariable(c.name);
    EXPECT_EQ(v->Label(), c.label);
    EXPECT_EQ(v->ClassSet()->SetIndices(), c.classes);
    EXPECT_TRUE(v->Handling(kHandlingRead));
    EXPECT_EQ(v->Handling(kHandlingWrite), c.writable);
    const auto& type = *v->Type();
    EXPECT_EQ(type.Kind(), c.kind);
    EXPECT_EQ(type.Size(), 1);
    if (!c.entry) {
      EXPECT_EQ(type.DisplayFormat(), "%G");
      continue;
    }
    EXPECT_EQ(type.MaxEnumValue(), 0);
    ASSERT_EQ(type.EnumValues().size(), 1u);
    EXPECT_EQ(type.EnumValue(0)->Description(), c.entry);
    EXPECT_EQ(type.EnumValue(0)->Help(), "");
  }
}

// None of them has a validity rule: both builders leave the host's validity alone.
TEST_F(DiagnosisVariables, ValidityIsTheHosts) {
  for (const char* name : {"parActualError", "parLastError", "parActualError_DIAGNOSTIC", "parOperationCode_DIAGNOSTIC",
                           "parDistanceUnit_DIAGNOSTIC", "PrintActivate", "__DDC__PatchRev", "metaDeviceType_local",
                           "dummy_menu"}) {
    // A fresh object starts at false for each name. Neither the attribute step nor the validity
    // step may set it, so the validity result must stay false.
    auto v = std::make_shared<DDVariable>();
    v->Valid(false);
    dm->ComputeVarAttrs(host, host, name, v);
    EXPECT_FALSE(dm->ComputeVarValidity(host, host, name, v)) << name;
  }
}

}  // namespace

}  // namespace diagnosis_variables_test
