#pragma once
// The security of ddc simulate's HART-IP server: the client slots of a key file, whether version 1
// clients are let in beside secured ones, and the commands a read-only client may not send, taken
// from the description's command definitions.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>

#include "ddc/IDDDataModel.h"
#include "host/transport/hartip_session.h"

namespace ddc::tool {

struct HartIpSecurity {
  std::optional<std::filesystem::path> psk_file;
  // Required unless told; only with a key file.
  std::optional<transport::hartip::SecurityMode> mode;
  // Serve without keys on an address other hosts reach.
  bool insecure = false;
};

// The commands that act on the device: every one whose operation is not read, except the
// identity lookup by tag (command 11), and every number the description does not define.
std::function<bool(std::uint16_t command)> WritingCommands(IDDDataModel& description);

// Refusal for a key file that is refused, or a mode without a key file.
transport::hartip::SecurityPolicy SecurityPolicyOf(const HartIpSecurity& security, IDDDataModel& description);

// Refusal for a server without keys listening where other hosts reach it, unless told `insecure`;
// then a warning on `warnings`.
void CheckExposure(const HartIpSecurity& security, bool on_loopback, std::ostream& warnings);

}  // namespace ddc::tool
