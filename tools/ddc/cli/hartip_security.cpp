/*
 * Turns ddc simulate's security options into the policy its HART-IP server applies.
 * WritingCommands builds a reference host over the description and collects the numbers of its
 * read commands. It returns a predicate that marks every other number as writing. SecurityPolicyOf
 * puts that predicate beside the key slots loaded from the key file and the chosen mode.
 * CheckExposure is a separate check that a server without keys listens only on loopback unless
 * told --insecure.
 */
#include "hartip_security.h"

#include <memory>
#include <set>

#include "ddc/hart_codes.h"
#include "host/reference_host.h"
#include "tools/ddc/view/refusal.h"

namespace ddc::tool {

namespace {

// The operations of a command definition.
constexpr std::int32_t kReadOperation = 0;

}  // namespace

std::function<bool(std::uint16_t)> WritingCommands(IDDDataModel& description) {
  refhost::ReferenceHost host(description);
  // Held through a shared pointer, so the returned predicate owns the set after host is gone, and
  // every copy of it shares one set.
  auto reads = std::make_shared<std::set<std::uint16_t>>();
  for (const auto& item : *host.Items()) {
    if (item->Id()->Kind() != host::kCommandKind) continue;
    const auto command = host.BuildCommand(item->Id()->Name());
    // Commands without a number are skipped; operation 0 marks a read.
    if (command->Number() && command->Operation() == kReadOperation)
      reads->insert(static_cast<std::uint16_t>(*command->Number()));
  }
  // It only compares the tag it is given with the device's.
  reads->insert(hart::kReadUniqueIdentifierWithTag);
  // Returns true for every number not collected, including numbers for which the description
  // defines no command.
  return [reads](std::uint16_t command) { return !reads->contains(command); };
}

transport::hartip::SecurityPolicy SecurityPolicyOf(const HartIpSecurity& security, IDDDataModel& description) {
  transport::hartip::SecurityPolicy policy;
  policy.is_write = WritingCommands(description);
  // Without a key file the policy carries only the predicate, and a mode given alone is refused.
  if (!security.psk_file) {
    if (security.mode) throw Refusal("--security needs the clients' keys: --psk-file FILE");
    return policy;
  }
  try {
    policy.slots = std::make_shared<const transport::PskSlots>(transport::PskSlots::Load(*security.psk_file));
  } catch (const transport::KeyError& error) {
    throw Refusal(error.what());
  }
  // The mode defaults to required when a key file is given without --security.
  policy.mode = security.mode.value_or(transport::hartip::SecurityMode::kRequired);
  return policy;
}

void CheckExposure(const HartIpSecurity& security, bool on_loopback, std::ostream& warnings) {
  if (security.psk_file || on_loopback) return;
  if (!security.insecure)
    throw Refusal(
        "HART-IP without keys lets every host that reaches this address write the device: give "
        "--psk-file FILE, listen on a loopback address, or serve it anyway with --insecure");
  warnings << "ddc: warning: serving HART-IP without keys: every host that reaches this address can write the "
              "device\n";
}

}  // namespace ddc::tool
