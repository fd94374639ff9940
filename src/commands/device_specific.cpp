#include "commands/commands.h"
#include "commands/response_codes.h"

namespace ddc::commands {

// The device's own commands: any indexed parameter is read and written through its index in
// `variable_array_val`, a linearisation point through its table position `Lin2index`.
const std::vector<CommandEntry>& DeviceCommands() {
  static const std::vector<CommandEntry> entries = {
      {"read_display_format",
       {142, kRead,
        {{0,
          {
              request(index("format_table_index")),
              reply("response_code"),
              reply("device_status"),
              reply("format_table_index"),
              reply(indexed("format_table", "format_table_index", device(8110, 39))),
          }}},
        {kNoSpecificError, kInvalidSelection, kTooFewDataBytes}}},
      {"read_index_parameter",
       {174, kRead,
        {
            {1,
             {
                 request(index("variable_array_index")),
                 reply("response_code"),
                 reply("device_status"),
                 reply(indexed("variable_array_val", "variable_array_index", device(8141, 61))),
             }},
            {2,
             {
                 request(index("Lin2index")),
                 reply("response_code"),
                 reply("device_status"),
                 reply(indexed("XValue_00_00_com", "Lin2index", device(8156, 27))),
                 reply(indexed("YValue_00_00_com", "Lin2index", device(8156, 56))),
             }},
            // Three parameters by constant index (two bytes, most significant first) into
            // diagnostic copies, leaving the parameters themselves untouched.
            {3,
             {
                 request(constant(0)),
                 request(constant(0)),
                 reply("response_code"),
                 reply("device_status"),
                 reply("parOperationCode_DIAGNOSTIC"),
             }},
            {4,
             {
                 request(constant(0)),
                 request(constant(25)),
                 reply("response_code"),
                 reply("device_status"),
                 reply("parDistanceUnit_DIAGNOSTIC"),
             }},
            {5,
             {
                 request(constant(0)),
                 request(constant(2)),
                 reply("response_code"),
                 reply("device_status"),
                 reply("parActualError_DIAGNOSTIC"),
             }},
        },
        {kNoSpecificError, kInvalidSelection, kTooFewDataBytes}}},
      {"write_index_parameter",
       {175, kWrite,
        {
            {1,
             {
                 request(index("variable_array_index")),
                 request(indexed("variable_array_val", "variable_array_index", device(8226, 69))),
                 reply("response_code"),
                 reply("device_status"),
                 reply(indexed("variable_array_val", "variable_array_index", device(8234, 69))),
             }},
            {2,
             {
                 request(index("Lin2index")),
                 request(indexed("XValue_00_00_com", "Lin2index", device(8244, 42))),
                 request(indexed("YValue_00_00_com", "Lin2index", device(8244, 71))),
                 reply("response_code"),
                 reply("device_status"),
                 reply(indexed("XValue_00_00_com", "Lin2index", device(8250, 42))),
                 reply(indexed("YValue_00_00_com", "Lin2index", device(8250, 71))),
             }},
        },
        {kNoSpecificError, kInvalidSelection, kValueTooHigh, kValueTooLow, kTooFewDataBytes, kWriteProtected,
         kSetToNearestValueEnglish, kInvalidValueSelection, kAccessRestricted}}},
  };
  return entries;
}

}  // namespace ddc::commands
