#pragma once
// The description with its field device attached through a reference host: the device chosen by
// a text (the embedded simulated transmitter "sim", or a link: HART-IP, a serial modem), and the
// simulated transmitter's parameters kept in a state file between runs.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "change_log.h"
#include "device_view.h"
#include "ddc/IDDDataModel.h"
#include "host/device/access.h"
#include "host/reference_host.h"
#include "host/sim/transmitter.h"
#include "host/transport/fsk_line.h"
#include "host/transport/open.h"
#include "host/transport/transport.h"
#include "refusal.h"
#include "state_lock.h"

namespace ddc::tool {

using transport::kSimulatedDevice;

// The simulated transmitter's parameters in a file, held by this process from its construction
// to its end (see StateLock). A symbolic link is followed: the state is kept in its target, and
// a link to nothing is refused. Stale temporary files of the state's own replacing (".FILE.XXXXXX"
// beside it, left by a process that was killed) are removed once the file is held.
class StateFile {
 public:
  // At most this much is read; a larger file is refused.
  static constexpr std::size_t kMaxBytes = std::size_t{16} << 20;

  StateFile(const std::filesystem::path& file, StateHolder holder);
  // Nothing happens while the file is empty (as it is when it did not exist). Refusal for a file
  // that is no file, is larger than kMaxBytes, is not JSON or not the device's state; the file is
  // left as it is.
  void LoadInto(sim::SimulatedTransmitter& device);
  // Replaces the file whole (see ReplaceFile), keeping its mode; not when the device holds what
  // the file does. std::runtime_error for a file without write permission, which is left as it is.
  void Save(sim::SimulatedTransmitter& device);

 private:
  void RemoveStaleTemporaries() const;

  std::filesystem::path file_;
  StateLock lock_;
  std::optional<std::string> kept_;  // the state the file holds, once known
};

// How the simulated transmitter runs: behind an FSK line at a rate (each exchange taking its
// time on the line), and measuring a surface held at a level or moving by a profile.
struct SimulatedRun {
  std::optional<int> baud;
  std::optional<double> level;  // m
  std::optional<sim::LevelProfile> level_profile;
};

// The settings of its device text "sim?baud=B&level=M&level-profile=P" (see transport::ParseBaud,
// sim::ParseLevel, sim::ParseLevelProfile); Refusal for any other setting or a malformed value.
SimulatedRun SimulatedRunOf(const transport::DeviceSettings& settings);
// The tank the run gives, into the device.
void SetTank(sim::SimulatedTransmitter& device, const SimulatedRun& run);

struct DeviceOptions {
  std::string device = std::string(kSimulatedDevice);
  // Where the simulated transmitter keeps its parameters; it starts from its defaults without one
  // or while the file does not exist.
  std::optional<std::filesystem::path> state;
  // How late the simulated transmitter answers each request, as over a slow link.
  std::chrono::milliseconds sim_delay{0};
  // A server holds the state file for its life, and other processes are refused at once.
  StateHolder state_holder = StateHolder::kCommand;
  // Where the exchanges with the device are counted, when given.
  std::shared_ptr<transport::LineStats> stats;
  // How long a link waits for each reply, how often it asks, and the key of a secured HART-IP link.
  transport::LinkOptions link;
  // Told how to reach the device next time, once it has taken a new polling address or tag.
  std::function<void(const std::string&)> notice;
  // Where writes and method runs are logged (see ChangeLog); nowhere without.
  std::optional<std::filesystem::path> change_log;
};

// The one open device: the description, its reference host and the link to the device.
class Connection {
 public:
  // Opens the link to the device, telling it nothing yet. Refusal for an unknown device, settings
  // of the simulated transmitter SimulatedRunOf refuses, a state file StateFile refuses, or a state
  // or delay given for a device other than the simulated transmitter;
  // TransportError for a port that cannot be opened.
  Connection(std::unique_ptr<IDDDataModel> description, const DeviceOptions& options);
  ~Connection();

  refhost::ReferenceHost& Host() { return *host_; }
  refhost::DeviceAccess& Access() { return *access_; }
  // The link to the device, for exchanges of the caller's own (a scan of the link).
  transport::Transport& Link() { return metered_ ? *metered_ : *link_; }
  // The simulated transmitter, when it is the device.
  sim::SimulatedTransmitter* Simulated() { return simulated_.get(); }

