/*
 * Opens the one device the tool talks to and keeps the simulated transmitter's parameters on disk
 * between runs. The constructor parses the device text and builds the simulated transmitter when
 * the text names it. It puts an optional delay and an optional FSK line in front of that
 * transmitter, opens the transport, optionally meters it, and then builds the reference host and
 * device access with their fetch and write hooks pointing back into this object. Run attaches on
 * first use or after a lost link, runs the work, reports a new polling address or tag, and saves
 * the state through StateFile, which rewrites its file by a temporary renamed over it. ReadFor and
 * ReadDataSet share ReadOnce, whose set of tried names makes each variable read at most once per
 * call.
 */
#include "connection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>
#include <stdexcept>
#include <thread>

#include "config_file.h"
#include "ddc/item_names.h"
#include "device_view.h"
#include "host/device/identity.h"
#include "texts.h"
#include "value_text.h"

namespace ddc::tool {

namespace {

// Keeps the permission, setuid, setgid and sticky bits of st_mode and drops the file type bits, so
// the value can go straight to fchmod.
constexpr mode_t kModeBits = 07777;
constexpr std::size_t kTemporarySuffix = 6;  // mkstemp's XXXXXX

// A device that answers each request that much later.
class Delayed final : public transport::FrameHandler {
 public:
  // Holds the wrapped handler by reference, so that handler must outlive it; in Connection,
  // simulated_ is declared before delayed_ and so is destroyed after it.
  Delayed(transport::FrameHandler& device, std::chrono::milliseconds delay) : device_(device), delay_(delay) {}
  std::optional<hart::Bytes> Handle(hart::ByteView request) override {
    // Sleeps on the calling thread before forwarding, so the caller waits for the whole delay on
    // every request.
    std::this_thread::sleep_for(delay_);
    return device_.Handle(request);
  }

 private:
  transport::FrameHandler& device_;
  std::chrono::milliseconds delay_;
};

std::string SystemError(const std::string& what, const std::filesystem::path& file) {
  // Reads errno when called, so it must run right after the failing call and before anything else
  // that may set errno.
  return what + " " + file.string() + ": " + std::strerror(errno);
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
  // A bare name has an empty parent path. "." keeps the temporary and the directory scan in the
  // current folder: "state.json" gives ".", and "/var/x/state.json" gives "/var/x".
  return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

// An existing file's mode, else new_mode.
mode_t ModeFor(const std::filesystem::path& file, mode_t new_mode) {
  struct stat existing {};
  // stat follows symbolic links; any failure, including a file that does not exist yet, falls back
  // to new_mode.
  return ::stat(file.c_str(), &existing) == 0 ? existing.st_mode & kModeBits : new_mode;
}

void WriteAll(int fd, const std::string& text, mode_t mode) {
  // A short write continues from where it stopped, and EINTR retries the same slice; any other
  // failure throws with errno's text, which ReplaceFile wraps with the file's name.
  for (std::size_t done = 0; done < text.size();) {
    const auto written = ::write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw std::runtime_error(std::strerror(errno));
    done += static_cast<std::size_t>(written);
  }
  // The mode is set and the data flushed before ReplaceFile renames the file, so the file appears
  // under its name already complete and with its final mode.
  if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) throw std::runtime_error(std::strerror(errno));
}

std::filesystem::path Followed(const std::filesystem::path& file) {
  std::error_code error;
  // An error from is_symlink is ignored, so a path that does not exist yet is returned unchanged
  // and later created as a plain file.
  if (!std::filesystem::is_symlink(file, error)) return file;
  // canonical resolves the whole chain of links; a missing final target sets error.
  auto target = std::filesystem::canonical(file, error);
  if (error) throw Refusal("state file " + file.string() + " is a symbolic link to nothing");
  return target;
}

// The whole file open at fd, refused when it is no file or larger than at most.
std::string ReadHeld(int fd, const std::filesystem::path& file, std::size_t at_most) {
  struct stat held {};
  if (::fstat(fd, &held) != 0) throw Refusal(SystemError("cannot read state file", file));
  if (!S_ISREG(held.st_mode)) throw Refusal("state file " + file.string() + " is no file");
  // One byte more than at_most is read, so an oversized file shows itself without being read
  // whole. With at_most at 16 MiB, a 20 MiB file reads 16 MiB + 1 bytes, done exceeds at_most, and
  // the file is refused.
  std::string text(at_most + 1, '\0');
  std::size_t done = 0;
  while (done < text.size()) {
    // pread with explicit offsets reads from the start of the file whatever the descriptor's
    // current position is.
    const auto got = ::pread(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw Refusal(SystemError("cannot read state file", file));
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  // at_most >> 20 turns bytes into MiB for the message: kMaxBytes, 16 << 20, reads as 16.
  if (done > at_most)
    throw Refusal("state file " + file.string() + " is larger than " + std::to_string(at_most >> 20) +
                  " MiB, more than any state of the device");
  text.resize(done);
  return text;
}

// ".NAME.XXXXXX", as ReplaceFile makes them.
bool IsTemporaryOf(const std::string& entry, const std::string& name) {
  const auto prefix = "." + name + ".";
  // For name "state.json" the prefix is ".state.json.". ".state.json.a1B2c3" matches, while
  // ".state.json.tmp" fails on length and ".state.json.ab-123" fails on the '-'.
  return entry.size() == prefix.size() + kTemporarySuffix && entry.starts_with(prefix) &&
         std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()), entry.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0; });
}

constexpr std::string_view kBaudSetting = "baud";
constexpr std::string_view kLevelSetting = "level";
constexpr std::string_view kProfileSetting = "level-profile";

// The value of a setting, parsed; the parser's refusal as the tool's.
template <class Parse>
auto Setting(const transport::DeviceSettings& settings, std::string_view name, Parse parse)
    -> std::optional<decltype(parse(std::string_view()))> {
  const auto it = settings.find(name);
  if (it == settings.end()) return std::nullopt;
  // A missing setting yields nullopt; a malformed one reaches the caller as a Refusal through
  // Opening's conversion of std::invalid_argument.
  return Opening([&] { return parse(it->second); });
}

// A device that stopped answering may be another one when it answers again.
bool LinkLost(const std::exception& error) {
  // A communication DeviceError or any TransportError counts as a lost link; Run then clears
  // attached_ so the next Run attaches again.
  const auto* device = dynamic_cast<const refhost::DeviceError*>(&error);
  return (device && device->GetKind() == refhost::DeviceError::Kind::kCommunication) ||
         dynamic_cast<const transport::TransportError*>(&error);
}

}  // namespace

