#include "commands/commands.h"

namespace ddc::commands {

const std::vector<CommandEntry>& CommandCatalogue() {
  static const std::vector<CommandEntry> entries = {
      {"read_unique_identifier"},
      {"read_pv"},
      {"read_pv_current_and_percent_range"},
      {"read_dynamic_variables_and_pv_current"},
      {"write_polling_address"},
      {"read_unique_identifier_with_tag"},
      {"read_message"},
      {"read_tag_descriptor_date"},
      {"read_pv_sensor_info"},
      {"read_pv_output_info"},
      {"read_final_assembly_number"},
      {"write_message"},
      {"write_tag_descriptor_date"},
      {"write_final_assembly_number"},
      {"write_pv_damping_value"},
      {"reset_configuration_change_flag"},
      {"enter_exit_fixed_pv_current_mode"},
      {"perform_master_reset"},
      {"write_pv_units"},
      {"read_additional_transmitter_status"},
      {"write_number_of_response_preambles"},
      {"write_burst_command_number"},
      {"burst_mode_control"},
      {"read_display_format"},
      {"read_index_parameter"},
      {"write_index_parameter"},
  };
  return entries;
}

}  // namespace ddc::commands
