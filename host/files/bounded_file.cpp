/*
 * Reads a named file whole through one descriptor and refuses it when it holds more than the
 * caller's limit. The steps run in order: open, fstat on that same descriptor, the caller's status
 * check, a size check for regular files, then a read of at most one byte beyond the limit.
 */
#include "host/files/bounded_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ddc::files {

namespace {

// Closes the descriptor however the read ends.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { ::close(fd_); }
  int Get() const { return fd_; }

 private:
  int fd_;
};

// Up to `limit` + 1 bytes, so that a longer file shows.
std::string ReadUpTo(const std::filesystem::path& file, int fd, std::size_t limit) {
  // The extra byte is a sentinel: getting limit + 1 bytes proves the file too large without
  // reading the rest.
  std::string text(limit + 1, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const auto read = ::read(fd, text.data() + got, text.size() - got);
    if (read == 0) break;
    // EINTR retries the read; any other failure throws with its errno.
    if (read < 0 && errno != EINTR) throw FileUnreadable(file, errno);
    if (read > 0) got += static_cast<std::size_t>(read);
  }
  text.resize(got);
  return text;
}

}  // namespace

FileUnreadable::FileUnreadable(const std::filesystem::path& file, int error_number)
    : FileError(file.string() + " cannot be read: " + std::strerror(error_number)), error_number_(error_number) {}

FileTooLarge::FileTooLarge(const std::filesystem::path& file, std::size_t limit)
    : FileError(file.string() + " is larger than " + std::to_string(limit) + " bytes") {}

bool PrivateToOwner(const struct stat& status) { return (status.st_mode & (S_IRWXG | S_IRWXO)) == 0; }

std::string ReadBoundedFile(const std::filesystem::path& file, std::size_t limit, const StatusCheck& check) {
  const Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) throw FileUnreadable(file, errno);
  struct stat status {};
  if (::fstat(fd.Get(), &status) != 0) throw FileUnreadable(file, errno);
  if (check) check(status);
  // Only a regular file's st_size gives its length; a pipe, or a file that grew after fstat, is
  // caught by the read's sentinel instead.
  if (S_ISREG(status.st_mode) && static_cast<std::size_t>(status.st_size) > limit) throw FileTooLarge(file, limit);
  auto text = ReadUpTo(file, fd.Get(), limit);
  if (text.size() > limit) throw FileTooLarge(file, limit);
  return text;
}

}  // namespace ddc::files
