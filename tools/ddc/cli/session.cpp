#include "session.h"

#include "ddc/component.h"
#include "tools/ddc/view/device_view.h"
#include "tools/ddc/view/set_values.h"

namespace ddc::tool {

Session::Session(const std::vector<std::string>& settings, const std::optional<DeviceOptions>& device) {
  std::vector<Setting> parsed;
  for (const auto& argument : settings) parsed.push_back(ParseSetting(argument));
  if (device) {
    connection_ = std::make_unique<Connection>(CreateDataModel(), *device);
    connection_->Run([&] { connection_->ReadDataSet(names::root_menu); });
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
