// Commands: number, operation, transactions with request and reply items in wire order, response
// codes with their classes and texts, and what computing a command again does.

#include "commands/commands.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "untouchable_host.h"

namespace commands_test {

namespace {

using namespace ddc::host;
using Items = std::vector<std::string>;

using Commands = ddc::test::WithCommands;

struct TransactionLayout {
  std::int32_t number;
  Items request;
  Items reply_data;  // after response_code and device_status
};
struct Layout {
  const char* name;
  std::int32_t number;
  std::int32_t operation;
  std::vector<TransactionLayout> transactions;
};

const Items kIdentity = {"=254",
                         "manufacturer_id",
                         "device_type",
                         "request_preambles",
                         "universal_revision",
                         "transmitter_revision",
                         "software_revision",
                         "hardware_revision&0xF8",
                         "physical_signaling_code&0x07",
                         "device_flags",
                         "device_id"};

// Every command in registration order, references resolved by the reference host with the
// fixture's variable_array_index 35, Lin2index 212 and format_table_index 88.
const std::vector<Layout> kLayouts = {
    {"read_unique_identifier", 0, 0, {{0, {}, kIdentity}}},
    {"read_pv", 1, 0, {{0, {}, {"parCustomerUnit", "parMeasuredValue"}}}},
    {"read_pv_current_and_percent_range", 2, 0, {{0, {}, {"parCurrentOutput", "percent_range"}}}},
    {"read_dynamic_variables_and_pv_current", 3, 0,
     {{0, {}, {"parCurrentOutput", "parCustomerUnit", "parMeasuredValue"}}}},
    {"write_polling_address", 6, 1, {{0, {"polling_address"}, {"polling_address"}}}},
    {"read_unique_identifier_with_tag", 11, 2, {{0, {"tag"}, kIdentity}}},
    {"read_message", 12, 0, {{0, {}, {"message"}}}},
    {"read_tag_descriptor_date", 13, 0, {{0, {}, {"tag", "descriptor", "date"}}}},
    {"read_pv_sensor_info", 14, 0,
     {{0,
       {},
       {"sensor_serial_number", "parDistanceUnit", "sensor_upper_limit", "sensor_lower_limit",
        "sensor_minimum_span"}}}},
    {"read_pv_output_info", 15, 0,
     {{0,
       {},
       {"parOutputOnAlarm", "output_transfer_function", "parCustomerUnit", "dummy_float", "dummy_float",
        "parOutputDamping", "write_protect", "private_label_distributor"}}}},
    {"read_final_assembly_number", 16, 0, {{0, {}, {"final_assembly_number"}}}},
    {"write_message", 17, 1, {{0, {"message"}, {"message"}}}},
    {"write_tag_descriptor_date", 18, 1, {{0, {"tag", "descriptor", "date"}, {"tag", "descriptor", "date"}}}},
    {"write_final_assembly_number", 19, 1, {{0, {"final_assembly_number"}, {"final_assembly_number"}}}},
    {"write_pv_damping_value", 34, 1, {{0, {"parOutputDamping"}, {"parOutputDamping"}}}},
    {"reset_configuration_change_flag", 38, 2, {{0, {}, {}}}},
    {"enter_exit_fixed_pv_current_mode", 40, 2, {{0, {"parCurrentOutput"}, {"parCurrentOutput"}}}},
    {"perform_master_reset", 42, 2, {{0, {}, {}}}},
    {"write_pv_units", 44, 1, {{0, {"parCustomerUnit"}, {"parCustomerUnit"}}}},
    {"read_additional_transmitter_status", 48, 0,
     {{0,
       {},
       {"xmtr_specific_status_0", "xmtr_specific_status_1", "xmtr_specific_status_2", "xmtr_specific_status_3",
        "xmtr_specific_status_4", "xmtr_specific_status_5"}}}},
    {"write_number_of_response_preambles", 59, 1, {{0, {"response_preambles"}, {"response_preambles"}}}},
    {"write_burst_command_number", 108, 1, {{0, {"burst_command_number"}, {"burst_command_number"}}}},
    {"burst_mode_control", 109, 1, {{0, {"burst_mode_select"}, {"burst_mode_select"}}}},
    {"read_display_format", 142, 0, {{0, {"format_table_index+INFO+INDEX"}, {"format_table_index", "format"}}}},
    {"read_index_parameter", 174, 0,
     {{1, {"variable_array_index+INFO+INDEX"}, {"parReset"}},
      {2, {"Lin2index+INFO+INDEX"}, {"LEInputLevelManual_1_0", "LE_InputVolume_1_0"}},
      {3, {"=0", "=0"}, {"parOperationCode_DIAGNOSTIC"}},
      {4, {"=0", "=25"}, {"parDistanceUnit_DIAGNOSTIC"}},
      {5, {"=0", "=2"}, {"parActualError_DIAGNOSTIC"}}}},
    {"write_index_parameter", 175, 1,
     {{1, {"variable_array_index+INFO+INDEX", "parReset"}, {"parReset"}},
      {2,
       {"Lin2index+INFO+INDEX", "LEInputLevelManual_1_0", "LE_InputVolume_1_0"},
       {"LEInputLevelManual_1_0", "LE_InputVolume_1_0"}}}},
};

// The catalogue and kLayouts are walked by the same index, so the first check fails if a command
// is registered out of the order kLayouts lists; every command is then computed by name and its
// number, operation and each transaction compared.
TEST_F(Commands, EveryCommandHasItsNumberOperationAndItemsInWireOrder) {
  const auto& catalogue = ddc::commands::CommandCatalogue();
  // ASSERT rather than EXPECT: on a size mismatch, catalogue[i] below could index past the
  // catalogue's end.
  ASSERT_EQ(catalogue.size(), kLayouts.size());
  for (std::size_t i = 0; i < kLayouts.size(); ++i) {
    const auto& expected = kLayouts[i];
    EXPECT_EQ(catalogue[i].name, expected.name) << "registration order";
    // Compute is the fixture's, and it returns the computed command object for that name.
    const auto command = Compute(expected.name);
    EXPECT_EQ(command->Number(), expected.number) << expected.name;
    EXPECT_EQ(command->Operation(), expected.operation) << expected.name;
    // ASSERT keeps Item(t) below from being asked for a transaction the command does not have.
    ASSERT_EQ(command->Transactions()->Count(), expected.transactions.size()) << expected.name;
    for (std::size_t t = 0; t < expected.transactions.size(); ++t) {
      const auto& transaction = *command->Transactions()->Item(t);
      const auto& layout = expected.transactions[t];
      // Failure label, for example "read_index_parameter transaction 3", so a mismatch names the
      // command and the transaction number rather than the loop position.
      const auto where = std::string(expected.name) + " transaction " + std::to_string(layout.number);
      EXPECT_EQ(transaction.Number(), layout.number) << where;
      // Both lists are dereferenced on the next lines, so this stops the transaction's checks
      // before a null list could be used.
      ASSERT_TRUE(transaction.Request() && transaction.Reply()) << where << ": both lists always exist";
      EXPECT_EQ(ddc::test::Rendered(*transaction.Request()), layout.request) << where;
      // Every reply starts with response_code and device_status. For read_pv the expected reply
      // becomes the four items response_code, device_status, parCustomerUnit and parMeasuredValue,
      // which is the count of 4 checked in the recomputation test.
      Items reply = {"response_code", "device_status"};
      reply.insert(reply.end(), layout.reply_data.begin(), layout.reply_data.end());
      EXPECT_EQ(ddc::test::Rendered(*transaction.Reply()), reply) << where;
    }
  }
  // Checked once after the whole loop, so a message left by computing any command fails it.
  EXPECT_EQ(TakeMessages(), Items{}) << "everything resolved";
}

TEST_F(Commands, IdentityRepliesShareTheRevisionByte) {
  const auto plain = Reply("read_unique_identifier");
  // 13 is the two leading reply items plus the eleven of kIdentity, the constant "=254" among
  // them.
  EXPECT_EQ(plain.size(), 13u);
  EXPECT_EQ(Reply("read_unique_identifier_with_tag"), plain);

  // The byte after the software revision: hardware revision in bits 7 to 3, signalling code in 2 to 0.
  const auto command = Compute("read_unique_identifier");
  // In the reply, items 0 and 1 are response_code and device_status and items 2 to 8 run from
  // "=254" to software_revision. So item 9 is the hardware revision masked with 0xF8 and item 10
  // is the signalling code masked with 0x07.
  const auto& reply = *command->Transactions()->Item(0)->Reply();
  const auto hardware = reply.Item(9)->Mask().value();
  const auto signalling = reply.Item(10)->Mask().value();
  // 0xF8 | 0x07 is 0xFF and 0xF8 & 0x07 is 0: together the two masks cover the whole byte, and no
  // bit belongs to both.
  EXPECT_EQ(hardware | signalling, 0xFF);
  EXPECT_EQ(hardware & signalling, 0);
  EXPECT_EQ(hardware, 0xF8);
}

TEST_F(Commands, ComputingAgainAppendsToTheHostsTransactionsAndReplacesTheCodes) {
  // An empty command object that ComputeCmdAttrs fills in place; reusing it across calls is the
  // point of this test.
  auto read_pv = std::make_shared<DDCommand>();
  for (int i = 0; i < 2; ++i) dm->ComputeCmdAttrs(host, host, "read_pv", read_pv);
  // Each computation of read_pv adds its one transaction to those already there, so two calls give
  // 2.
  ASSERT_EQ(read_pv->Transactions()->Count(), 2u);
  for (const auto& transaction : *read_pv->Transactions()) {
    EXPECT_EQ(transaction->Number(), 0);
    EXPECT_EQ(transaction->Reply()->Count(), 4u);
  }
  // read_pv declares four codes (0, 6, 8 and 16 in the table below). A count of 4 rather than 8
  // after two computations shows the second list replaced the first.
  EXPECT_EQ(read_pv->ResponseCodes()->Count(), 4u);

  // Each computation resolves the index of that moment; earlier transactions keep theirs.
  auto read_index = std::make_shared<DDCommand>();
  dm->ComputeCmdAttrs(host, host, "read_index_parameter", read_index);
  // Moves the index from the fixture's 35 to 86 between the two computations of
  // read_index_parameter.
  host.SetValue("variable_array_index", 86);
  dm->ComputeCmdAttrs(host, host, "read_index_parameter", read_index);
  // read_index_parameter has five transactions, so two computations give 10, numbered 1 to 5 twice
  // in order.
  ASSERT_EQ(read_index->Transactions()->Count(), 10u);
  std::vector<std::int32_t> numbers;
  for (const auto& transaction : *read_index->Transactions()) numbers.push_back(transaction->Number().value());
  EXPECT_EQ(numbers, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 1, 2, 3, 4, 5}));
  // Reply item 2 is the first data item after response_code and device_status. Transaction 0 was
  // resolved with index 35 and names parReset; transaction 5, the first of the second computation,
  // was resolved with 86.
  EXPECT_EQ(read_index->Transactions()->Item(0)->Reply()->Item(2)->Reference()->Name(), "parReset");
  EXPECT_EQ(read_index->Transactions()->Item(5)->Reply()->Item(2)->Reference()->Name(), "parMeasuredDistanceKRX");
}

