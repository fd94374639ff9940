#pragma once
// What ddc's exit code tells a script: done, refused by the host or the device, not answered,
// stopped. Failures are exceptions until main, which turns them into a code in one place.

#include <exception>
#include <stdexcept>
#include <string_view>

namespace ddc::tool {

namespace exit_code {
inline constexpr int kDone = 0;
inline constexpr int kDifferent = 1;  // kept for commands that compare and find differences
inline constexpr int kBadInput = 2;
inline constexpr int kRefused = 3;
inline constexpr int kNoCommunication = 4;
inline constexpr int kAborted = 5;
inline constexpr int kFailed = 6;
}  // namespace exit_code

struct ExitCodeMeaning {
  int code;
  std::string_view meaning;
};

inline constexpr ExitCodeMeaning kExitCodes[] = {
    {exit_code::kDone, "done"},
    {exit_code::kDifferent, "kept for commands that compare and find differences"},
    {exit_code::kBadInput, "bad usage or bad input (an unknown name, a malformed value or file); nothing was sent"},
    {exit_code::kRefused, "refused by the host's checks for the device's current state, or by the device"},
    {exit_code::kNoCommunication, "communication failure: no answer, the link lost or not opened"},
    {exit_code::kAborted, "a method run was aborted (by its body, the user or a lost link); its abort run completed"},
    {exit_code::kFailed, "any other failure of the tool or the local system"},
};

// The device answered a command of a run with an error-class response code, although the run
// itself went on to its end.
class DeviceRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A method run ended aborted, after its abort run.
class RunAborted : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The exit code of a command that failed with this exception.
int ExitCodeOf(const std::exception& failure);

}  // namespace ddc::tool
