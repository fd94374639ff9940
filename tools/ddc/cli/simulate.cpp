/*
 * Implements ddc simulate. It builds one or more simulated transmitters from a count or a JSON
 * devices file, applies each member's tag, polling address and state file, joins them on a
 * simulated loop, and serves the loop over a serial line or HART-IP until a stop signal. Frames go
 * from the server through an optional meter and an optional FSK line to the loop. On a normal
 * stop, or an exception from the server, every device with a file is saved and the meter's stats
 * are copied to the caller.
 */
#include "simulate.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "ddc/component.h"
#include "ddc/item_names.h"
#include "host/device/addressing.h"
#include "host/files/bounded_file.h"
#include "host/sim/loop.h"
#include "host/transport/serial.h"
#include "tools/ddc/view/connection.h"
#include "tools/ddc/view/stop_signals.h"

namespace ddc::tool {

namespace {

using nlohmann::json;

// 64 shifted left by 10 is 65536 bytes, the 64 KiB named in ReadLoopText's refusal.
constexpr std::size_t kMaxLoopFileBytes = std::size_t{64} << 10;
constexpr const char* kDevicesKey = "devices";
constexpr const char* kTagKey = "tag";
constexpr const char* kPollingAddressKey = "polling_address";
constexpr const char* kStateKey = "state";

using ChangeCounter = std::function<std::uint16_t()>;

// The configuration change counter the audit log keeps of the loop: the changes of every device
// behind it, modulo 2^16, since a session may reach each of them.
ChangeCounter ChangesOf(const std::vector<sim::SimulatedTransmitter*>& transmitters) {
  // The vector of pointers is captured by copy, so the counter outlives ChangesOf's argument. The
  // sum wraps like a 16-bit counter: 65535 + 2 gives 1.
  return [transmitters] {
    std::uint16_t changes = 0;
    for (const auto* transmitter : transmitters) changes = static_cast<std::uint16_t>(changes + transmitter->ConfigurationChanges());
    return changes;
  };
}

// A server listening, and where.
struct Served {
  std::unique_ptr<transport::Server> server;
  std::string where;
};

Served Serve(transport::FrameHandler& device, const SimulateOptions& options, const ChangeCounter& changes,
             IDDDataModel& description) {
  if (options.serial)
    return {std::make_unique<transport::SerialServer>(device, *options.serial),
            "on the serial line " + *options.serial};
  transport::HartIpServerOptions served;
  served.listen = transport::hartip::ParseEndpoint(options.listen);
  served.protocol = options.udp ? transport::hartip::Protocol::kUdp : transport::hartip::Protocol::kTcp;
  served.max_sessions = options.max_sessions;
  served.max_uninitiated = options.max_uninitiated;
  served.max_per_address = options.max_per_address;
  served.security = SecurityPolicyOf(options.security, description);
  served.change_counter = changes;
  // The exposure check runs before the server is created, with the security option and whether the
  // endpoint listens only on loopback.
  CheckExposure(options.security, transport::ListensOnLoopback(served.listen, served.protocol), std::cerr);
  auto server = std::make_unique<transport::HartIpServer>(device, served);
  // The address is rebuilt with the port the server reports, which is not necessarily the one
  // parsed from --listen.
  const auto at = transport::hartip::Endpoint{served.listen.host, server->Port()}.ToString();
  return {std::move(server), std::string("over HART-IP ") + (options.udp ? "UDP" : "TCP") + " on " + at};
}

// A server that cannot listen is a failure of this system, not of a device's link.
Served Listening(transport::FrameHandler& device, const SimulateOptions& options, const ChangeCounter& changes,
                 IDDDataModel& description) {
  try {
    return Opening([&] { return Serve(device, options, changes, description); });
  } catch (const transport::TransportError& error) {
    throw std::runtime_error(error.what());
  }
}

std::string ReadLoopText(const std::filesystem::path& file) {
  try {
    return files::ReadBoundedFile(file, kMaxLoopFileBytes);
  } catch (const files::FileTooLarge&) {
    throw Refusal("devices file " + file.string() + " is larger than 64 KiB");
  } catch (const files::FileError&) {
    throw Refusal("cannot read devices file " + file.string());
  }
}

LoopMember MemberOf(const json& entry, const std::filesystem::path& folder, const std::string& which) {
  if (!entry.is_object()) throw Refusal(which + " is no object");
  LoopMember member;
  // Each key is handled in turn. A known key of the right type is taken, while a known key of the
  // wrong type or any other key is refused, e.g. {"tag": 5} gives "tag is no text".
  for (const auto& [key, value] : entry.items()) {
    if (key == kTagKey && value.is_string()) member.tag = value.get<std::string>();
    else if (key == kPollingAddressKey && value.is_number_integer()) member.polling_address = value.get<std::int64_t>();
    else if (key == kStateKey && value.is_string()) member.state = folder / value.get<std::string>();
    else if (key == kTagKey || key == kStateKey) throw Refusal(which + ": " + key + " is no text");
    else if (key == kPollingAddressKey) throw Refusal(which + ": " + key + " is no whole number");
    else
      throw Refusal(which + " has no member " + key + ": use " + kTagKey + ", " + kPollingAddressKey + " or " +
                    kStateKey);
  }
  return member;
}

// The devices the option names: a count, or a file.
std::vector<LoopMember> LoopOf(const std::optional<std::string>& devices) {
  // Without --devices the loop has a single member that sets nothing, so its identity is the
  // loop's and its file comes only from --state.
  if (!devices) return {LoopMember{}};
  // Only a non-empty string of digits is a count: "4" is a count, "4.json" a file.
  const bool count = !devices->empty() && std::all_of(devices->begin(), devices->end(),
                                                       [](unsigned char c) { return std::isdigit(c) != 0; });
  if (!count) return ReadLoopFile(*devices);
  // Three or more digits become 0 and are refused, which keeps stoul from overflowing. So "016" is
  // refused even though it reads as 16.
  const auto n = devices->size() > 2 ? 0 : std::stoul(*devices);
  if (n < 1 || n > sim::kMostLoopDevices)
    throw Refusal("--devices: " + *devices + " is not 1 to " + std::to_string(sim::kMostLoopDevices) + " devices");
  return std::vector<LoopMember>(n);
}

// One served device: the transmitter and the file that keeps it, held until the server stops, so
// no other process changes it meanwhile.
struct LoopDevice {
  std::unique_ptr<sim::SimulatedTransmitter> transmitter;
  std::optional<std::filesystem::path> path;
  std::unique_ptr<StateFile> file;
};

// The member's identity, then its state over it: a device keeps what it was given since.
void Prepare(LoopDevice& device, const LoopMember& member) {
  try {
    if (member.tag) device.transmitter->Hold(names::tag, *member.tag);
    if (member.polling_address) device.transmitter->Hold(names::polling_address, *member.polling_address);
  } catch (const sim::StateError& error) {
    throw Refusal("devices file: " + std::string(error.what()));
  }
  if (!device.path) return;
  device.file = std::make_unique<StateFile>(*device.path, StateHolder::kServer);
  device.file->LoadInto(*device.transmitter);
}

std::vector<LoopDevice> Prepared(IDDDataModel& description, const std::vector<LoopMember>& members,
                                 const std::optional<std::filesystem::path>& state, const SimulatedRun& run) {
  auto transmitters = sim::LoopOfTransmitters(description, members.size());
  std::vector<LoopDevice> devices;
  for (std::size_t k = 0; k < members.size(); ++k) {
    devices.push_back({std::move(transmitters[k]), members[k].state, nullptr});
    // A member's own state path wins. Otherwise --state derives one per index, e.g. plant.json for
    // device 0 and plant-2.json for device 2. With neither, the device has no file and is never
    // saved.
    if (!devices.back().path && state) devices.back().path = LoopStateFile(*state, k);
    Prepare(devices.back(), members[k]);
    SetTank(*devices.back().transmitter, run);
  }
  return devices;
}

void SaveAll(std::vector<LoopDevice>& devices) {
  for (auto& device : devices)
    if (device.file) device.file->Save(*device.transmitter);
}

// Each device by the choices that reach it, as --device takes them.
void SayWhoIsServed(const std::vector<LoopDevice>& devices, std::ostream& out) {
  for (std::size_t k = 0; k < devices.size(); ++k) {
    const auto& transmitter = *devices[k].transmitter;
    const auto& tag = transmitter.Value(names::tag);
    // Each choice is printed as a fragment --device accepts. A tag that is not text prints as an
    // empty tag.
    const refhost::DeviceChoice choices[] = {
        refhost::AtPollingAddress{transmitter.PollingAddress().polling_address},
        refhost::WithTag{tag.IsText() ? std::get<std::string>(tag.Get()) : std::string()},
        refhost::WithDeviceId{transmitter.LongAddress().device_id}};
    out << "  device " << k << ":";
    for (const auto& choice : choices) out << " #" << refhost::FragmentOf(choice);
    out << (devices[k].path ? ", state " + devices[k].path->string() : "") << '\n';
  }
  out << std::flush;
}

// "; the state is in FILE", "; the states are in FILE, FILE-1.EXT, ...", or nothing.
std::string KeptIn(const std::vector<LoopDevice>& devices) {
  std::string files;
  std::size_t count = 0;
  for (const auto& device : devices)
    if (device.path) files += (count++ ? ", " : "") + device.path->string();
  if (count == 0) return {};
  return (count == 1 ? "; the state is in " : "; the states are in ") + files;
}

}  // namespace

std::vector<LoopMember> ReadLoopFile(const std::filesystem::path& file) {
  const auto parsed = json::parse(ReadLoopText(file), nullptr, false);
  const auto about = "devices file " + file.string();
  // With exceptions off, parse returns a discarded value on malformed text, and that value is
  // checked here.
  if (parsed.is_discarded()) throw Refusal(about + " is not JSON");
  if (!parsed.is_object() || !parsed.contains(kDevicesKey) || !parsed[kDevicesKey].is_array())
    throw Refusal(about + " has no \"devices\" list");
  const auto& list = parsed[kDevicesKey];
  if (list.empty() || list.size() > sim::kMostLoopDevices)
    throw Refusal(about + " lists " + std::to_string(list.size()) + " devices, not 1 to " +
                  std::to_string(sim::kMostLoopDevices));
  std::vector<LoopMember> members;
  for (const auto& entry : list)
    members.push_back(MemberOf(entry, file.parent_path(), about + ", device " + std::to_string(members.size())));
  return members;
}

std::filesystem::path LoopStateFile(const std::filesystem::path& state, std::size_t index) {
  // Index 0 keeps the given file, so a single device and the first device of a loop share it.
  // plant.json at index 3 gives plant-3.json in the same folder, and a name without an extension
  // gives plant-3.
  if (index == 0) return state;
  auto derived = state;
  return derived.replace_filename(state.stem().string() + "-" + std::to_string(index) + state.extension().string());
}

void RunSimulate(const SimulateOptions& options, const std::optional<std::filesystem::path>& state,
                 transport::LineStats* stats, std::ostream& out) {
  const auto description = CreateDataModel();
  auto devices = Prepared(*description, LoopOf(options.devices), state, options.run);
  std::vector<sim::SimulatedTransmitter*> transmitters;
  for (const auto& device : devices) transmitters.push_back(device.transmitter.get());
  // The loop is built in a lambda so that a StateError from its construction becomes a Refusal,
  // while loop is still initialised in one statement.
  auto loop = [&] {
    try {
      return sim::SimulatedLoop(transmitters);
    } catch (const sim::StateError& error) {
      throw Refusal(error.what());
    }
  }();
  auto& first = *transmitters.front();
  // Preamble counts come from the first transmitter and feed both the FSK line and the meter.
  const auto preambles = [&] { return first.RequestPreambles(); };
  std::optional<transport::FskLine> line;
  if (options.run.baud) line.emplace(loop, *options.run.baud, preambles);
  transport::FrameHandler& answering = line ? static_cast<transport::FrameHandler&>(*line) : loop;
  std::optional<transport::MeteredDevice> metered;
  if (stats) metered.emplace(answering, options.run.baud.value_or(hart::kFskBaud), preambles);
  // kept runs on both exits, so a server error still leaves the states saved and the stats filled
  // in.
  const auto kept = [&] {
    SaveAll(devices);
    if (metered) *stats = metered->Stats();
  };
  const StopSignals signals;  // before any thread starts
  const auto served = Listening(metered ? static_cast<transport::FrameHandler&>(*metered) : answering, options,
                                ChangesOf(transmitters), *description);
  out << "serving " << (devices.size() == 1 ? std::string("the simulated transmitter")
                                            : std::to_string(devices.size()) + " simulated transmitters")
      << " " << served.where << " until SIGINT or SIGTERM" << std::endl;
  if (devices.size() > 1) SayWhoIsServed(devices, out);
  try {
    // The stop handler exists only while Run blocks. A signal stops the server, which lets Run
    // return.
    const StopOnSignal stop(signals, [&] { served.server->Stop(); });
    served.server->Run();
  } catch (const std::exception&) {
    kept();
    // The exception is rethrown after saving, so the caller still sees the failure.
    throw;
  }
  kept();
  out << "stopped" << KeptIn(devices) << std::endl;
}

}  // namespace ddc::tool
