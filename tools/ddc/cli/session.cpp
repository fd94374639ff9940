#include "session.h"

#include "ddc/component.h"
#include "tools/ddc/view/device_view.h"
#include "tools/ddc/view/set_values.h"

namespace ddc::tool {

Session::Session(const std::vector<std::string>& settings, const std::optional<DeviceOptions>& device,
                 const Shown& shown) {
  std::vector<Setting> parsed;
  for (const auto& argument : settings) parsed.push_back(ParseSetting(argument));
  if (device) {
    connection_ = std::make_unique<Connection>(CreateDataModel(), *device);
  } else {
    model_ = CreateDataModel();
    host_ = std::make_unique<refhost::ReferenceHost>(*model_);
  }
  // The data set is read over whatever the host holds, so the values given come after it; what
  // is shown is read around the values given, which the host holds then.
  if (connection_ && !shown) connection_->Run([&] { connection_->ReadDataSet(names::root_menu); });
  for (auto& setting : parsed) {
    if (!Host().Find(setting.name, host::kVariableKind)) throw Refusal("--set: no variable " + setting.name);
    Host().SetValue(setting.name, setting.value);
    state_[setting.name] = ToJson(setting.value);
  }
  if (!connection_ || !shown) return;
  shown(Host());  // refuses an unknown name before anything is sent
  connection_->Run([&] { connection_->ReadFor([&] { shown(Host()); }); });
}

}  // namespace ddc::tool
