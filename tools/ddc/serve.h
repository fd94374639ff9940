#pragma once
// ddc serve: the browser configurator, a web page and the JSON API it uses, served over HTTP.

#include <ostream>
#include <string>

#include "connection.h"

namespace ddc::tool {

inline constexpr const char* kDefaultServeListen = "127.0.0.1:8080";

// Serves the device's configurator at listen (HOST:PORT; port 0: any free one) until SIGINT or
// SIGTERM. Says where it serves on out first. Refusal for an address it cannot listen on;
// the device is opened and its data set read before it listens.
void RunServe(const std::string& listen, const DeviceOptions& device, std::ostream& out);

}  // namespace ddc::tool
