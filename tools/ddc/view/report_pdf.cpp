/*
 * Turns a report page into a PDF by running a headless Chromium found on PATH. PrintToPdf writes
 * the HTML into a fresh temporary folder that also holds Chromium's profile, starts Chromium
 * through Spawn with its output discarded, and waits for it through Awaited within the allowed
 * time. Success needs exit status 0 and a non-empty PDF; otherwise, or on timeout, a
 * std::runtime_error names the file. The folder is removed when PrintToPdf returns or throws,
 * after Chromium has ended.
 */
#include "report_pdf.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace ddc::tool {

namespace {

// Each name is tried in every PATH folder before the next name is tried.
constexpr const char* kChromiumNames[] = {"chromium", "chromium-browser"};
// How often Awaited checks whether Chromium has ended.
constexpr auto kPoll = std::chrono::milliseconds(20);

// A folder of its own for the page and Chromium's profile, removed with it.
struct TemporaryFolder {
  // mkdtemp replaces the XXXXXX in place with a unique suffix and creates the folder, so pattern
  // then holds its path.
  TemporaryFolder() {
    auto pattern = (std::filesystem::temp_directory_path() / "ddc-report-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder for Chromium");
    path = pattern;
  }
  ~TemporaryFolder() {
    // Removal errors are dropped so the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

// args is taken by value, so the program path can be put first as argv[0] without touching the
// caller's vector. argv points into these strings, which live until posix_spawn returns. The child
// gets this process's environment.
pid_t Spawn(const std::filesystem::path& program, std::vector<std::string> args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // It tells of its own troubles (no session bus, no GPU) on both streams; its exit status is enough.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  args.insert(args.begin(), program.string());
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) throw std::runtime_error("cannot start " + program.string());
  return pid;
}

// Its exit status, or nothing when it was still running after allowed (then it is killed).
std::optional<int> Awaited(pid_t pid, std::chrono::milliseconds allowed) {
  // Polls without blocking every kPoll until the child ends or the deadline passes. A killed child
  // is still reaped so that it leaves no zombie, and a child ended by a signal gives -1.
  const auto end = std::chrono::steady_clock::now() + allowed;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(kPoll);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::optional<std::filesystem::path> FindChromium() {
  const char* path = std::getenv("PATH");
  // Without PATH, the two usual system folders are searched.
  std::string folders = path ? path : "/usr/bin:/bin";
  for (const auto* name : kChromiumNames)
    for (std::size_t start = 0; start <= folders.size();) {
      const auto end = std::min(folders.find(':', start), folders.size());
      const auto candidate = std::filesystem::path(folders.substr(start, end - start)) / name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
      start = end + 1;
    }
  return std::nullopt;
}

void PrintToPdf(const std::string& html, const std::filesystem::path& pdf, std::chrono::milliseconds allowed) {
  const auto chromium = FindChromium();
  if (!chromium) throw std::runtime_error(kChromiumMissing);
  // Declared before the spawn, so the folder outlives Chromium: Awaited returns only after the
  // process is gone.
  TemporaryFolder profile;
  const auto page = profile.path / "report.html";
  std::ofstream(page, std::ios::binary) << html;
  std::vector<std::string> args = {"--headless",
                                   "--disable-gpu",
                                   "--no-pdf-header-footer",
                                   "--disable-background-networking",
                                   "--user-data-dir=" + profile.path.string(),
                                   "--print-to-pdf=" + std::filesystem::absolute(pdf).string()};
  // Chromium refuses to run as root inside its sandbox.
  if (::geteuid() == 0) args.emplace_back("--no-sandbox");
  args.push_back("file://" + page.string());
  const auto status = Awaited(Spawn(*chromium, args), allowed);
  if (!status) throw std::runtime_error("Chromium did not print " + pdf.string() + " in time");
  std::error_code error;
  // A missing file sets error and an empty one gives size 0; either fails like a non-zero exit. A
  // status of -1 means Chromium ended by a signal.
  if (*status != 0 || std::filesystem::file_size(pdf, error) == 0 || error)
    throw std::runtime_error("Chromium could not print " + pdf.string() + " (exit status " + std::to_string(*status) +
                             ")");
}

}  // namespace ddc::tool
