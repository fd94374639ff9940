#pragma once
// The browser configurator's page: the files of web/, embedded into the tool when it is built.

#include <span>
#include <string_view>

namespace ddc::tool {

struct WebFile {
  std::string_view name;  // its name in web/
  std::string_view content;
};

std::span<const WebFile> WebFiles();

}  // namespace ddc::tool
