#include "commands/commands.h"
#include "commands/response_codes.h"

namespace ddc::commands {

namespace {

// A command of one transaction, numbered 0.
std::vector<Transaction> single(std::vector<Line> lines) { return {{0, std::move(lines)}}; }

// The request of a lookup by tag, then the reply it shares with the plain identity read.
std::vector<Line> with_identity_reply(std::vector<Line> request_lines) {
  // Hardware revision and physical signalling code share one byte.
  static const std::vector<Line> identity = {
      reply("response_code"),
      reply("device_status"),
      reply(constant(254)),
      reply("manufacturer_id"),
      reply("device_type"),
      reply("request_preambles"),
      reply("universal_revision"),
      reply("transmitter_revision"),
      reply("software_revision"),
      reply(masked("hardware_revision", 0xF8)),
      reply(masked("physical_signaling_code", 0x07)),
      reply("device_flags"),
      reply("device_id"),
  };
  request_lines.insert(request_lines.end(), identity.begin(), identity.end());
  return request_lines;
}

}  // namespace

// name, then number, operation, transactions (request and reply items in wire order) and
// response codes.
const std::vector<CommandEntry>& UniversalCommands() {
  static const std::vector<CommandEntry> entries = {
      {"read_unique_identifier",
       {0, kRead, single(with_identity_reply({})), {kNoSpecificError, kDeviceSpecificError, kAccessRestricted}}},
      {"read_pv",
       {1, kRead,
        single({
            reply("response_code"),
            reply("device_status"),
            reply(dyn("DIGITAL_UNITS", univ5(668, 94))),
            reply(dyn("DIGITAL_VALUE", univ5(668, 132))),
        }),
        {kNoSpecificError, kDeviceSpecificError, kUpdateFail, kAccessRestricted}}},
      {"read_pv_current_and_percent_range",
       {2, kRead,
        single({
            reply("response_code"),
            reply("device_status"),
            reply(dyn("ANALOG_VALUE", univ5(694, 94))),
            reply(dyn("PERCENT_RANGE", univ5(694, 131))),
        }),
        {kNoSpecificError, kDeviceSpecificError, kUpdateFail, kAccessRestricted}}},
      {"read_dynamic_variables_and_pv_current",
       {3, kRead,
        single({
            reply("response_code"),
            reply("device_status"),
            reply(dyn("ANALOG_VALUE", device(489, 44))),
            reply(dyn("DIGITAL_UNITS", device(490, 44))),
            reply(dyn("DIGITAL_VALUE", device(491, 44))),
        }),
        {kNoSpecificError, kDeviceSpecificError, kUpdateFail, kAccessRestricted}}},
      {"write_polling_address",
       {6, kWrite,
        single({
            request("polling_address"),
            reply("response_code"),
            reply("device_status"),
            reply("polling_address"),
        }),
        {kNoSpecificError, kInvalidSelection, kTooFewDataBytes, kDeviceSpecificError, kWriteProtected,
         kAccessRestricted}}},
      {"read_unique_identifier_with_tag",
       {11, kCommand, single(with_identity_reply({request("tag")})),
        {kNoSpecificError, kTooFewDataBytes, kDeviceSpecificError, kAccessRestricted}}},
      {"read_message",
       {12, kRead,
        single({
            reply("response_code"),
            reply("device_status"),
            reply("message"),
        }),
        {kNoSpecificError, kDeviceSpecificError, kAccessRestricted}}},
      {"read_tag_descriptor_date",
       {13, kRead,
        single({
            reply("response_code"),
            reply("device_status"),
            reply("tag"),
            reply("descriptor"),
            reply("date"),
        }),
        {kNoSpecificError, kDeviceSpecificError, kAccessRestricted}}},
      {"read_pv_sensor_info",
       {14, kRead,
        single({
            reply("response_code"),
            reply("device_status"),
            reply(dyn("SENSOR_SERIAL_NUMBER", univ5(928, 64))),
            reply(dyn("SENSOR_UNITS", univ5(928, 109))),
            reply(dyn("UPPER_SENSOR_LIMIT", univ5(929, 64))),
            reply(dyn("LOWER_SENSOR_LIMIT", univ5(929, 107))),
            reply(dyn("MINIMUM_SPAN", univ5(930, 64))),
        }),
        {kNoSpecificError, kDeviceSpecificError, kAccessRestricted}}},
      {"read_pv_output_info",
       {15, kRead,
        single({
            reply("response_code"),
            reply("device_status"),
            reply(dyn("ALARM_CODE", univ5(997, 64))),
            reply(dyn("TRANSFER_FUNCTION", univ5(997, 99))),
            reply(dyn("RANGE_UNITS", univ5(998, 64))),
            reply(dyn("UPPER_RANGE_VALUE", univ5(998, 100))),
            reply(dyn("LOWER_RANGE_VALUE", univ5(998, 142))),
            reply(dyn("DAMPING_VALUE", univ5(999, 64))),
            reply("write_protect"),
            reply("private_label_distributor"),
        }),
        {kNoSpecificError, kDeviceSpecificError, kAccessRestricted}}},
      {"read_final_assembly_number",
       {16, kRead,
        single({
            reply("response_code"),
            reply("device_status"),
            reply("final_assembly_number"),
        }),
        {kNoSpecificError, kDeviceSpecificError, kAccessRestricted}}},
      {"write_message",
       {17, kWrite,
        single({
            request("message"),
            reply("response_code"),
            reply("device_status"),
            reply("message"),
        }),
        {kNoSpecificError, kTooFewDataBytes, kDeviceSpecificError, kWriteProtected, kAccessRestricted}}},
      {"write_tag_descriptor_date",
       {18, kWrite,
        single({
            request("tag"),
            request("descriptor"),
            request("date"),
            reply("response_code"),
            reply("device_status"),
            reply("tag"),
            reply("descriptor"),
            reply("date"),
        }),
        {kNoSpecificError, kTooFewDataBytes, kDeviceSpecificError, kWriteProtected, kAccessRestricted}}},
      {"write_final_assembly_number",
       {19, kWrite,
        single({
            request("final_assembly_number"),
            reply("response_code"),
            reply("device_status"),
            reply("final_assembly_number"),
        }),
        {kNoSpecificError, kTooFewDataBytes, kDeviceSpecificError, kWriteProtected, kAccessRestricted}}},
      {"write_pv_damping_value",
       {34, kWrite,
        single({
            request(dyn("DAMPING_VALUE", common7(130, 48))),
            reply("response_code"),
            reply("device_status"),
            reply(dyn("DAMPING_VALUE", common7(135, 78))),
        }),
        {kNoSpecificError, kValueTooHigh, kValueTooLow, kTooFewDataBytes, kDeviceSpecificError, kWriteProtected,
         kSetToNearestValue, kAccessRestricted}}},
      {"reset_configuration_change_flag",
       {38, kCommand,
        single({
            reply("response_code"),
            reply("device_status"),
        }),
        {kNoSpecificError, kDeviceSpecificError, kWriteProtected, kAccessRestricted}}},
      {"enter_exit_fixed_pv_current_mode",
       {40, kCommand,
        single({
            request(dyn("ANALOG_VALUE", common7(331, 48))),
            reply("response_code"),
            reply("device_status"),
            reply(dyn("ANALOG_VALUE", common7(335, 78))),
        }),
        {kNoSpecificError, kValueTooHigh, kValueTooLow, kTooFewDataBytes, kDeviceSpecificError, kWriteProtected,
         kInMultidropMode, kAccessRestricted}}},
      {"perform_master_reset",
       {42, kCommand,
        single({
            reply("response_code"),
            reply("device_status"),
        }),
        {kNoSpecificError, kDeviceSpecificError, kAccessRestricted}}},
      {"write_pv_units",
       {44, kWrite,
        single({
            request(dyn("DIGITAL_UNITS", common7(440, 48))),
            reply("response_code"),
            reply("device_status"),
            reply(dyn("DIGITAL_UNITS", common7(445, 78))),
        }),
        {kNoSpecificError, kInvalidSelection, kTooFewDataBytes, kDeviceSpecificError, kWriteProtected,
         kAccessRestricted}}},
      {"read_additional_transmitter_status",
       {48, kRead,
        single({
            reply("response_code"),
            reply("device_status"),
            reply("xmtr_specific_status_0"),
            reply("xmtr_specific_status_1"),
            reply("xmtr_specific_status_2"),
            reply("xmtr_specific_status_3"),
            reply("xmtr_specific_status_4"),
            reply("xmtr_specific_status_5"),
        }),
        {kNoSpecificError, kDeviceSpecificError, kUpdateInProgress, kAccessRestricted}}},
      {"write_number_of_response_preambles",
       {59, kWrite,
        single({
            request("response_preambles"),
            reply("response_code"),
            reply("device_status"),
            reply("response_preambles"),
        }),
        {kNoSpecificError, kValueTooHigh, kValueTooLow, kTooFewDataBytes, kDeviceSpecificError, kWriteProtected,
         kAccessRestricted}}},
      {"write_burst_command_number",
       {108, kWrite,
        single({
            request("burst_command_number"),
            reply("response_code"),
            reply("device_status"),
            reply("burst_command_number"),
        }),
        {kNoSpecificError, kInvalidSelection, kTooFewDataBytes, kDeviceSpecificError, kWriteProtected,
         kAccessRestricted}}},
      {"burst_mode_control",
       {109, kWrite,
        single({
            request("burst_mode_select"),
            reply("response_code"),
            reply("device_status"),
            reply("burst_mode_select"),
        }),
        {kNoSpecificError, kInvalidSelection, kTooFewDataBytes, kDeviceSpecificError, kWriteProtected,
         kAccessRestricted}}},
  };
  return entries;
}

}  // namespace ddc::commands
