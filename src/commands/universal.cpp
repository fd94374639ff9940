/*
 * Builds the command table returned by UniversalCommands, in the same entry shape as the device's
 * own table. Two helpers keep it short: single wraps a line list as the one transaction numbered
 * 0, and with_identity_reply appends the shared identity reply to a request. Items are plain
 * variables, constants, masked variables or dyn references. The engine resolves each dyn reference
 * at build time to a member of element 1 of the dynamic variables array. Every write command
 * echoes the items it sends in its reply.
 */
#include "commands/commands.h"
#include "commands/response_codes.h"
#include "ddc/hart_codes.h"
#include "ddc/item_names.h"
#include "ddc/member_names.h"

namespace ddc::commands {

namespace {

// A command of one transaction, numbered 0.
std::vector<Transaction> single(std::vector<Line> lines) { return {{0, std::move(lines)}}; }

// The request of a lookup by tag, then the reply it shares with the plain identity read.
std::vector<Line> with_identity_reply(std::vector<Line> request_lines) {
  // Hardware revision and physical signalling code share one byte.
  static const std::vector<Line> identity = {
      reply(names::response_code),
      reply(names::device_status),
      reply(constant(254)),
      reply(names::manufacturer_id),
      reply(names::device_type),
      reply(names::request_preambles),
      reply(names::universal_revision),
      reply(names::transmitter_revision),
      reply(names::software_revision),
      reply(masked(names::hardware_revision, 0xF8)),
      reply(masked(names::physical_signaling_code, 0x07)),
      reply(names::device_flags),
      reply(names::device_id),
  };
  // The caller's lines come first, so a request precedes the reply lines, and the engine splits
  // them by direction anyway. The vector is taken by value and extended in place, so the shared
  // identity list never changes. Example: an empty request gives the 13 reply lines alone; a tag
  // request gives 14, with request(tag) first. The masks 0xF8 and 0x07 share no bit and together
  // make 0xFF, so the two fields fill their byte without overlap.
  request_lines.insert(request_lines.end(), identity.begin(), identity.end());
  // Returned by value, the vector moves to the caller, so each call yields its own list, which
  // single then moves into the transaction.
  return request_lines;
}

}  // namespace

// name, then number, operation, transactions (request and reply items in wire order) and
// response codes.
const std::vector<CommandEntry>& UniversalCommands() {
  // The table is built once, on the first call. Its initialiser calls with_identity_reply, whose
  // static identity list is set up during the first of those calls. Items that depend on the
  // primary variable use dyn, so one entry serves whatever the host's dynamic variables hold. If
  // element 1 is missing, each dyn item is reported twice at its own position. Every kWrite entry
  // lists kWriteProtected. Only the primary-variable read, the current-and-percent read and the
  // dynamic-variables read add kUpdateFail.
  static const std::vector<CommandEntry> entries = {
      {names::read_unique_identifier,
       {hart::kReadUniqueIdentifier, kRead, single(with_identity_reply({})),
        {kNoSpecificError, kDeviceSpecificError, kAccessRestricted}}},
      {names::read_pv,
       {hart::kReadPrimaryVariable, kRead,
        single({
            reply(names::response_code),
            reply(names::device_status),
            reply(dyn(members::DIGITAL_UNITS, univ5(668, 94))),
            reply(dyn(members::DIGITAL_VALUE, univ5(668, 132))),
        }),
        {kNoSpecificError, kDeviceSpecificError, kUpdateFail, kAccessRestricted}}},
      {names::read_pv_current_and_percent_range,
       {2, kRead,
        single({
            reply(names::response_code),
            reply(names::device_status),
            reply(dyn(members::ANALOG_VALUE, univ5(694, 94))),
            reply(dyn(members::PERCENT_RANGE, univ5(694, 131))),
        }),
        {kNoSpecificError, kDeviceSpecificError, kUpdateFail, kAccessRestricted}}},
      {names::read_dynamic_variables_and_pv_current,
       {3, kRead,
        single({
            reply(names::response_code),
            reply(names::device_status),
            reply(dyn(members::ANALOG_VALUE, device(489, 44))),
            reply(dyn(members::DIGITAL_UNITS, device(490, 44))),
            reply(dyn(members::DIGITAL_VALUE, device(491, 44))),
        }),
        {kNoSpecificError, kDeviceSpecificError, kUpdateFail, kAccessRestricted}}},
      {names::write_polling_address,
       {6, kWrite,
        single({
            request(names::polling_address),
            reply(names::response_code),
            reply(names::device_status),
            reply(names::polling_address),
        }),
        {kNoSpecificError, kInvalidSelection, kTooFewDataBytes, kDeviceSpecificError, kWriteProtected,
         kAccessRestricted}}},
      {names::read_unique_identifier_with_tag,
       {hart::kReadUniqueIdentifierWithTag, kCommand, single(with_identity_reply({request(names::tag)})),
        {kNoSpecificError, kTooFewDataBytes, kDeviceSpecificError, kAccessRestricted}}},
      {names::read_message,
       {12, kRead,
        single({
            reply(names::response_code),
            reply(names::device_status),
            reply(names::message),
        }),
        {kNoSpecificError, kDeviceSpecificError, kAccessRestricted}}},
      {names::read_tag_descriptor_date,
       {13, kRead,
        single({
            reply(names::response_code),
            reply(names::device_status),
            reply(names::tag),
            reply(names::descriptor),
            reply(names::date),
        }),
        {kNoSpecificError, kDeviceSpecificError, kAccessRestricted}}},
      {names::read_pv_sensor_info,
       {14, kRead,
        single({
            reply(names::response_code),
            reply(names::device_status),
            reply(dyn(members::SENSOR_SERIAL_NUMBER, univ5(928, 64))),
            reply(dyn(members::SENSOR_UNITS, univ5(928, 109))),
            reply(dyn(members::UPPER_SENSOR_LIMIT, univ5(929, 64))),
            reply(dyn(members::LOWER_SENSOR_LIMIT, univ5(929, 107))),
            reply(dyn(members::MINIMUM_SPAN, univ5(930, 64))),
        }),
        {kNoSpecificError, kDeviceSpecificError, kAccessRestricted}}},
      {names::read_pv_output_info,
       {15, kRead,
        single({
            reply(names::response_code),
            reply(names::device_status),
            reply(dyn(members::ALARM_CODE, univ5(997, 64))),
            reply(dyn(members::TRANSFER_FUNCTION, univ5(997, 99))),
            reply(dyn(members::RANGE_UNITS, univ5(998, 64))),
            reply(dyn(members::UPPER_RANGE_VALUE, univ5(998, 100))),
            reply(dyn(members::LOWER_RANGE_VALUE, univ5(998, 142))),
            reply(dyn(members::DAMPING_VALUE, univ5(999, 64))),
            reply(names::write_protect),
            reply(names::private_label_distributor),
        }),
        {kNoSpecificError, kDeviceSpecificError, kAccessRestricted}}},
      {names::read_final_assembly_number,
       {16, kRead,
        single({
            reply(names::response_code),
            reply(names::device_status),
            reply(names::final_assembly_number),
        }),
        {kNoSpecificError, kDeviceSpecificError, kAccessRestricted}}},
      {names::write_message,
       {17, kWrite,
        single({
            request(names::message),
            reply(names::response_code),
            reply(names::device_status),
            reply(names::message),
        }),
        {kNoSpecificError, kTooFewDataBytes, kDeviceSpecificError, kWriteProtected, kAccessRestricted}}},
      {names::write_tag_descriptor_date,
       {18, kWrite,
        single({
            request(names::tag),
            request(names::descriptor),
            request(names::date),
            reply(names::response_code),
            reply(names::device_status),
            reply(names::tag),
            reply(names::descriptor),
            reply(names::date),
        }),
        {kNoSpecificError, kTooFewDataBytes, kDeviceSpecificError, kWriteProtected, kAccessRestricted}}},
      {names::write_final_assembly_number,
       {19, kWrite,
        single({
            request(names::final_assembly_number),
            reply(names::response_code),
            reply(names::device_status),
            reply(names::final_assembly_number),
        }),
        {kNoSpecificError, kTooFewDataBytes, kDeviceSpecificError, kWriteProtected, kAccessRestricted}}},
      {names::write_pv_damping_value,
       {34, kWrite,
        single({
            request(dyn(members::DAMPING_VALUE, common7(130, 48))),
            reply(names::response_code),
            reply(names::device_status),
            reply(dyn(members::DAMPING_VALUE, common7(135, 78))),
        }),
        {kNoSpecificError, kValueTooHigh, kValueTooLow, kTooFewDataBytes, kDeviceSpecificError, kWriteProtected,
         kSetToNearestValue, kAccessRestricted}}},
      {names::reset_configuration_change_flag,
       {hart::kResetConfigurationChangeFlag, kCommand,
        single({
            reply(names::response_code),
            reply(names::device_status),
        }),
        {kNoSpecificError, kDeviceSpecificError, kWriteProtected, kAccessRestricted}}},
      {names::enter_exit_fixed_pv_current_mode,
       {hart::kEnterExitFixedCurrentMode, kCommand,
        single({
            request(dyn(members::ANALOG_VALUE, common7(331, 48))),
            reply(names::response_code),
            reply(names::device_status),
            reply(dyn(members::ANALOG_VALUE, common7(335, 78))),
        }),
        {kNoSpecificError, kValueTooHigh, kValueTooLow, kTooFewDataBytes, kDeviceSpecificError, kWriteProtected,
         kInMultidropMode, kAccessRestricted}}},
      {names::perform_master_reset,
       {hart::kPerformMasterReset, kCommand,
        single({
            reply(names::response_code),
            reply(names::device_status),
        }),
        {kNoSpecificError, kDeviceSpecificError, kAccessRestricted}}},
      {names::write_pv_units,
       {44, kWrite,
        single({
            request(dyn(members::DIGITAL_UNITS, common7(440, 48))),
            reply(names::response_code),
            reply(names::device_status),
            reply(dyn(members::DIGITAL_UNITS, common7(445, 78))),
        }),
        {kNoSpecificError, kInvalidSelection, kTooFewDataBytes, kDeviceSpecificError, kWriteProtected,
         kAccessRestricted}}},
      {names::read_additional_transmitter_status,
       {hart::kReadAdditionalStatus, kRead,
        single({
            reply(names::response_code),
            reply(names::device_status),
            reply(names::xmtr_specific_status_0),
            reply(names::xmtr_specific_status_1),
            reply(names::xmtr_specific_status_2),
            reply(names::xmtr_specific_status_3),
            reply(names::xmtr_specific_status_4),
            reply(names::xmtr_specific_status_5),
        }),
        {kNoSpecificError, kDeviceSpecificError, kUpdateInProgress, kAccessRestricted}}},
      {names::write_number_of_response_preambles,
       {59, kWrite,
        single({
            request(names::response_preambles),
            reply(names::response_code),
            reply(names::device_status),
            reply(names::response_preambles),
        }),
        {kNoSpecificError, kValueTooHigh, kValueTooLow, kTooFewDataBytes, kDeviceSpecificError, kWriteProtected,
         kAccessRestricted}}},
      {names::write_burst_command_number,
       {108, kWrite,
        single({
            request(names::burst_command_number),
            reply(names::response_code),
            reply(names::device_status),
            reply(names::burst_command_number),
        }),
        {kNoSpecificError, kInvalidSelection, kTooFewDataBytes, kDeviceSpecificError, kWriteProtected,
         kAccessRestricted}}},
      {names::burst_mode_control,
       {109, kWrite,
        single({
            request(names::burst_mode_select),
            reply(names::response_code),
            reply(names::device_status),
            reply(names::burst_mode_select),
        }),
        {kNoSpecificError, kInvalidSelection, kTooFewDataBytes, kDeviceSpecificError, kWriteProtected,
         kAccessRestricted}}},
  };
  // Every call returns the same const table. Its entries hold their own copies of the constexpr
  // response codes. A command number given as a hart:: constant and one given as a literal end up
  // the same way: each is the number Build sets on the host object.
  // reset_configuration_change_flag and perform_master_reset have no request lines, and their
  // replies carry only the response code and device status.
  return entries;
}

}  // namespace ddc::commands
