#pragma once
// A reference host around the description with its field device attached: the device chosen by
// a text (the embedded simulated transmitter "sim", or a link: HART-IP, a serial modem), and the
// simulated transmitter's parameters kept in a state file between runs.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ddc/IDDDataModel.h"
#include "host/device/access.h"
#include "host/reference_host.h"
#include "host/sim/transmitter.h"
#include "host/transport/open.h"
#include "host/transport/transport.h"
#include "refusal.h"

namespace ddc::tool {

using transport::kSimulatedDevice;

// The simulated transmitter's parameters in a file.
class StateFile {
 public:
  explicit StateFile(std::filesystem::path file) : file_(std::move(file)) {}
  // Nothing happens while the file does not exist. Refusal for a file that cannot be read, is not
  // JSON or belongs to another device; the file is left as it is.
  void LoadInto(sim::SimulatedTransmitter& device) const;
  // Replaces the file whole (see ReplaceFile).
  void Save(sim::SimulatedTransmitter& device) const;

 private:
  std::filesystem::path file_;
};

struct DeviceOptions {
  std::string device = std::string(kSimulatedDevice);
  // Where the simulated transmitter keeps its parameters; it starts from its defaults without one
  // or while the file does not exist.
  std::optional<std::filesystem::path> state;
  // How late the simulated transmitter answers each request, as over a slow link.
  std::chrono::milliseconds sim_delay{0};
};

class Connection {
 public:
  // Opens the link to the device, telling it nothing yet. Refusal for an unknown device, a state
  // file StateFile refuses, or a state or delay given for a device other than the simulated
  // transmitter;
  // TransportError for a port that cannot be opened.
  Connection(IDDDataModel& description, const DeviceOptions& options);
  ~Connection();

  refhost::ReferenceHost& Host() { return *host_; }
  refhost::DeviceAccess& Access() { return *access_; }
  // The simulated transmitter, when it is the device.
  sim::SimulatedTransmitter* Simulated() { return simulated_.get(); }

  // Reads every variable the menu shows, and the unit variables of their values, again as long as
  // the menus show more (a service code brings the service menu). What could not be read, by
  // variable, with the reason; a communication failure ends the reading as a DeviceError.
  std::map<std::string, std::string> ReadDataSet(const std::string& menu);
  // The same for the variables that hold no value yet: what a change of the access level or a
  // selector has just brought into the menus.
  std::map<std::string, std::string> ReadNewlyShown(const std::string& menu);

  // Attaches the device (HostError when it does not answer) and runs work, then keeps the
  // simulated transmitter's state in its file; also when work fails, unless it refused before
  // sending anything that changes the device.
  void Run(const std::function<void()>& work);

 private:
  void SaveState();
  // Reads the variables the menu shows, and their unit variables, that wanted says to read.
  std::map<std::string, std::string> ReadShown(const std::string& menu,
                                               const std::function<bool(const std::string&)>& wanted);

  std::optional<StateFile> state_;
  std::unique_ptr<sim::SimulatedTransmitter> simulated_;
  std::unique_ptr<transport::FrameHandler> delayed_;
  std::unique_ptr<transport::Transport> link_;
  std::unique_ptr<refhost::ReferenceHost> host_;
  std::unique_ptr<refhost::DeviceAccess> access_;
};

// What open returns; an address that is none is a Refusal. A link or port that cannot be opened
// stays a TransportError: the device cannot be reached.
template <class Open>
auto Opening(Open open) -> decltype(open()) {
  try {
    return open();
  } catch (const std::invalid_argument& error) {
    throw Refusal(error.what());
  }
}

// The text in the file, replacing it whole: written to a new file in the same folder, flushed to
// the disk and renamed over it, so that the file holds the old text or the new one, never a part.
void ReplaceFile(const std::filesystem::path& file, const std::string& text);

}  // namespace ddc::tool