SimulatedRun SimulatedRunOf(const transport::DeviceSettings& settings) {
  // Every name is checked before any value is parsed, so an unknown setting is refused even when
  // another value is also malformed.
  for (const auto& [name, value] : settings)
    if (name != kBaudSetting && name != kLevelSetting && name != kProfileSetting)
      throw Refusal("the simulated transmitter has no setting " + name + ": use " + std::string(kBaudSetting) + ", " +
                    std::string(kLevelSetting) + " or " + std::string(kProfileSetting));
  // For example "sim?baud=1200&level=2.5" gives baud 1200, level 2.5 and no profile.
  return {Setting(settings, kBaudSetting, transport::ParseBaud), Setting(settings, kLevelSetting, sim::ParseLevel),
          Setting(settings, kProfileSetting, sim::ParseLevelProfile)};
}

void SetTank(sim::SimulatedTransmitter& device, const SimulatedRun& run) {
  // Only what the run gives is applied; anything absent leaves the device as it stands.
  if (run.level) device.SetLevel(*run.level);
  if (run.level_profile) device.SetLevelProfile(*run.level_profile);
}

void ReplaceFile(const std::filesystem::path& file, const std::string& text, mode_t new_mode,
                 const std::function<void(int fd)>& written) {
  // The temporary goes in the same folder as the target so the rename stays within one filesystem.
  // Its name is one IsTemporaryOf recognises, so a leftover one is found later.
  auto temporary = (FolderOf(file) / ("." + file.filename().string() + ".XXXXXX")).string();
  // mkstemp rewrites the XXXXXX inside temporary's buffer, which is why temporary is a mutable
  // string whose changed text names the file from here on.
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) throw std::runtime_error(SystemError("cannot write", file));
  try {
    WriteAll(fd, text, ModeFor(file, new_mode));
    // Called with the descriptor still open, before close and rename; Save uses it to hand a
    // duplicate to the lock.
    if (written) written(fd);
  } catch (const std::exception& error) {
    ::close(fd);
    ::unlink(temporary.c_str());
    // On any failure before the rename, the temporary is closed and removed and the target is left
    // untouched.
    throw std::runtime_error("cannot write " + file.string() + ": " + error.what());
  }
  ::close(fd);
  if (std::rename(temporary.c_str(), file.c_str()) != 0) {
    // The message is built before unlink so it still carries rename's errno.
    const auto message = SystemError("cannot write", file);
    ::unlink(temporary.c_str());
    throw std::runtime_error(message);
  }
}

