/*
 * Builds the device side of a command. The device text picks either the embedded simulated
 * transmitter or a transport link. The simulator can be slowed by a delay wrapper and can load its
 * parameters from a state file. A reference host with device access sits on top of the link. Run
 * attaches the device and runs the command's work, then saves the state, also after failures other
 * than a Refusal. ReadShown walks a menu's variables pass after pass until a pass finds nothing
 * new. ReplaceFile writes a file whole through a temporary file, fsync and rename.
 */
#include "connection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <thread>

#include "device_view.h"

namespace ddc::tool {

namespace {

// ReplaceFile applies this mode with fchmod, because mkstemp creates its file with mode 0600.
constexpr mode_t kFileMode = 0644;

// A device that answers each request that much later.
class Delayed final : public transport::FrameHandler {
 public:
  // Holds a reference only. In Connection, simulated_ is declared before delayed_, so the wrapped
  // simulator is destroyed after this wrapper.
  Delayed(transport::FrameHandler& device, std::chrono::milliseconds delay) : device_(device), delay_(delay) {}
  std::optional<hart::Bytes> Handle(hart::ByteView request) override {
    std::this_thread::sleep_for(delay_);
    return device_.Handle(request);
  }

 private:
  transport::FrameHandler& device_;
  std::chrono::milliseconds delay_;
};

// Must be called right after the failing call, before anything else can change errno.
std::string SystemError(const std::string& what, const std::filesystem::path& file) {
  return what + " " + file.string() + ": " + std::strerror(errno);
}

std::optional<std::string> ReadStateFile(const std::filesystem::path& file) {
  std::error_code error;
  // A missing file, or one whose existence cannot be checked, gives nullopt, so the simulator
  // keeps its defaults.
  if (!std::filesystem::exists(file, error)) return std::nullopt;
  if (!std::filesystem::is_regular_file(file, error)) throw Refusal("state file " + file.string() + " is no file");
  std::ifstream in(file, std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), {}};
  // A stream that stopped short of the end of the file is a read failure; reaching the end is not.
  if (!in.good() && !in.eof()) throw Refusal(SystemError("cannot read state file", file));
  return text;
}

// Loops because write may take fewer bytes than asked; a call interrupted by a signal (EINTR) is
// retried. fsync runs last, so the data is on disk before the rename.
void WriteAll(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const auto written = ::write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw std::runtime_error(std::strerror(errno));
    done += static_cast<std::size_t>(written);
  }
  if (::fchmod(fd, kFileMode) != 0 || ::fsync(fd) != 0) throw std::runtime_error(std::strerror(errno));
}

}  // namespace

void ReplaceFile(const std::filesystem::path& file, const std::string& text) {
  const auto folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  // The temporary file sits in the target's own folder so the rename stays on one filesystem. For
  // "dir/t.csv" it is "dir/.t.csv.XXXXXX"; mkstemp fills in the X's in place, which is why the
  // string must be writable.
  auto temporary = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) throw std::runtime_error(SystemError("cannot write", file));
  try {
    WriteAll(fd, text);
  } catch (const std::exception& error) {
    ::close(fd);
    ::unlink(temporary.c_str());
    throw std::runtime_error("cannot write " + file.string() + ": " + error.what());
  }
  ::close(fd);
  if (std::rename(temporary.c_str(), file.c_str()) != 0) {
    // The message is built before unlink runs, so it carries the rename's errno.
    const auto message = SystemError("cannot write", file);
    ::unlink(temporary.c_str());
    throw std::runtime_error(message);
  }
}

void StateFile::LoadInto(sim::SimulatedTransmitter& device) const {
  const auto text = ReadStateFile(file_);
  if (!text) return;
  try {
    device.ImportState(*text);
  } catch (const sim::StateError& error) {
    throw Refusal("state file " + file_.string() + " refused, and left as it is: " + error.what());
  }
}

