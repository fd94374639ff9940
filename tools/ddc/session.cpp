#include "session.h"

#include "ddc/component.h"
#include "set_values.h"

namespace ddc::tool {

Session::Session(const std::vector<std::string>& settings) : model_(CreateDataModel()), host_(*model_) {
  for (const auto& argument : settings) {
    auto setting = ParseSetting(argument);
    host_.SetValue(setting.name, setting.value);
    state_[setting.name] = ToJson(setting.value);
  }
}

}  // namespace ddc::tool
