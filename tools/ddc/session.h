#pragma once
// The component's data model with a reference host around it, holding the values given with
// --set.

#include <memory>
#include <string>
#include <vector>

#include "ddc/IDDDataModel.h"
#include "host/reference_host.h"
#include "json_export.h"

namespace ddc::tool {

class Session {
 public:
  // Throws when a setting is malformed or names no variable.
  explicit Session(const std::vector<std::string>& settings);

  refhost::ReferenceHost& Host() { return host_; }
  // The values given, by variable name, in the order first given.
  const Json& State() const { return state_; }

 private:
  std::unique_ptr<IDDDataModel> model_;
  refhost::ReferenceHost host_;
  Json state_ = Json::object();
};

}  // namespace ddc::tool
