#pragma once
// The built ddc run as a process, as its users run it: arguments in, exit code, stdout and stderr
// out (through files, so nothing blocks).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace ddc::test {

struct ToolRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A path of its own for this process (ctest runs tests in parallel processes), with nothing there
// yet: what an earlier process of the same process id left at it is removed first.
inline std::filesystem::path TempPath(const std::string& what) {
  static int counter = 0;
  auto path = std::filesystem::path(testing::TempDir()) /
              ("ddc_test_" + std::to_string(getpid()) + "_" + std::to_string(++counter) + "_" + what);
  std::filesystem::remove_all(path);
  return path;
}

// A started ddc with args, stdout and stderr going to files; 0 when it could not be started.
struct StartedDdc {
  pid_t pid = 0;
  std::filesystem::path out_path = TempPath("stdout");
  std::filesystem::path err_path = TempPath("stderr");
};

// The test's environment with a state folder of the tests' own: a change log the tool keeps by
// default goes there, not into the user's.
inline std::vector<std::string> ToolEnvironment() {
  std::vector<std::string> variables = {"XDG_STATE_HOME=" +
                                        (std::filesystem::path(testing::TempDir()) / "ddc_test_state").string()};
  for (char** variable = environ; *variable; ++variable)
    if (!std::string_view(*variable).starts_with("XDG_STATE_HOME=")) variables.emplace_back(*variable);
  return variables;
}

inline StartedDdc StartDdc(const std::vector<std::string>& args) {
  StartedDdc started;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, started.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, started.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> argv_strings = {DDC_TOOL_PATH};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  auto environment_strings = ToolEnvironment();
  std::vector<char*> environment;
  for (auto& s : environment_strings) environment.push_back(s.data());
  environment.push_back(nullptr);
  if (posix_spawn(&started.pid, DDC_TOOL_PATH, &actions, nullptr, argv.data(), environment.data()) != 0)
    started.pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  return started;
}

// What it printed, once it has ended with that wait status.
inline ToolRun Collected(const StartedDdc& started, int status) {
  ToolRun run;
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadFile(started.out_path);
  run.err = ReadFile(started.err_path);
  std::filesystem::remove(started.out_path);
  std::filesystem::remove(started.err_path);
  return run;
}

// Waits for it to end and collects what it printed.
inline ToolRun Finished(const StartedDdc& started) {
  if (started.pid == 0) return {};
  int status = 0;
  waitpid(started.pid, &status, 0);
  return Collected(started, status);
}

// Gives it `patience` to end by itself (a sanitized build takes its time to exit), then stops it
// with SIGTERM; collects what it printed.
inline ToolRun FinishedWithin(const StartedDdc& started, std::chrono::milliseconds patience) {
  if (started.pid == 0) return {};
  constexpr auto kStep = std::chrono::milliseconds(20);
  int status = 0;
  for (auto waited = std::chrono::milliseconds(0); waited < patience; waited += kStep) {
    if (waitpid(started.pid, &status, WNOHANG) == started.pid) return Collected(started, status);
    std::this_thread::sleep_for(kStep);
  }
  kill(started.pid, SIGTERM);
  waitpid(started.pid, &status, 0);
  return Collected(started, status);
}

inline ToolRun RunDdc(const std::vector<std::string>& args) { return Finished(StartDdc(args)); }

// The port `ddc simulate --listen HOST:0` says it serves on, once it says so; 0 when it does not.
inline std::string ServedPort(const StartedDdc& server) {
  for (int waited = 0; waited < 500; ++waited) {  // 10 s: a sanitized build starts slowly
    const auto said = ReadFile(server.out_path);
    if (const auto end = said.find(" until "); end != std::string::npos)
      return said.substr(said.rfind(':', end) + 1, end - said.rfind(':', end) - 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return "0";
}

}  // namespace ddc::test
