// Files read whole but bounded: a file is taken up to its reader's bound and refused beyond it,
// a pipe as well as a regular file, and a reader's look at the file's status sees the file read.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "host/files/bounded_file.h"
#include "tool_process.h"

namespace bounded_file_test {

namespace {

using ddc::files::FileTooLarge;
using ddc::files::FileUnreadable;
using ddc::files::ReadBoundedFile;

constexpr std::size_t kLimit = 100;

std::filesystem::path FileOf(const std::string& text) {
  const auto file = ddc::test::TempPath("bounded");
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

// A pipe holding `text`, its writer closed, named by a path as a shell's <(...) names one.
struct FilledPipe {
  int ends[2] = {-1, -1};
  explicit FilledPipe(const std::string& text) {
    EXPECT_EQ(pipe(ends), 0);
    EXPECT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(ends[1]);
  }
  ~FilledPipe() { close(ends[0]); }
  std::filesystem::path Path() const { return "/proc/self/fd/" + std::to_string(ends[0]); }
};

TEST(BoundedFile, TakesAFileUpToTheBoundAndRefusesOneByteMore) {
  for (const auto size : {std::size_t{0}, kLimit - 1, kLimit, kLimit + 1, 5 * kLimit}) {
    const std::string text(size, 'x');
    const auto file = FileOf(text);
    FilledPipe pipe(text);
    for (const auto& path : {file, pipe.Path()}) {
      if (size <= kLimit)
        EXPECT_EQ(ReadBoundedFile(path, kLimit), text) << path << ", " << size << " bytes";
      else
        EXPECT_THROW(ReadBoundedFile(path, kLimit), FileTooLarge) << path << ", " << size << " bytes";
    }
    std::filesystem::remove(file);
  }
}

TEST(BoundedFile, TellsAFileThatCannotBeOpenedAndLetsTheReaderRefuseByItsStatus) {
  try {
    ReadBoundedFile(ddc::test::TempPath("missing"), kLimit);
    ADD_FAILURE() << "a missing file was read";
  } catch (const FileUnreadable& error) {
    EXPECT_EQ(error.ErrorNumber(), ENOENT);
  }
  const auto file = FileOf("kept");
  std::filesystem::permissions(file, std::filesystem::perms::owner_read);
  mode_t seen = 0;
  const auto refuse_read_only = [&](const struct stat& status) {
    seen = status.st_mode & 0777;
    if (!(status.st_mode & S_IWUSR)) throw std::invalid_argument("read-only");
  };
  EXPECT_THROW(ReadBoundedFile(file, kLimit, refuse_read_only), std::invalid_argument);
  EXPECT_EQ(seen, 0400u);
  std::filesystem::remove(file);
}

}  // namespace

}  // namespace bounded_file_test