// --- response codes ------------------------------------------------------------------------

std::string Codes(const DDResponseCodeList& codes) {
  // Renders each code as "value(type)" separated by single spaces, for example "0(0) 6(6) 16(4)"
  // for read_unique_identifier, so a whole list is compared as one string.
  std::string out;
  // The space goes in front of every entry but the first, so no separator leads or trails.
  for (const auto& code : codes)
    out += (out.empty() ? "" : " ") + std::to_string(code->Value().value()) + "(" +
           std::to_string(code->Type().value()) + ")";
  return out;
}

TEST_F(Commands, EveryCommandDeclaresItsResponseCodesInOrder) {
  // A std::map iterates by name, not in registration order; what each string fixes is the order of
  // the codes within one command.
  const std::map<std::string, std::string> expected = {
      {"read_unique_identifier", "0(0) 6(6) 16(4)"},
      {"read_pv", "0(0) 6(6) 8(2) 16(4)"},
      {"read_pv_current_and_percent_range", "0(0) 6(6) 8(2) 16(4)"},
      {"read_dynamic_variables_and_pv_current", "0(0) 6(6) 8(2) 16(4)"},
      {"write_polling_address", "0(0) 2(3) 5(6) 6(6) 7(4) 16(4)"},
      {"read_unique_identifier_with_tag", "0(0) 5(6) 6(6) 16(4)"},
      {"read_message", "0(0) 6(6) 16(4)"},
      {"read_tag_descriptor_date", "0(0) 6(6) 16(4)"},
      {"read_pv_sensor_info", "0(0) 6(6) 16(4)"},
      {"read_pv_output_info", "0(0) 6(6) 16(4)"},
      {"read_final_assembly_number", "0(0) 6(6) 16(4)"},
      {"write_message", "0(0) 5(6) 6(6) 7(4) 16(4)"},
      {"write_tag_descriptor_date", "0(0) 5(6) 6(6) 7(4) 16(4)"},
      {"write_final_assembly_number", "0(0) 5(6) 6(6) 7(4) 16(4)"},
      {"write_pv_damping_value", "0(0) 3(3) 4(3) 5(6) 6(6) 7(4) 8(1) 16(4)"},
      {"reset_configuration_change_flag", "0(0) 6(6) 7(4) 16(4)"},
      {"enter_exit_fixed_pv_current_mode", "0(0) 3(3) 4(3) 5(6) 6(6) 7(4) 11(4) 16(4)"},
      {"perform_master_reset", "0(0) 6(6) 16(4)"},
      {"write_pv_units", "0(0) 2(3) 5(6) 6(6) 7(4) 16(4)"},
      {"read_additional_transmitter_status", "0(0) 6(6) 8(2) 16(4)"},
      {"write_number_of_response_preambles", "0(0) 3(3) 4(3) 5(6) 6(6) 7(4) 16(4)"},
      {"write_burst_command_number", "0(0) 2(3) 5(6) 6(6) 7(4) 16(4)"},
      {"burst_mode_control", "0(0) 2(3) 5(6) 6(6) 7(4) 16(4)"},
      {"read_display_format", "0(0) 2(3) 5(6)"},
      {"read_index_parameter", "0(0) 2(3) 5(6)"},
      {"write_index_parameter", "0(0) 2(3) 3(3) 4(3) 5(6) 7(4) 8(2) 9(3) 16(4)"},
  };
  // Without this size check, a command added to the catalogue but missing from the map would go
  // untested.
  ASSERT_EQ(expected.size(), ddc::commands::CommandCatalogue().size());
  for (const auto& [name, codes] : expected) EXPECT_EQ(Codes(*Compute(name)->ResponseCodes()), codes) << name;
}

