#pragma once
// One process at a time on a state file. A command holds it for its run (from reading the file to
// writing it back), a server (ddc simulate, ddc serve) for its life. The lock is flock on the file
// itself; a server also holds a read lock on one byte (an open-file-description lock, which flock
// does not see) that marks it as served, so that another process is refused at once instead of
// waiting for a server that may run for days. A command waits for another command a bounded time.
// The file is replaced by renaming a new one over it, so the holder moves its lock to the new file
// before the rename, and a waiter that finds the name moved on locks the new file instead.

#include <sys/types.h>

#include <chrono>
#include <filesystem>

namespace ddc::tool {

enum class StateHolder { kCommand, kServer };

// A new state file's mode: a state may hold the unlock codes.
inline constexpr mode_t kNewStateMode = 0600;

// How long a command waits for another command to let the file go.
inline constexpr std::chrono::seconds kStateLockWait{30};

class StateLock {
 public:
  // Locks the file, creating it empty (mode 0600) when it is missing. std::runtime_error at once
  // when a server holds it, after kStateLockWait when a command still does, or when it cannot be
  // opened or created.
  StateLock(std::filesystem::path file, StateHolder holder);
  // Unlocks; removes the file when this lock created it and it is still empty.
  ~StateLock();
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;

  // The locked file, open for reading.
  int Fd() const { return fd_; }
  // Whether the file was missing and this lock created it.
  bool Created() const { return created_; }
  // Takes over `fd`, a new file about to be renamed over the locked one: it is locked in the same
  // way first, then the old one is let go.
  void MoveTo(int fd);

 private:
  bool TryLock(int fd) const;

  std::filesystem::path file_;
  StateHolder holder_;
  int fd_ = -1;
  bool created_ = false;
};

}  // namespace ddc::tool
