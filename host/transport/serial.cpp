#include "host/transport/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/hart/frame.h"

namespace ddc::transport {

namespace {

using Clock = std::chrono::steady_clock;

// While nobody holds the other end of a pseudo-terminal, the server looks again this often.
constexpr std::chrono::milliseconds kHangupPause{50};
constexpr std::size_t kReadChunk = 256;

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// Picks frames out of what a line delivers: preambles and anything that cannot begin a frame are
// passed over.
class FrameCollector {
 public:
  void Add(const hart::Bytes& bytes) { pending_.insert(pending_.end(), bytes.begin(), bytes.end()); }
  bool Partial() const { return !pending_.empty(); }
  void Clear() { pending_.clear(); }

  std::optional<hart::Bytes> Next() {
    while (true) {
      pending_.erase(pending_.begin(), pending_.end() - static_cast<std::ptrdiff_t>(hart::WithoutPreambles(pending_).size()));
      if (pending_.empty()) return std::nullopt;
      std::optional<std::size_t> size;
      try {
        size = hart::FrameSize(pending_);
      } catch (const hart::FrameError&) {
        pending_.erase(pending_.begin());  // noise
        continue;
      }
      if (!size || pending_.size() < *size) return std::nullopt;
      hart::Bytes frame(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(*size));
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(*size));
      return frame;
    }
  }

 private:
  hart::Bytes pending_;
};

constexpr auto kForever = Clock::time_point::max();

int Milliseconds(Clock::time_point deadline) {
  if (deadline == kForever) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::max<decltype(left)>(left, 0));
}

}  // namespace

// An open terminal in raw mode with the line settings of a HART modem.
class Tty {
 public:
  enum class Outcome { kBytes, kTimeout, kWoken, kHangup };

  Tty(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~Tty() { close(fd_); }
  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;

  static std::unique_ptr<Tty> Open(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw TransportError(SystemError("cannot open " + path));
    auto tty = std::make_unique<Tty>(fd, path);
    tty->SetUp();
    return tty;
  }

  void Discard() { tcflush(fd_, TCIFLUSH); }

  // With RTS raised while the bytes go out.
  void Send(hart::ByteView bytes) {
    SetRts(true);
    while (!bytes.empty()) {
      const auto written = write(fd_, bytes.data(), bytes.size());
      if (written > 0) {
        bytes = bytes.subspan(static_cast<std::size_t>(written));
      } else if (errno == EAGAIN) {
        pollfd out{fd_, POLLOUT, 0};
        poll(&out, 1, -1);
      } else if (errno != EINTR) {
        SetRts(false);
        Fail("cannot write to " + name_);
      }
    }
    tcdrain(fd_);
    SetRts(false);
  }

  // Appends what arrives before the deadline (kForever: as long as it takes) or a byte on `wake`.
  Outcome Read(hart::Bytes& into, Clock::time_point deadline, int wake = -1) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake, POLLIN, 0}};
    const int ready = poll(fds, wake >= 0 ? 2 : 1, Milliseconds(deadline));
    if (ready < 0 && errno == EINTR) return Read(into, deadline, wake);
    if (ready < 0) Fail("cannot read from " + name_);
    if (ready == 0) return Outcome::kTimeout;
    if (wake >= 0 && fds[1].revents != 0) return Outcome::kWoken;
    std::uint8_t chunk[kReadChunk];
    const auto got = read(fd_, chunk, sizeof chunk);
    if (got > 0) {
      into.insert(into.end(), chunk, chunk + got);
      return Outcome::kBytes;
    }
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return Read(into, deadline, wake);
    return Outcome::kHangup;  // end of file, or EIO on a pseudo-terminal nobody holds
  }

 private:
  void SetUp() {
    termios line{};
    if (tcgetattr(fd_, &line) != 0) Fail("cannot set up " + name_);
    cfmakeraw(&line);
    cfsetispeed(&line, B1200);
    cfsetospeed(&line, B1200);
    line.c_cflag |= CS8 | PARENB | PARODD | CLOCAL | CREAD;
    line.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | CRTSCTS);
    line.c_iflag |= INPCK | IGNPAR;  // a character with a parity error is dropped: the frame fails its checksum
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
    if (tcsetattr(fd_, TCSANOW, &line) != 0 && !Holds(line)) Fail("cannot set up " + name_);
  }

  // The settings are in force, parity aside: a pseudo-terminal has no parity to keep, and some
  // refuse to be asked for it once more.
  bool Holds(const termios& wanted) const {
    constexpr tcflag_t kParity = PARENB | PARODD;
    termios now{};
    return tcgetattr(fd_, &now) == 0 && now.c_iflag == wanted.c_iflag && now.c_oflag == wanted.c_oflag &&
           (now.c_cflag | kParity) == (wanted.c_cflag | kParity) && now.c_lflag == wanted.c_lflag &&
           cfgetispeed(&now) == cfgetispeed(&wanted) && cfgetospeed(&now) == cfgetospeed(&wanted);
  }

  // A port without modem lines (a pseudo-terminal, many USB modems) has no RTS to key.
  void SetRts(bool on) {
    int bits = TIOCM_RTS;
    ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits);
  }

  [[noreturn]] static void Fail(const std::string& what) { throw TransportError(SystemError(what)); }

  int fd_;
  std::string name_;
};