TEST_F(Commands, ResponseCodeTextsAreTheSharedFourLanguageTextsWithHelpEmpty) {
  // Texts shared by every command that declares the value, keyed by value and compared as whole
  // strings with their language segments.
  const std::map<std::int32_t, std::string> shared = {
      {0, "No specific error|fr|Pas d'erreur spécifique|de|Kein spez.Fehler|kt|tokuteino era-ha arimasenn"},
      {2, "Invalid selection|fr|Mauvaise sélection|de|Ungültige Wahl|kt|mukouna senntakudesu"},
      {3, "Value was too high|fr|Val trop haute|de|Wert war zu hoch|kt|suutiga takasugimasu"},
      {4, "Value was too low|fr|Val trop basse|de|Wert w.z.niedrig|kt|suutiga hikusugimasu"},
      {5,
       "Too few data bytes received|fr|Trop peu d'octets reçus|de|Zu wenig Datenbytes empfang|kt|tadasiku "
       "tuusinnsaremasenndesita"},
      {6, "Field device specific error|fr|Erreur spécifique instrument|de|Feldgeräte-spez.Fehler|kt|fwi-rudodebaisu era-"},
      {7, "In write protect mode|fr|En mode protection d'écriture|de|Schreibschutz aktiv|kt|kakikomikinnsi mo-do"},
      {11, "In multidrop mode|fr|En mode multipoint|de|Multikommunikat.|kt|marutidoroltupu mo-doni naltuteimasu"},
      {16, "Access restricted|fr|Accès limité|de|Zugriff eingeschr|kt|siyouseigennsareteimasu"},
  };
  // The value-8 text used by the three read commands listed first in own.
  const std::string update_fail =
      "Update fail|fr|La mise à jour a échoué|de|Fehlerbehebung|kt|altupude-toni siltupaisimasita";
  // Value 8 reads differently by command; the write by index has two English-only texts.
  const std::map<std::pair<std::string, std::int32_t>, std::string> own = {
      {{"read_pv", 8}, update_fail},
      {{"read_pv_current_and_percent_range", 8}, update_fail},
      {{"read_dynamic_variables_and_pv_current", 8}, update_fail},
      {{"read_additional_transmitter_status", 8},
       "Update In progress|fr|Mise à jour en cours|de|Aktualis.in Arbeit|kt|altupude-to ziltukoutyuudesu"},
      {{"write_pv_damping_value", 8},
       "Set to nearest possible value|fr|Prend la plus proche val possible|de|Auf nächstmögl.Wert gesetzt|kt|tikai "
       "ataini seltutosimasu"},
      {{"write_index_parameter", 8}, "Set to nearest possible value"},
      {{"write_index_parameter", 9}, "Invalid value selection"},
  };
  // Counts the overrides actually met. A pair in own that no command declares keeps this below
  // own.size(), and the last check fails.
  std::size_t own_seen = 0;
  for (const auto& entry : ddc::commands::CommandCatalogue()) {
    const std::string name(entry.name);
    const auto command = Compute(name);
    for (const auto& code : *command->ResponseCodes()) {
      const auto value = code->Value().value();
      // A command's own text for the value is looked up first, and only without one is the shared
      // text expected. shared.at throws std::out_of_range for a value in neither map, and gtest
      // reports that as a failure.
      const auto it = own.find({name, value});
      own_seen += it != own.end();
      EXPECT_EQ(code->Description(), it != own.end() ? it->second : shared.at(value)) << name << " " << value;
      // Help is the empty string for every code of every command.
      EXPECT_EQ(code->Help(), "") << name << " " << value;
    }
  }
  EXPECT_EQ(own_seen, own.size());
}

