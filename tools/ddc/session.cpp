/*
 * Parses every --set argument first, so a malformed one is refused before any device is opened.
 * Then either opens the device and reads the root menu's data set inside its connection's Run, or
 * makes a data model with a reference host; each setting must name a variable, is set, and is
 * recorded as JSON in state_.
 */
#include "session.h"

#include "ddc/component.h"
#include "set_values.h"

namespace ddc::tool {

Session::Session(const std::vector<std::string>& settings, const std::optional<DeviceOptions>& device) {
  std::vector<Setting> parsed;
  for (const auto& argument : settings) parsed.push_back(ParseSetting(argument));
  if (device) {
    opened_ = std::make_unique<Opened>(*device);
    opened_->connection.Run([&] { opened_->connection.ReadDataSet(kRootMenu); });
  } else {
    model_ = CreateDataModel();
    host_ = std::make_unique<refhost::ReferenceHost>(*model_);
  }
  for (auto& setting : parsed) {
    if (!Host().Find(setting.name, host::kVariableKind)) throw Refusal("--set: no variable " + setting.name);
    Host().SetValue(setting.name, setting.value);
    state_[setting.name] = ToJson(setting.value);
  }
}

}  // namespace ddc::tool
