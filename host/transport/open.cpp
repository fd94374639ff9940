/*
 * Turns a device text into a transport. Whatever follows '#' is split off first. "sim", with
 * optional NAME=VALUE settings, becomes an in-memory transport over the caller's device, and every
 * other link is matched by prefix against a table of openers for HART-IP and serial.
 */
#include "host/transport/open.h"

#include <stdexcept>
#include <string>

namespace ddc::transport {

namespace {

using Opener = std::unique_ptr<Transport> (*)(std::string_view rest, FrameHandler* simulated, const LinkOptions&);

// Each opener gets the text after its prefix; none of these uses the simulated device it is
// passed.
struct Scheme {
  std::string_view prefix;
  Opener open;
};

// Open takes the first matching prefix; no prefix here begins another, so the order does not
// decide which opener runs.
constexpr Scheme kSchemes[] = {
    {"hartip://",
     [](std::string_view rest, FrameHandler*, const LinkOptions& o) -> std::unique_ptr<Transport> {
       return std::make_unique<HartIpClient>(hartip::ParseEndpoint(rest), hartip::Protocol::kTcp, o.hartip);
     }},
    {"hartip+udp://",
     [](std::string_view rest, FrameHandler*, const LinkOptions& o) -> std::unique_ptr<Transport> {
       return std::make_unique<HartIpClient>(hartip::ParseEndpoint(rest), hartip::Protocol::kUdp, o.hartip);
     }},
    {"serial:",
     [](std::string_view rest, FrameHandler*, const LinkOptions& o) -> std::unique_ptr<Transport> {
       if (rest.empty()) throw std::invalid_argument("serial: needs the path of a port");
       return std::make_unique<SerialModem>(std::string(rest), o.serial);
     }},
};

constexpr char kSettingsStart = '?';
constexpr char kChoiceStart = '#';
constexpr char kSettingsBetween = '&';
constexpr char kSettingValue = '=';

void AddSetting(DeviceSettings& settings, std::string_view setting) {
  const auto is = setting.find(kSettingValue);
  // Example: "a=1" splits into "a" and "1"; "=1", "a" and "a=" are refused.
  if (is == 0 || is == std::string_view::npos || is + 1 == setting.size())
    throw std::invalid_argument("simulated device setting \"" + std::string(setting) + "\" is no NAME=VALUE");
  if (!settings.emplace(setting.substr(0, is), setting.substr(is + 1)).second)
    throw std::invalid_argument("simulated device setting " + std::string(setting.substr(0, is)) + " is given twice");
}

}  // namespace

DeviceUri ParseDeviceUri(std::string_view uri) {
  const auto start = uri.find(kChoiceStart);
  if (start == std::string_view::npos) return {uri, {}};
  return {uri.substr(0, start), refhost::ParseDeviceChoice(uri.substr(start + 1))};
}

std::optional<DeviceSettings> SimulatedDeviceSettings(std::string_view uri) {
  uri = ParseDeviceUri(uri).link;
  if (!uri.starts_with(kSimulatedDevice)) return std::nullopt;
  auto rest = uri.substr(kSimulatedDevice.size());
  if (rest.empty()) return DeviceSettings{};
  // A text such as "simulator" starts with "sim" yet is no simulated device; Open then tries the
  // schemes and refuses it.
  if (rest.front() != kSettingsStart) return std::nullopt;
  DeviceSettings settings;
  // Example: "sim?a=1&b=2" adds "a=1", skips the '&', then adds "b=2" once no '&' is left; an
  // empty part, as in "sim?" or "sim?a=1&", fails in AddSetting.
  for (rest.remove_prefix(1);;) {
    const auto end = rest.find(kSettingsBetween);
    AddSetting(settings, rest.substr(0, end));
    if (end == std::string_view::npos) return settings;
    rest.remove_prefix(end + 1);
  }
}

std::unique_ptr<Transport> Open(std::string_view uri, FrameHandler* simulated, const LinkOptions& options) {
  uri = ParseDeviceUri(uri).link;
  // The settings are parsed here only so that malformed ones are refused before a transport is
  // made.
  if (SimulatedDeviceSettings(uri)) {
    if (!simulated) throw std::invalid_argument("sim needs the simulated device");
    return std::make_unique<InMemoryTransport>(*simulated);
  }
  for (const auto& scheme : kSchemes)
    if (uri.starts_with(scheme.prefix)) return scheme.open(uri.substr(scheme.prefix.size()), simulated, options);
  throw std::invalid_argument("unknown device \"" + std::string(uri) +
                              "\": use sim[?NAME=VALUE&...], hartip://HOST[:PORT], hartip+udp://HOST[:PORT] or "
                              "serial:PATH, each with #poll=N, #tag=TAG or #id=HEX to choose a device behind it");
}

}  // namespace ddc::transport
