#pragma once
// HART bytes, the codec's errors and a bounds-checked frame reader: running short is an error
// naming what was being read, never a read past the buffer.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace ddc::hart {

// Anything the codec refuses.
class CodecError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A frame that is malformed or truncated.
class FrameError : public CodecError {
 public:
  using CodecError::CodecError;
};

// Data that does not fit the items of a command, or a value that cannot be sent.
class DataError : public CodecError {
 public:
  using CodecError::CodecError;
};

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// A byte as messages show it: "0x4F".
inline std::string HexByte(std::uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", unsigned{value});
  return text;
}

// Reads a frame front to back; a read beyond its end is a FrameError.
class FrameReader {
 public:
  explicit FrameReader(ByteView bytes) : bytes_(bytes) {}

  std::uint8_t Byte(const std::string& field) { return Take(1, field)[0]; }
  ByteView Take(std::size_t count, const std::string& field) {
    if (count > Remaining())
      throw FrameError("frame ends after " + std::to_string(bytes_.size()) + " bytes: " + field + " needs " +
                       std::to_string(count) + ", " + std::to_string(Remaining()) + " left");
    auto out = bytes_.subspan(at_, count);
    at_ += count;
    return out;
  }
  std::size_t Remaining() const { return bytes_.size() - at_; }
  std::size_t Position() const { return at_; }

 private:
  ByteView bytes_;
  std::size_t at_ = 0;
};

}  // namespace ddc::hart
