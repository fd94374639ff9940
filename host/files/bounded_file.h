#pragma once
// Files read whole but bounded: every file a user names (configurations, device lists, key and
// password files) is refused beyond a size its reader chooses, before it is parsed. Each reader
// words its own refusals; these errors only tell it which one to give.

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace ddc::files {

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file could not be opened or read; the system's error number says why.
class FileUnreadable : public FileError {
 public:
  FileUnreadable(const std::filesystem::path& file, int error_number);
  int ErrorNumber() const { return error_number_; }

 private:
  int error_number_;
};

// The file holds more bytes than its reader takes.
class FileTooLarge : public FileError {
 public:
  FileTooLarge(const std::filesystem::path& file, std::size_t limit);
};

// No one but the file's owner may read, write or run it: a file of secrets nobody else can read,
// or slip secrets of their own into.
bool PrivateToOwner(const struct stat& status);

// Looks at the opened file's status before a byte is read; throws to refuse the file.
using StatusCheck = std::function<void(const struct stat&)>;

// The whole file, at most `limit` bytes, read through one descriptor, so that `check` sees the
// file that is read. Any file that can be read will do (a pipe as well); a regular file's size
// is refused before its bytes are read.
std::string ReadBoundedFile(const std::filesystem::path& file, std::size_t limit, const StatusCheck& check = {});

}  // namespace ddc::files
