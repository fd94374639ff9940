#include "state_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

namespace ddc::tool {

namespace {

constexpr off_t kServedByte = 0x7FFFFFFF;  // far beyond any state, so it never meets a byte of one
constexpr auto kRetry = std::chrono::milliseconds(20);

std::runtime_error StateFileError(const std::string& what, const std::filesystem::path& file) {
  return std::runtime_error(what + " " + file.string() + ": " + std::strerror(errno));
}

struct flock ServedRange(short type) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = kServedByte;
  range.l_len = 1;
  return range;
}

bool Served(int fd) {
  auto range = ServedRange(F_WRLCK);
  return ::fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
}

// Whether fd is still the file the name refers to (a holder may have renamed a new one over it).
bool StillNamed(int fd, const std::filesystem::path& file) {
  struct stat opened {}, named {};
  return ::fstat(fd, &opened) == 0 && ::stat(file.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

}  // namespace

StateLock::StateLock(std::filesystem::path file, StateHolder holder) : file_(std::move(file)), holder_(holder) {
  const auto deadline = std::chrono::steady_clock::now() + kStateLockWait;
  for (;;) {
    int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    bool created = false;
    if (fd < 0 && errno == ENOENT) {
      fd = ::open(file_.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, kNewStateMode);
      if (fd < 0 && errno == EEXIST) continue;  // another process created it meanwhile
      created = true;
    }
    if (fd < 0) throw StateFileError(created ? "cannot create state file" : "cannot open state file", file_);
    if (TryLock(fd)) {
      if (StillNamed(fd, file_)) {
        fd_ = fd;
        created_ = created;
        return;
      }
    } else if (Served(fd)) {
      ::close(fd);
      throw std::runtime_error("state file " + file_.string() +
                               " is in use by a ddc that serves it (simulate or serve); reach the device through "
                               "that server or stop it first");
    } else if (std::chrono::steady_clock::now() > deadline) {
      ::close(fd);
      throw std::runtime_error("state file " + file_.string() + " is still in use by another ddc after " +
                               std::to_string(kStateLockWait.count()) + " s");
    }
    ::close(fd);
    std::this_thread::sleep_for(kRetry);
  }
}

StateLock::~StateLock() {
  struct stat held {};
  if (created_ && ::fstat(fd_, &held) == 0 && held.st_size == 0 && StillNamed(fd_, file_)) ::unlink(file_.c_str());
  ::close(fd_);
}

// The served mark is taken after the flock, so a process that sees the flock taken but no mark
// yet keeps looking, and sees the mark on its next try.
bool StateLock::TryLock(int fd) const {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
  auto range = ServedRange(F_RDLCK);
  if (holder_ == StateHolder::kServer && ::fcntl(fd, F_OFD_SETLK, &range) != 0) {
    ::flock(fd, LOCK_UN);
    return false;
  }
  return true;
}

void StateLock::MoveTo(int fd) {
  if (!TryLock(fd)) {
    ::close(fd);
    throw StateFileError("cannot lock the new state file for", file_);
  }
  ::close(fd_);
  fd_ = fd;
  created_ = false;
}

}  // namespace ddc::tool
