/*
 * Declares the device's own commands as a static table: each entry is a name, then the command
 * number, the operation, numbered transactions and the response codes the command may return. Each
 * transaction is a list of request and reply lines. The engine later splits these lines by
 * direction and keeps their order on the wire. Array items name the index variable that selects
 * the element and carry the position reported when that element cannot be resolved. Transactions 3
 * to 5 of the read-by-index command differ only in their constant index and their diagnostic
 * target.
 */
#include "commands/commands.h"
#include "commands/response_codes.h"
#include "ddc/device_layout.h"
#include "ddc/item_names.h"

namespace ddc::commands {

// The device's own commands: any indexed parameter is read and written through its index in
// `variable_array_val`, a linearisation point through its table position `Lin2index`.
const std::vector<CommandEntry>& DeviceCommands() {
  // The table is built once, on the first call, and every later call shares it; C++ makes the
  // initialisation of a function-local static thread-safe. The two index commands differ in their
  // code lists: the write command adds range, protection, rounding, value-selection and access
  // codes. Its request and reply items carry separate positions, so a failed resolution is
  // reported at the item that failed.
  static const std::vector<CommandEntry> entries = {
      {names::read_display_format,
       {142, kRead,
        {{0,
          {
              request(index(names::format_table_index)),
              reply(names::response_code),
              reply(names::device_status),
              reply(names::format_table_index),
              reply(indexed(names::format_table, names::format_table_index, device(8110, 39))),
          }}},
        {kNoSpecificError, kInvalidSelection, kTooFewDataBytes}}},
      {names::read_index_parameter,
       {device::kReadIndexParameter, kRead,
        {
            {1,
             {
                 request(index(names::variable_array_index)),
                 reply(names::response_code),
                 reply(names::device_status),
                 reply(indexed(names::variable_array_val, names::variable_array_index, device(8141, 61))),
             }},
            {2,
             {
                 request(index(names::Lin2index)),
                 reply(names::response_code),
                 reply(names::device_status),
                 reply(indexed(names::XValue_00_00_com, names::Lin2index, device(8156, 27))),
                 reply(indexed(names::YValue_00_00_com, names::Lin2index, device(8156, 56))),
             }},
            // Three parameters by constant index (two bytes, most significant first) into
            // diagnostic copies, leaving the parameters themselves untouched.
            {3,
             {
                 request(constant(0)),
                 request(constant(device::kOperationCodeIndex)),
                 reply(names::response_code),
                 reply(names::device_status),
                 reply(names::parOperationCode_DIAGNOSTIC),
             }},
            {4,
             {
                 request(constant(0)),
                 request(constant(device::kDistanceUnitIndex)),
                 reply(names::response_code),
                 reply(names::device_status),
                 reply(names::parDistanceUnit_DIAGNOSTIC),
             }},
            {5,
             {
                 request(constant(0)),
                 request(constant(device::kActualErrorIndex)),
                 reply(names::response_code),
                 reply(names::device_status),
                 reply(names::parActualError_DIAGNOSTIC),
             }},
        },
        {kNoSpecificError, kInvalidSelection, kTooFewDataBytes}}},
      {names::write_index_parameter,
       {device::kWriteIndexParameter, kWrite,
        {
            {1,
             {
                 request(index(names::variable_array_index)),
                 request(indexed(names::variable_array_val, names::variable_array_index, device(8226, 69))),
                 reply(names::response_code),
                 reply(names::device_status),
                 reply(indexed(names::variable_array_val, names::variable_array_index, device(8234, 69))),
             }},
            {2,
             {
                 request(index(names::Lin2index)),
                 request(indexed(names::XValue_00_00_com, names::Lin2index, device(8244, 42))),
                 request(indexed(names::YValue_00_00_com, names::Lin2index, device(8244, 71))),
                 reply(names::response_code),
                 reply(names::device_status),
                 reply(indexed(names::XValue_00_00_com, names::Lin2index, device(8250, 42))),
                 reply(indexed(names::YValue_00_00_com, names::Lin2index, device(8250, 71))),
             }},
        },
        {kNoSpecificError, kInvalidSelection, kValueTooHigh, kValueTooLow, kTooFewDataBytes, kWriteProtected,
         kSetToNearestValueEnglish, kInvalidValueSelection, kAccessRestricted}}},
  };
  // Returns a reference, not a copy. Every caller sees the same const table, so changing a command
  // means editing the initialiser above.
  return entries;
}

}  // namespace ddc::commands