// --- dispatch ------------------------------------------------------------------------------

TEST_F(Commands, CommandsOfPlainItemsMakeNoHostCall) {
  ddc::test::UntouchableHost untouchable;
  // The fifteen commands this test treats as plain; the other commands of kLayouts are left out.
  // EXPECT_NO_THROW is how a call into the untouchable host would show.
  for (const char* name : {"read_unique_identifier", "write_polling_address", "read_unique_identifier_with_tag",
                           "read_message", "read_tag_descriptor_date", "read_final_assembly_number", "write_message",
                           "write_tag_descriptor_date", "write_final_assembly_number",
                           "reset_configuration_change_flag", "perform_master_reset",
                           "read_additional_transmitter_status", "write_number_of_response_preambles",
                           "write_burst_command_number", "burst_mode_control"}) {
    auto obj = std::make_shared<DDCommand>();
    EXPECT_NO_THROW(dm->ComputeCmdAttrs(untouchable, untouchable, name, obj)) << name;
    // Computing still yields the command's one transaction when neither host may be called.
    EXPECT_EQ(obj->Transactions()->Count(), 1u) << name;
  }
}

TEST_F(Commands, UnknownNamesLeaveTheObjectAloneAndAMissingObjectFails) {
  ddc::test::UntouchableHost untouchable;
  // A changed case, a trailing space, the empty string, an extra suffix and a variable's name:
  // none matches a command, so names are matched exactly and against commands only.
  for (const char* name : {"READ_PV", "read_pv ", "", "read_unique_identifier_with_tags", "parOperationCode"}) {
    auto obj = std::make_shared<DDCommand>();
    const auto before = obj;
    // For an unknown name the same pointer comes back.
    EXPECT_EQ(dm->ComputeCmdAttrs(untouchable, untouchable, name, obj), before) << name;
    // The object stays as constructed: no number, an empty transaction list that exists, and a
    // null response-code list.
    EXPECT_FALSE(obj->Number()) << name;
    EXPECT_EQ(obj->Transactions()->Count(), 0u) << name;
    EXPECT_FALSE(obj->ResponseCodes()) << name;
  }
  std::shared_ptr<DDCommand> none;
  // A known name with a null object throws HostError. An unknown name with a null object returns
  // null without throwing, so the name is looked up before the object is used.
  EXPECT_THROW(dm->ComputeCmdAttrs(untouchable, untouchable, "read_message", none), HostError);
  EXPECT_EQ(dm->ComputeCmdAttrs(untouchable, untouchable, "no_such_command", none), nullptr);
}

}  // namespace

}  // namespace commands_test