void StateFile::Save(sim::SimulatedTransmitter& device) const { ReplaceFile(file_, device.ExportState()); }

Connection::Connection(IDDDataModel& description, const DeviceOptions& options) {
  // The simulator is made first, so a state file or delay given for another device refuses before
  // any link is opened.
  if (options.device == kSimulatedDevice) simulated_ = std::make_unique<sim::SimulatedTransmitter>(description);
  if (options.state && !simulated_)
    throw Refusal("a state file keeps the simulated transmitter (" + std::string(kSimulatedDevice) + "), not device " +
                  options.device);
  if (options.sim_delay.count() != 0 && !simulated_)
    throw Refusal("--sim-delay slows the simulated transmitter (" + std::string(kSimulatedDevice) + "), not device " +
                  options.device);
  if (options.sim_delay.count() != 0) delayed_ = std::make_unique<Delayed>(*simulated_, options.sim_delay);
  if (options.state) {
    state_.emplace(*options.state);
    // The state is loaded before the link is opened, so the first answer already comes from the
    // saved parameters.
    state_->LoadInto(*simulated_);
  }
  // The handler stays null for any device other than the simulated transmitter.
  auto* handler = delayed_ ? delayed_.get() : simulated_.get();
  link_ = Opening([&] { return transport::Open(options.device, handler); });
  host_ = std::make_unique<refhost::ReferenceHost>(description);
  access_ = std::make_unique<refhost::DeviceAccess>(*host_);
}

Connection::~Connection() = default;

std::map<std::string, std::string> Connection::ReadDataSet(const std::string& menu) {
  return ReadShown(menu, [](const std::string&) { return true; });
}

std::map<std::string, std::string> Connection::ReadNewlyShown(const std::string& menu) {
  // Only variables with an empty value are read: those a change has just brought into the menus.
  return ReadShown(menu, [&](const std::string& variable) { return host_->Value(variable).IsEmpty(); });
}

std::map<std::string, std::string> Connection::ReadShown(const std::string& menu,
                                                         const std::function<bool(const std::string&)>& wanted) {
  std::map<std::string, std::string> failures;
  std::set<std::string> read;
  // Returns true only for a variable not tried before. The read set keeps each variable to one
  // attempt, which is what lets the passes below end.
  auto read_once = [&](const std::string& variable) {
    if (!wanted(variable) || !read.insert(variable).second) return false;
    try {
      access_->Read(variable);
    } catch (const refhost::DeviceError& error) {
      if (error.GetKind() == refhost::DeviceError::Kind::kCommunication) throw;  // reading on would only wait
      failures[variable] = error.what();
    } catch (const host::HostError& error) {
      failures[variable] = error.what();
    }
    return true;
  };
  // Reading can change what the menu shows, so passes repeat until one tries nothing new. For
  // example, 10 reads, then 2 newly shown, then none ends after the third pass. A unit variable is
  // read before the variable whose value it qualifies.
  for (bool more = true; more;) {
    more = false;
    for (const auto& variable : MenuVariables(*host_, menu)) {
      if (const auto unit = UnitVariableOf(*host_, variable)) more |= read_once(*unit);
      more |= read_once(variable);
    }
  }
  return failures;
}

// A Refusal is rethrown without saving. Any other failure saves the state first, and if saving
// fails too, both messages are merged into one runtime_error. A normal end saves as well.
void Connection::Run(const std::function<void()>& work) {
  try {
    host_->AttachDevice(*link_);
    work();
  } catch (const Refusal&) {
    throw;
  } catch (const std::exception& error) {
    try {
      SaveState();
    } catch (const std::exception& not_saved) {
      throw std::runtime_error(std::string(error.what()) + "; " + not_saved.what());
    }
    throw;
  }
  SaveState();
}

void Connection::SaveState() {
  // simulated_ is set whenever state_ is, because the constructor refuses a state file for any
  // other device.
  if (state_) state_->Save(*simulated_);
}

}  // namespace ddc::tool