StateFile::StateFile(const std::filesystem::path& file, StateHolder holder)
    : file_(Followed(file)), lock_(file_, holder) {
  // Runs only once the lock is held, so no live process of the same holder is mid-replace.
  RemoveStaleTemporaries();
}

// Only the holder replaces the file, so any temporary of its own found now was left by a process
// that died; what cannot be removed is left.
void StateFile::RemoveStaleTemporaries() const {
  std::error_code error;
  const auto name = file_.filename().string();
  // A folder that cannot be listed just ends the scan through error, so construction still
  // succeeds.
  for (auto it = std::filesystem::directory_iterator(FolderOf(file_), error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    std::error_code ignored;
    // Only regular files with exactly the temporary's name pattern are removed, and removal errors
    // are ignored.
    if (IsTemporaryOf(it->path().filename().string(), name) && it->is_regular_file(ignored))
      std::filesystem::remove(it->path(), ignored);
  }
}

void StateFile::LoadInto(sim::SimulatedTransmitter& device) {
  // Reads through the lock's descriptor, so the text is that of the very file the lock holds.
  const auto text = ReadHeld(lock_.Fd(), file_, kMaxBytes);
  // An empty file leaves the device at its defaults, and kept_ stays unset so the first Save
  // writes.
  if (text.empty()) return;
  try {
    device.ImportState(text);
  } catch (const sim::StateError& error) {
    throw Refusal("state file " + file_.string() + " refused, and left as it is: " + error.what());
  }
  // kept_ is the device's own export rather than the text read, so a file that differs from the
  // export only in form is not rewritten while nothing changes.
  kept_ = device.ExportState();
}

void StateFile::Save(sim::SimulatedTransmitter& device) {
  auto text = device.ExportState();
  // An unchanged state returns before the permission checks, so a read-only file is accepted as
  // long as nothing changes.
  if (kept_ == text) return;
  struct stat held {};
  // The checks come first because the rename needs only the folder's permission and would
  // otherwise replace a file without write bits.
  if (::fstat(lock_.Fd(), &held) != 0 || (held.st_mode & 0222) == 0 || ::access(file_.c_str(), W_OK) != 0)
    throw std::runtime_error("state file " + file_.string() +
                             " is read only, so the device's changes are not kept in it; it is left as it is");
  // The lock takes a duplicate of the new file's descriptor, so it stays open after ReplaceFile
  // closes its own and keeps holding the file now under the name.
  ReplaceFile(file_, text, kNewStateMode, [&](int fd) { lock_.MoveTo(::dup(fd)); });
  // Updated only after a successful replace, so a failed Save is tried again on the next one.
  kept_ = std::move(text);
}

Connection::Connection(std::unique_ptr<IDDDataModel> description, const DeviceOptions& options)
    : description_(std::move(description)), notice_(options.notice) {
  const auto uri = Opening([&] { return transport::ParseDeviceUri(options.device); });
  link_text_ = uri.link;
  choice_ = uri.device;
  // Settings are present only when the text names the simulated transmitter.
  const auto settings = Opening([&] { return transport::SimulatedDeviceSettings(options.device); });
  const auto run = settings ? SimulatedRunOf(*settings) : SimulatedRun{};
  if (settings) simulated_ = std::make_unique<sim::SimulatedTransmitter>(*description_);
  // Both mismatches are refused before any state file is opened or locked.
  if (options.state && !simulated_)
    throw Refusal("a state file keeps the simulated transmitter (" + std::string(kSimulatedDevice) + "), not device " +
                  options.device);
  if (options.sim_delay.count() != 0 && !simulated_)
    throw Refusal("--sim-delay slows the simulated transmitter (" + std::string(kSimulatedDevice) + "), not device " +
                  options.device);
  if (options.sim_delay.count() != 0) delayed_ = std::make_unique<Delayed>(*simulated_, options.sim_delay);
  if (options.state) {
    // The state is loaded before SetTank, so the level and profile in the device text override the
    // stored ones.
    state_.emplace(*options.state, options.state_holder);
    state_->LoadInto(*simulated_);
  }
  if (simulated_) SetTank(*simulated_, run);
  // The handler chain runs outward from the simulated transmitter, through the delay when given
  // and then through the FSK line; the pointer is null when the device is not simulated.
  transport::FrameHandler* handler = delayed_ ? delayed_.get() : simulated_.get();
  if (run.baud) {
    // run.baud exists only for simulated text, so simulated_ is set whenever this lambda runs; it
    // reads the preamble count at each call rather than fixing it now.
    line_ = std::make_unique<transport::FskLine>(*handler, *run.baud, [this] { return simulated_->RequestPreambles(); });
    handler = line_.get();
  }
  link_ = Opening([&] { return transport::Open(options.device, handler, options.link); });
  if (options.stats) {
    // The stats record the rate in use: the given baud, else the standard FSK rate.
    options.stats->baud = run.baud.value_or(hart::kFskBaud);
    metered_ = std::make_unique<transport::MeteredLink>(*link_, *options.stats);
  }
  host_ = std::make_unique<refhost::ReferenceHost>(*description_);
  access_ = std::make_unique<refhost::DeviceAccess>(*host_);
  // Values a run looks up that the host does not hold are read through FetchForRun, so a standing
  // baseline can absorb them.
  host_->FetchWith([this](const std::string& variable) { FetchForRun(variable); });
  if (options.change_log) {
    changes_.emplace(*options.change_log);
    access_->WatchWrites([this](const std::string& variable, const std::optional<host::DDValue>& before) {
      LogWrite(variable, before);
    });
  }
}

Connection::~Connection() = default;

void Connection::FetchForRun(const std::string& variable) {
  // A variable no command reads is skipped without error and stays unread.
  if (!access_->Readable(variable)) return;
  if (!baseline_) return access_->Read(variable);
  const auto was = CurrentValues(*host_);
  access_->Read(variable);
  // Compares the host before and after the read. Each name whose baseline still equals its
  // pre-read value takes the new value, so the fetch does not look like the run's change. For
  // example, baseline 1.0, host 1.0, read brings 2.0: the baseline becomes 2.0. If the run had
  // already written 3.0, the baseline stays 1.0.
  for (const auto& name : ChangedSince(*host_, was))
    if (EqualValues((*baseline_)[name], was.at(name))) (*baseline_)[name] = host_->Value(name);
}

Connection::Baseline::Baseline(Connection& connection)
    : connection_(connection), values_(CurrentValues(connection.Host())) {
  // Registers this snapshot with the connection; the destructor clears it, after which FetchForRun
  // stops adjusting values.
  connection_.baseline_ = &values_;
}

Connection::Baseline::~Baseline() { connection_.baseline_ = nullptr; }

bool Connection::ReadOnce(const std::string& variable, std::set<std::string>& tried,
                          std::map<std::string, std::string>& failures, const std::set<std::string>& wanted) {
  // A variable already tried returns false at once, so the callers' loops end when a pass tries
  // nothing new.
  if (!tried.insert(variable).second) return false;
  try {
    // Variables the reply also brought count as tried and are not read on their own.
    for (auto& brought : access_->Read(variable, wanted)) tried.insert(std::move(brought));
  } catch (const refhost::DeviceError& error) {
    if (error.GetKind() == refhost::DeviceError::Kind::kCommunication) throw;  // reading on would only wait
    // Other device errors and host errors are recorded by variable, and reading goes on.
    failures[variable] = error.what();
  } catch (const host::HostError& error) {
    failures[variable] = error.what();
  }
  return true;
}

std::map<std::string, std::string> Connection::ReadDataSet(const std::string& menu) {
  std::map<std::string, std::string> failures;
  std::set<std::string> read;
  const auto read_once = [&](const std::string& variable) { return ReadOnce(variable, read, failures); };
  // Passes repeat because a read may make the menu show more; each variable is tried at most once,
  // so the loop ends.
  for (bool more = true; more;) {
    more = false;
    for (const auto& variable : MenuVariables(*host_, menu)) {
      // The unit variable is read before the variable it gives the unit of.
      if (const auto unit = UnitVariableOf(*host_, variable)) more |= read_once(*unit);
      more |= read_once(variable);
    }
  }
  return failures;
}

std::map<std::string, std::string> Connection::ReadFor(const std::function<void()>& shown,
                                                       const std::vector<std::string>& required) {
  // What the builds look up that the host does not hold current, in the order they asked.
  const auto unread = [&] {
    std::vector<std::string> variables;
    for (auto& variable : host_->LookupsOf(shown))
      if (!access_->Current(variable) && access_->Readable(variable)) variables.push_back(std::move(variable));
    return variables;
  };
  // One reply may bring several of the values wanted; what it brought is not read again.
  const auto first = unread();
  // wanted tells the access which values to take from a reply, so one reply can satisfy several of
  // them.
  std::set<std::string> wanted(first.begin(), first.end());
  wanted.insert(required.begin(), required.end());
  // Exceptions from ReadEach are not caught here, so a failure among the required variables leaves
  // ReadFor.
  auto tried = access_->ReadEach(required, wanted);
  // The required ones are marked tried even when ReadEach did not report them, so the loop never
  // retries them.
  tried.insert(required.begin(), required.end());
  std::map<std::string, std::string> failures;
  for (bool more = true; more;) {
    more = false;
    const auto variables = unread();
    wanted = {variables.begin(), variables.end()};
    for (const auto& variable : variables)
      if (!access_->Current(variable)) more |= ReadOnce(variable, tried, failures, wanted);
  }
  return failures;
}

void Connection::Run(const std::function<void()>& work) {
  // Taken before attaching, so a change of polling address or tag during the work is noticed
  // afterwards.
  const auto before = Choice();
  try {
    if (!attached_) Attach();
    work();
  } catch (const Refusal&) {
    // A refusal is rethrown without saving the state.
    TellWhenMoved(before);
    throw;
  } catch (const std::exception& error) {
    // Once cleared, attached_ stays false until the next Attach.
    attached_ = attached_ && !LinkLost(error);
    TellWhenMoved(before);
    try {
      SaveState();
    } catch (const std::exception& not_saved) {
      // When saving fails too, both messages are joined into a runtime_error, replacing the work's
      // exception type.
      throw std::runtime_error(std::string(error.what()) + "; " + not_saved.what());
    }
    throw;
  }
  TellWhenMoved(before);
  SaveState();
}

void Connection::Attach() {
  host_->AttachDevice(Link(), Choice());
  // found_ is never cleared, so from now on Choice asks the host for the device's current address
  // or tag.
  attached_ = found_ = true;
}

refhost::DeviceChoice Connection::Choice() { return found_ ? host_->Device().Choice() : choice_; }

void Connection::TellWhenMoved(const refhost::DeviceChoice& before) {
  const auto now = Choice();
  // Nothing is told when the choice is unchanged or no notice callback was given.
  if (now == before || !notice_) return;
  notice_("the device is now " + refhost::Describe(now) + ": use --device " + link_text_ + "#" +
          refhost::FragmentOf(now) + " to reach it next time");
}

void Connection::SaveState() {
  if (state_) state_->Save(*simulated_);
}

void Connection::LogWrite(const std::string& variable, const std::optional<host::DDValue>& before) {
  // The operation code's values are never logged, only that it was written.
  if (variable == names::parOperationCode) return Log({{"variable", variable}, {"withheld", true}});
  const auto text = [&](const host::DDValue& shown) {
    // Texts are always English, whatever language the view uses.
    return ValueText(*host_->BuildVariable(variable), shown, kEnglish);
  };
  // "old" is JSON null when there was no value before the write.
  Log({{"variable", variable}, {"old", before ? Json(text(*before)) : Json()}, {"new", text(host_->Value(variable))}});
}

void Connection::NoteRun(const std::string& method, const refhost::RunRecord& record,
                         const std::optional<std::string>& failure) {
  Log({{"method", method}, {"outcome", failure ? *failure : "completed"}, {"wrote", record.taken}});
}

// The device as the log names it: its long address, and its tag when the host holds it (null
// otherwise: the log asks the device for nothing).
void Connection::Log(const Json& change) {
  if (!changes_) return;
  // The tag is included only when the host already holds it, so logging never sends a request to
  // the device.
  const Json device = {{"long_address", LongAddressText(refhost::LongAddressOf(*host_))},
                       {"tag", host_->Held(names::tag) ? Json(TagText(*host_)) : Json()}};
  changes_->Append(actor_, device, change);
}

}  // namespace ddc::tool
