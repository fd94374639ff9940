#pragma once
// Both ends of a pseudo-terminal for tests, the device side by its descriptor, the host side by
// its path.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <utility>

// The test holds the host side open as well, so the device side never sees a hang-up.
class PtyPair {
 public:
  PtyPair() : device_(posix_openpt(O_RDWR | O_NOCTTY)) {
    if (device_ < 0 || grantpt(device_) != 0 || unlockpt(device_) != 0) throw std::runtime_error("no pseudo-terminal");
    path_ = ptsname(device_);
    holder_ = open(path_.c_str(), O_RDWR | O_NOCTTY);
  }
  ~PtyPair() {
    close(holder_);
    if (device_ >= 0) close(device_);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& Path() const { return path_; }
  int Device() const { return device_; }
  // For a server that closes it.
  int ReleaseDevice() { return std::exchange(device_, -1); }

 private:
  int device_;
  std::string path_;
  int holder_ = -1;
};