  // Reads what `shown` needs of the device: the variables whose values the builds it asks for look
  // up (the shown values and what their validity, access and units depend on) that the host does
  // not hold current (see DeviceAccess::Current), each at most once, and again for what the values
  // read bring in, until it looks up nothing new. `required` are read first, their failures
  // thrown. What else could not be read, by variable, with the reason; a communication failure
  // ends the reading as a DeviceError.
  std::map<std::string, std::string> ReadFor(const std::function<void()>& shown,
                                             const std::vector<std::string>& required = {});
  // The user's refresh: nothing the host holds counts as the device's value any more.
  void Refresh() { host_->ForgetAll(); }

  // The host's values as they stood when it was made, for telling what changed since. A run reads
  // the values it needs that the host does not hold as it asks for them (see
  // ReferenceHost::FetchWith); while the baseline stands, what such a read brings (and what the
  // actions of the read change) counts as it stood before too, unless it had changed already.
  class Baseline {
   public:
    explicit Baseline(Connection& connection);
    ~Baseline();
    Baseline(const Baseline&) = delete;
    Baseline& operator=(const Baseline&) = delete;
    const tool::Values& Values() const { return values_; }

   private:
    Connection& connection_;
    tool::Values values_;
  };

  // Reads every variable the menu shows, and the unit variables of their values, again as long as
  // the menus show more (a service code brings the service menu), whether the host holds them or
  // not. What could not be read, by variable, with the reason; a communication failure ends the
  // reading as a DeviceError.
  std::map<std::string, std::string> ReadDataSet(const std::string& menu);
  // Attaches the device chosen by the device text (HostError when it does not answer): once per
  // connection, and again after work lost the link, then by the polling address or tag it has
  // taken since (see DeviceLink::Choice), of which the notice is told. Then runs work, and keeps the
  // simulated transmitter's state in its file; also when work fails, unless it refused before
  // sending anything that changes the device.
  void Run(const std::function<void()>& work);

  // Every write the device takes is logged (see ChangeLog) with the values before and after as
  // text; the unlock code as written, without its values. Runs are logged by NoteRun.
  // Whom the changes that follow are logged as; the command line's user unless told.
  void ActAs(Actor actor) { actor_ = std::move(actor); }
  // Logs a method's run: completed, or why not, and the variables it wrote that the device took.
  void NoteRun(const std::string& method, const refhost::RunRecord& record, const std::optional<std::string>& failure);

 private:
  void Attach();
  // The choice that finds the device now.
  refhost::DeviceChoice Choice();
  void TellWhenMoved(const refhost::DeviceChoice& before);
  void LogWrite(const std::string& variable, const std::optional<host::DDValue>& before);
  void Log(const Json& change);
  void SaveState();
  // Reads the variable a run asks for, when a command reads it.
  void FetchForRun(const std::string& variable);
  // Reads the variable unless already tried, keeping its failure unless it is of communication.
  bool ReadOnce(const std::string& variable, std::set<std::string>& tried, std::map<std::string, std::string>& failures,
                const std::set<std::string>& wanted = {});

  std::unique_ptr<IDDDataModel> description_;
  std::string link_text_;  // the device text without its choice
  refhost::DeviceChoice choice_;
  std::function<void(const std::string&)> notice_;
  std::optional<StateFile> state_;
  std::unique_ptr<sim::SimulatedTransmitter> simulated_;
  std::unique_ptr<transport::FrameHandler> delayed_;
  std::unique_ptr<transport::FrameHandler> line_;
  std::unique_ptr<transport::Transport> link_;
  std::unique_ptr<transport::Transport> metered_;
  std::unique_ptr<refhost::ReferenceHost> host_;
  std::unique_ptr<refhost::DeviceAccess> access_;
  bool attached_ = false;
  bool found_ = false;  // once attached
  std::optional<ChangeLog> changes_;
  Actor actor_ = CommandLineUser();
  Values* baseline_ = nullptr;  // of the Baseline standing, if any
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
// An existing file keeps its mode; a new one gets new_mode. written, when given, is called with the
// new file, open, just before the rename.
void ReplaceFile(const std::filesystem::path& file, const std::string& text, mode_t new_mode = 0644,
                 const std::function<void(int fd)>& written = {});

}  // namespace ddc::tool
