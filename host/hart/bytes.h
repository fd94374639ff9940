#pragma once
// Bounds-checked reading and writing of HART bytes, and the codec's errors. Nothing here reads
// past the buffer it was given: running short is an error naming what was being read.

#include <cstddef>
#include <cstdint>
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

// Reads a buffer front to back; a read beyond its end throws Error.
template <class Error>
class Reader {
 public:
  // `what` names the buffer in messages ("frame", "reply data").
  Reader(ByteView bytes, std::string what) : bytes_(bytes), what_(std::move(what)) {}

  std::uint8_t Byte(const std::string& field) { return Take(1, field)[0]; }
  ByteView Take(std::size_t count, const std::string& field) {
    if (count > Remaining())
      throw Error(what_ + " ends after " + std::to_string(bytes_.size()) + " bytes: " + field + " needs " +
                  std::to_string(count) + ", " + std::to_string(Remaining()) + " left");
    auto out = bytes_.subspan(at_, count);
    at_ += count;
    return out;
  }
  std::size_t Remaining() const { return bytes_.size() - at_; }
  std::size_t Position() const { return at_; }

 private:
  ByteView bytes_;
  std::string what_;
  std::size_t at_ = 0;
};

using FrameReader = Reader<FrameError>;
using DataReader = Reader<DataError>;

}  // namespace ddc::hart