SerialModem::SerialModem(const std::string& path, SerialOptions options) : tty_(Tty::Open(path)), options_(options) {}

SerialModem::~SerialModem() = default;

std::optional<hart::Bytes> SerialModem::Exchange(hart::ByteView request) {
  std::optional<hart::FrameError> unreadable;
  for (int n = 0; n < options_.tries; ++n) {
    tty_->Discard();  // what is left of an earlier answer
    tty_->Send(request);
    auto reply = Receive(request);
    if (!reply) continue;
    try {
      hart::DecodeFrame(*reply);
      return reply;
    } catch (const hart::FrameError& error) {
      unreadable = error;
    }
  }
  if (unreadable) throw *unreadable;
  return std::nullopt;
}

// The first frame that is not the request itself (some modems hear their own carrier).
std::optional<hart::Bytes> SerialModem::Receive(hart::ByteView request) {
  const auto sent = hart::WithoutPreambles(request);
  FrameCollector collector;
  auto deadline = Clock::now() + options_.reply_timeout;
  while (true) {
    hart::Bytes bytes;
    if (tty_->Read(bytes, deadline) != Tty::Outcome::kBytes) return std::nullopt;
    collector.Add(bytes);
    while (auto frame = collector.Next())
      if (!std::equal(frame->begin(), frame->end(), sent.begin(), sent.end())) return frame;
    deadline = Clock::now() + options_.character_gap;
  }
}

SerialServer::SerialServer(FrameHandler& device, const std::string& path, SerialOptions options)
    : device_(device), tty_(Tty::Open(path)), options_(options) {
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) throw TransportError(SystemError("cannot serve " + path));
}

SerialServer::SerialServer(FrameHandler& device, int fd, SerialOptions options)
    : device_(device), tty_(std::make_unique<Tty>(fd, "terminal " + std::to_string(fd))), options_(options) {
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) throw TransportError(SystemError("cannot serve a terminal"));
}

SerialServer::~SerialServer() {
  close(wake_[0]);
  close(wake_[1]);
}

void SerialServer::Run() {
  FrameCollector collector;
  while (true) {
    hart::Bytes bytes;
    const auto deadline = collector.Partial() ? Clock::now() + options_.character_gap : kForever;
    switch (tty_->Read(bytes, deadline, wake_[0])) {
      case Tty::Outcome::kWoken: return;
      case Tty::Outcome::kTimeout: collector.Clear(); continue;  // a frame cut short
      case Tty::Outcome::kHangup: {
        pollfd wake{wake_[0], POLLIN, 0};
        if (poll(&wake, 1, static_cast<int>(kHangupPause.count())) > 0) return;
        continue;
      }
      case Tty::Outcome::kBytes: break;
    }
    collector.Add(bytes);
    while (auto frame = collector.Next())
      if (auto reply = device_.Handle(*frame)) tty_->Send(*reply);
  }
}

void SerialServer::Stop() {
  const char stop = 1;
  [[maybe_unused]] const auto ignored = write(wake_[1], &stop, 1);
}

}  // namespace ddc::transport
