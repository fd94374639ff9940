#pragma once
// The component's data model with a reference host around it, holding the values given with
// --set; with a device named, over the device's values of what is shown (its data set unless told).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ddc/IDDDataModel.h"
#include "host/reference_host.h"
#include "tools/ddc/view/connection.h"
#include "tools/ddc/view/json_export.h"

namespace ddc::tool {

class Session {
 public:
  // What the session will show, built on its host: the device is read for what that looks up.
  using Shown = std::function<void(refhost::ReferenceHost&)>;
  // Throws when a setting is malformed or names no variable, or the device cannot be read.
  Session(const std::vector<std::string>& settings, const std::optional<DeviceOptions>& device,
          const Shown& shown = {});

  refhost::ReferenceHost& Host() { return connection_ ? connection_->Host() : *host_; }
  // The values given, by variable name, in the order first given.
  const Json& State() const { return state_; }

 private:
  std::unique_ptr<IDDDataModel> model_;
  std::unique_ptr<refhost::ReferenceHost> host_;
  std::unique_ptr<Connection> connection_;
  Json state_ = Json::object();
};

}  // namespace ddc::tool
