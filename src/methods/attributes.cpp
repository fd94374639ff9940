/*
 * Applies a method entry's attributes to the host's method object: the label through LabelSetter,
 * where an empty label leaves the host's own, then the help when present, then the class flags.
 */
#include <string>

#include "frame/host_answer.h"
#include "methods/methods.h"

namespace ddc::methods {

namespace {

// The host's method class set as the description knows it: flags 0 to 10.
constexpr std::int32_t kMethodClassFlags = 11;

struct LabelSetter {
  const MethodEntry& entry;
  host::DDMethod& obj;

  void operator()(std::monostate) const {}
  void operator()(OwnName) const { obj.Label(std::string(entry.name)); }
  void operator()(std::string_view text) const { obj.Label(std::string(text)); }
};

}  // namespace

void BuildAttributes(const MethodEntry& entry, host::DDMethod& obj) {
  const auto& attributes = entry.attributes;
  std::visit(LabelSetter{entry, obj}, attributes.label);
  if (attributes.help) obj.Help(std::string(*attributes.help));
  // Without class flags the class set stays as the host holds it; label and help are already set
  // by then.
  if (attributes.class_flags.empty()) return;
  const auto set = Required(obj.ClassSet(), "the class set of ", entry.name);
  // Flags 0 to 10 are all cleared first, so the set ends holding just the listed ones.
  for (std::int32_t flag = 0; flag < kMethodClassFlags; ++flag) set->Item(flag, false);
  for (auto flag : attributes.class_flags) set->Item(flag, true);
}

}  // namespace ddc::methods
