#pragma once
// The simulated transmitter: a HART slave driven by the description itself. Its memory is the
// value store of a reference host of its own; it answers a command number by the command the
// description declares for it, resolves indexed parameters through the description's arrays,
// and takes types, limits, entries and writability from the variables built at its current
// values. It can be told to fail at a given exchange.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <variant>

#include "ddc/IDDDataModel.h"
#include "host/hart/frame.h"
#include "host/reference_host.h"
#include "host/sim/device_memory.h"
#include "host/sim/level_profile.h"
#include "host/sim/measurement.h"
#include "host/transport/transport.h"

namespace ddc::sim {

// A state file the device refuses.
class StateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Fault {
  enum class Kind { kNoAnswer, kCommError, kResponseCode };
  Kind kind = Kind::kNoAnswer;
  std::uint8_t code = 0;  // the communication-error bits, or the response code
  // A response code of success or warning class comes with the command's normal data and effect
  // (see hart::CarriesData); an error class one comes alone.

  static Fault NoAnswer() { return {Kind::kNoAnswer, 0}; }
  static Fault CommError(std::uint8_t bits = hart::kCommLongitudinalParity) { return {Kind::kCommError, bits}; }
  static Fault Response(std::uint8_t code) { return {Kind::kResponseCode, code}; }
};

class SimulatedTransmitter final : public transport::FrameHandler {
 public:
  explicit SimulatedTransmitter(IDDDataModel& description);

  // Answers requests addressed to it: its long address, its polling address for command 0, the
  // broadcast address for command 11. Malformed frames and other addresses get no answer.
  std::optional<hart::Bytes> Handle(hart::ByteView request) override;

  hart::Address LongAddress() const;
  hart::Address PollingAddress() const;
  // At a polling address other than 0 the device shares its loop: its loop current stays fixed
  // at 4 mA (and the status says so), and command 40 is refused.
  bool Multidrop() const { return PollingAddress().polling_address != 0; }
  // The preambles the device asks a master to send before each request.
  int RequestPreambles() const;

  // The time the device measures by (damping, the lost-echo delay, a level profile); a steady
  // clock from the device's construction unless told.
  using Clock = std::function<Seconds()>;
  void SetClock(Clock clock) { clock_ = std::move(clock); }
  // The surface it measures, metres above its empty calibration point: held still, or moving by a
  // profile from the clock's 0 on. Until told, it stays where the device last measured it.
  void SetLevel(double metres);
  void SetLevelProfile(const LevelProfile& profile) { profile_ = profile; }

  // The n-th request addressed to the device from now on (1: the next one) fails.
  void FailAt(int exchange, Fault fault);
  // Requests addressed to the device so far.
  int Exchanges() const { return exchanges_; }

  // The device's memory by variable name; an unknown name is a HostError.
  const host::DDValue& Value(const std::string& name) const { return host_.Value(name); }
  void SetValue(const std::string& name, host::DDValue value) { host_.SetValue(name, std::move(value)); }
  std::uint8_t DeviceStatus() const;
  // Takes a value as a state gives it: StateError, changing nothing, when the device cannot hold
  // it (see CheckHeld).
  void Hold(const std::string& name, host::DDValue value) { TakeHeld({{name, std::move(value)}}); }
  // Writes the device took, modulo 2^16, kept in its state across runs: its configuration change
  // counter.
  std::uint16_t ConfigurationChanges() const { return configuration_changes_; }

  // Parameter values and status as JSON text, for keeping the device between runs; the status
  // may raise further bits of the device status byte by name (hart::kStatusBitNames), which then
  // stand in every reply: a fault the simulation does not model, shown as the device would. Import
  // refuses text that is not JSON, a state of another device type, one with unknown names or a
  // value the device could not hold (as its write rules say, at the state's own values), naming
  // the first such name and changing nothing.
  std::string ExportState();
  void ImportState(const std::string& text);

 private:
  // The transaction a request selects, in the command as built for the request's index.
  struct Selected {
    std::shared_ptr<host::DDCommand> command;
    std::shared_ptr<host::DDTransaction> transaction;
  };
  struct Outcome {
    bool answer = true;
    std::uint8_t response_code = 0;
  };
  using Action = Outcome (SimulatedTransmitter::*)(const Selected&, PendingValues&);

  bool AddressedToMe(const hart::Frame& frame) const;
  // Takes a measurement at the clock's time, as the device does between requests; in multidrop the
  // loop current stays at 4 mA.
  void Measure();
  double LevelAt(Seconds now);
  std::optional<hart::Frame> FaultReply(const hart::Frame& request, const Fault& fault);
  // Success and warnings answer with the command's data (and, for a write, its effect).
  bool CarriesData(std::uint8_t command, std::uint8_t code);
  std::optional<hart::Frame> Warned(const hart::Frame& request, std::uint8_t code);
  std::optional<hart::Frame> Answer(const hart::Frame& request);
  std::optional<hart::Frame> Perform(const hart::Frame& request, const Selected& selected);
  std::optional<hart::Frame> Reply(const hart::Frame& request, std::uint8_t response_code, hart::ByteView data = {});
  hart::Frame Addressed(const hart::Frame& request, hart::ReplyStatus status, hart::ByteView data = {}) const;
  std::variant<Selected, std::uint8_t> Select(const std::string& command, hart::ByteView data);
  bool Unlocked() const;
  int ResponsePreambles() const;

  Action ActionFor(const host::DDCommand& command) const;
  Outcome Read(const Selected&, PendingValues&);
  Outcome Write(const Selected&, PendingValues&);
  // Stores what a write took; a new distance unit converts every length the device holds.
  void Store(const std::vector<std::string>& written, PendingValues& pending);
  Outcome MatchTag(const Selected&, PendingValues&);
  Outcome ClearConfigurationChanged(const Selected&, PendingValues&);
  Outcome FixLoopCurrent(const Selected&, PendingValues&);
  Outcome Restart(const Selected&, PendingValues&);
  void EndFixedCurrent();
  void TakeDefaults();
  // Takes the values, or none of them with a StateError for the first the device cannot hold.
  void TakeHeld(const std::map<std::string, host::DDValue>& taken);
  void LearnCommands();

  refhost::ReferenceHost host_;
  DeviceMemory memory_{host_};
  std::map<std::uint8_t, std::string> commands_;  // declared number -> command name
  std::set<std::string> index_variables_;         // carried in requests only, never kept
  std::map<int, Fault> faults_;                   // by exchange number
  int exchanges_ = 0;
  bool configuration_changed_ = false;
  std::uint16_t configuration_changes_ = 0;
  bool cold_start_ = false;
  std::uint8_t raised_ = 0;  // the status bits the state raised
  // While the loop current is fixed: the variable that carries it and its measured value.
  struct FixedCurrent {
    std::string variable;
    host::DDValue measured;
  };
  std::optional<FixedCurrent> fixed_current_;
  Clock clock_;
  Measurement measurement_;
  std::optional<double> level_;  // m
  std::optional<LevelProfile> profile_;
};

}  // namespace ddc::sim
