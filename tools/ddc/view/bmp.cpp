/*
 * Encodes a 24-bit Picture either as a BMP file on disk or as PNG bytes in memory. CheckPicture
 * runs first on both paths, so neither encoder sees a picture whose pixel buffer does not fill it.
 * The PNG is the signature followed by IHDR, IDAT and IEND chunks, each framed by PutChunk with
 * its length and CRC; IDAT holds the rows, each after a filter byte, compressed by zlib. The BMP
 * is a 54-byte header followed by rows written bottom-up in BGR order, each padded to 4 bytes.
 */
#include "bmp.h"

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace ddc::tool {

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";
constexpr std::uint8_t kBitDepth = 8;
constexpr std::uint8_t kTrueColour = 2;
constexpr char kNoFilter = 0;

void PutBigEndian(std::string& out, std::uint32_t value) {
  // Most significant byte first, as PNG requires: 0x0000000D gives 00 00 00 0D.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

// Length, type, data and the CRC of type and data.
void PutChunk(std::string& out, std::string_view type, const std::string& data) {
  // The length counts the data only, not the type or the CRC.
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const auto start = out.size();
  out.append(type);
  out.append(data);
  const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + start);
  // The CRC covers type and data, from start to the end of out. For IEND that is just the four
  // type bytes, after a length of 0.
  PutBigEndian(out, static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(out.size() - start))));
}

std::string PngHeader(const Picture& picture) {
  std::string header;
  PutBigEndian(header, static_cast<std::uint32_t>(picture.width));
  PutBigEndian(header, static_cast<std::uint32_t>(picture.height));
  // 13 bytes in all: width 4, height 4, then depth, colour type, compression, filter and
  // interlace, one byte each.
  header += {static_cast<char>(kBitDepth), static_cast<char>(kTrueColour), 0, 0, 0};  // deflate, filter, no interlace
  return header;
}

// Each row after its filter byte, compressed as one zlib stream.
std::string PngImageData(const Picture& picture) {
  // Three bytes a pixel, with no padding between rows in the buffer.
  const auto row = static_cast<std::size_t>(picture.width) * 3;
  std::string raw;
  for (std::size_t y = 0; y < static_cast<std::size_t>(picture.height); ++y) {
    raw.push_back(kNoFilter);
    raw.append(reinterpret_cast<const char*>(&picture.pixels[y * row]), row);
  }
  // compressBound gives the largest size compress can produce. compress sets size to the bytes it
  // actually wrote, and the resize trims packed to that.
  auto size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(size, '\0');
  if (compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
               static_cast<uLong>(raw.size())) != Z_OK)
    throw std::runtime_error("the picture cannot be compressed");
  packed.resize(size);
  return packed;
}

void PutLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void CheckPicture(const Picture& picture) {
  if (picture.bits_per_pixel != 24) throw std::runtime_error("only 24-bit pictures can be written");
  // The buffer must hold exactly width × height × 3 bytes: a 2 × 2 picture needs 12.
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3)
    throw std::runtime_error("picture pixels do not match its size");
}

std::vector<std::uint8_t> Headers(const Picture& picture, std::uint32_t image_size) {
  std::vector<std::uint8_t> out = {'B', 'M'};
  // File size: the 14-byte and 40-byte headers plus the padded pixel data.
  PutLittleEndian(out, kFileHeaderSize + kInfoHeaderSize + image_size, 4);
  PutLittleEndian(out, 0, 4);  // reserved
  // Offset to the pixels: 54, straight after the two headers.
  PutLittleEndian(out, kFileHeaderSize + kInfoHeaderSize, 4);
  PutLittleEndian(out, kInfoHeaderSize, 4);
  PutLittleEndian(out, static_cast<std::uint32_t>(picture.width), 4);
  PutLittleEndian(out, static_cast<std::uint32_t>(picture.height), 4);  // positive: rows bottom-up
  PutLittleEndian(out, 1, 2);                                             // planes
  PutLittleEndian(out, 24, 2);
  PutLittleEndian(out, 0, 4);  // uncompressed
  PutLittleEndian(out, image_size, 4);
  PutLittleEndian(out, 2835, 4);  // 72 dpi, both directions
  PutLittleEndian(out, 2835, 4);
  PutLittleEndian(out, 0, 4);  // no palette
  PutLittleEndian(out, 0, 4);
  return out;
}

}  // namespace

void WriteBmp(const std::filesystem::path& path, const Picture& picture) {
  CheckPicture(picture);
  const auto width = static_cast<std::size_t>(picture.width);
  // Example: width 5 gives 15 bytes, and (15 + 3) & ~3 = 16, so one pad byte; width 4 gives 12
  // bytes and no padding.
  const std::size_t row_size = (width * 3 + 3) & ~std::size_t{3};  // rows padded to 4 bytes
  auto bytes = Headers(picture, static_cast<std::uint32_t>(row_size * static_cast<std::size_t>(picture.height)));
  // Counts y down from height − 1 to 0, so the top row of the picture ends up last, as a positive
  // BMP height requires.
  for (auto y = static_cast<std::size_t>(picture.height); y-- > 0;) {
    const auto* row = &picture.pixels[y * width * 3];
    for (std::size_t x = 0; x < width; ++x)
      bytes.insert(bytes.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});  // BMP keeps BGR
    // Zero bytes pad the row up to row_size.
    bytes.resize(bytes.size() + row_size - width * 3, 0);
  }
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The stream is checked only after the write, so a failure to open or to write gives the same
  // error.
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

std::string PngOf(const Picture& picture) {
  CheckPicture(picture);
  std::string png(kPngSignature);
  PutChunk(png, "IHDR", PngHeader(picture));
  PutChunk(png, "IDAT", PngImageData(picture));
  PutChunk(png, "IEND", "");
  return png;
}

}  // namespace ddc::tool
