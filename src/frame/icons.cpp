/*
 * Turns two hand-drawn character grids into 24-bit RGB pictures. Each character in a row is a key
 * into a small palette. Compile-time checks reject any grid that is not square or that uses a key
 * missing from the palette. Decoding walks the rows from top to bottom and the characters from
 * left to right, appending three bytes per pixel, and each public call builds a new picture.
 */
#include "frame/icons.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace ddc::frame {

namespace {

// One palette entry: the character used in the grids and the three colour bytes it decodes to.
struct Colour {
  // Keys must differ from each other, because FindColour returns the first match and a repeated
  // key would never be reached.
  char key;
  std::uint8_t red, green, blue;
};

// '.' decodes to opaque white, not to transparency: the pictures carry no alpha. For example, 'y'
// decodes to the bytes 240, 200, 40.
constexpr std::array kPalette{
    Colour{'.', 255, 255, 255},  // background
    Colour{'k', 24, 24, 28},     // outline
    Colour{'h', 62, 104, 168},   // housing and badge blue
    Colour{'H', 36, 64, 112},    // blue in shade
    Colour{'l', 132, 168, 216},  // blue in light
    Colour{'d', 164, 206, 128},  // display
    Colour{'D', 44, 84, 44},     // display frame and segments
    Colour{'s', 184, 186, 192},  // stainless steel
    Colour{'S', 118, 120, 128},  // steel in shade
    Colour{'w', 238, 240, 244},  // white
    Colour{'b', 52, 136, 224},   // microwave
    Colour{'y', 240, 200, 40},   // the plus of the badge
};

// 32 x 32: the maker's badge.
constexpr std::array<std::string_view, 32> kManufacturerEmblem{
    "...hhhhhhhhhhhhhhhhhhhhhhhhhh...",
    ".hhhhhhhhhhhhhhhhhhhhhhhhhhhhhh.",
    ".hhhhhhhhhhhhhhhhhhhhhhhhhhhhhh.",
    "hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhh",
    "hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhh",
    "hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhh",
    "hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhh",
    "hhhwwwwwwhhhhhhhhhhhwwhhhhhwwhhh",
    "hhhwwhhhwwhhhhhhhhhhwwwhhhwwwhhh",
    "hhhwwhhhwwhhhhyyhhhhwwwwhwwwwhhh",
    "hhhwwhhwwhhhhhyyhhhhwwhwwwhwwhhh",
    "hhhwwwwwhhhhyyyyyyhhwwhhwhhwwhhh",
    "hhhwwhhwwhhhyyyyyyhhwwhhhhhwwhhh",
    "hhhwwhhhwwhhhhyyhhhhwwhhhhhwwhhh",
    "hhhwwhhhwwhhhhyyhhhhwwhhhhhwwhhh",
    "hhhwwhhhwwhhhhhhhhhhwwhhhhhwwhhh",
    "hhhwwwwwwhhhhhhhhhhhwwhhhhhwwhhh",
    "hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhh",
    "hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhh",
    "hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhh",
    "hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhh",
    "HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH",
    "HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH",
    "HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH",
    "HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH",
    "HHHHHHHHlllHHHHHlllHHHHHlllHHHHH",
    "HHHlHHHlHHHlHHHlHHHlHHHlHHHlHHHH",
    "HHHHlllHHHHHlllHHHHHlllHHHHHlHHH",
    "HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH",
    ".HHHHHHHHHHHHHHHHHHHHHHHHHHHHHH.",
    ".HHHHHHHHHHHHHHHHHHHHHHHHHHHHHH.",
    "...HHHHHHHHHHHHHHHHHHHHHHHHHH...",
};

// 48 x 48: the transmitter, housing with display on top, flange, horn antenna, emitted waves.
constexpr std::array<std::string_view, 48> kDevicePicture{
    "................................................",
    ".............kkkkkkkkkkkkkkkkkkkkkk.............",
    "...........kklhhhhhhhhhhhhhhhhhhhHHkk...........",
    "..........kllhhhhhhhhhhhhhhhhhhhhhHHHk..........",
    ".........kllhhhhhhhhhhhhhhhhhhhhhhhHHHk.........",
    ".........kHHHHHHHHHHHHHHHHHHHHHHHHHHHHk.........",
    ".........kllhhhhhhhhhhhhhhhhhhhhhhhHHHk.........",
    ".........kllhhhDDDDDDDDDDDDDDDDDDhhHHHk.........",
    ".........kllhhhDddddddddddddddddDhhHHHk.........",
    ".........kllhhhDdDDDDDDdddddddddDhhHHHk.........",
    ".........kllhhhDdDDDDDDDDDDdddddDhhHHHk.........",
    ".........kllhhhDdDDDDDDDDDDdddddDhhHHHkkkkkk....",
    ".........kllhhhDdDDDDDDDDDDDDDDdDhhHHHkkwsskk...",
    ".........kllhhhDddddddddddddddddDhhHHHkkwsskk...",
    ".........kllhhhDDDDDDDDDDDDDDDDDDhhHHHkkwsskk...",
    ".........kllhhhhhhhhhhhhhhhhhhhhhhhHHHkkkkkk....",
    ".........kllhhhhkkkkhhkkkkhhkkkkhhhHHHk.........",
    ".........kllhhhhkkkkhhkkkkhhkkkkhhhHHHk.........",
    ".........kllhhhhhhhhhhhhhhhhhhhhhhhHHHk.........",
    "..........kkkkkkkkkkkkkkkkkkkkkkkkkkkk..........",
    "...................kkkkkkkkkk...................",
    "...................kwssssssSk...................",
    "...................kwssssssSk...................",
    "...................kkkkkkkkkk...................",
    "...........kkkkkkkkkkkkkkkkkkkkkkkkkk...........",
    "...........kwwwwwwwwwwwwwwwwwwwwwwwwk...........",
    "...........kssSssssssssssssssssssSssk...........",
    "...........kkkkkkkkkkkkkkkkkkkkkkkkkk...........",
    "..................kwwsssssSSSk..................",
    ".................kwwsssssssSSSk.................",
    ".................kwwsssssssSSSk.................",
    "................kwwsssssssssSSSk................",
    "................kwwsssssssssSSSk................",
    "...............kwwsssssssssssSSSk...............",
    "..............kwwsssssssssssssSSSk..............",
    "..............kwwsssssssssssssSSSk..............",
    ".............kwwsssssssssssssssSSSk.............",
    "............kwwsssssssssssssssssSSSk............",
    "............kwwsssssssssssssssssSSSk............",
    "...........kwwsssssssssssssssssssSSSk...........",
    "...........kwwsssssssssssssssssssSSSk...........",
    "..........kkkkkkkkkkkkkkkkkkkkkkkkkkkk..........",
    "..........b...bb....bbbbbbbb....bb...b..........",
    "..........bb...bbb............bbb...bb..........",
    "...........bb....bbbb......bbbb....bb...........",
    ".............bb.....bbbbbbbb.....bb.............",
    "..............bbb..............bbb..............",
    "................bbbb........bbbb................",
};

// A linear search over the palette, constexpr so that the static_asserts below can use it at
// compile time.
constexpr const Colour* FindColour(char key) {
  const auto* found = std::find_if(kPalette.begin(), kPalette.end(), [key](const Colour& c) { return c.key == key; });
  // An unknown key gives nullptr, which IsDrawnWell reads as false.
  return found == kPalette.end() ? nullptr : found;
}

// Square, and every pixel a palette colour.
template <std::size_t Size>
constexpr bool IsDrawnWell(const std::array<std::string_view, Size>& rows) {
  // Each row's length must equal Size, the number of rows, which makes the grid square.
  return std::all_of(rows.begin(), rows.end(), [](std::string_view row) {
    // The pointer from FindColour converts to bool, so any key missing from the palette makes the
    // whole check false.
    return row.size() == Size && std::all_of(row.begin(), row.end(), [](char key) { return FindColour(key); });
  });
}
// A stray character, or a row of 31 or 33 characters, stops the build here instead of reaching
// Decode.
static_assert(IsDrawnWell(kManufacturerEmblem));
static_assert(IsDrawnWell(kDevicePicture));

// Any new grid passed to Decode needs its own static_assert like the two above, because Decode
// relies on that check.
template <std::size_t Size>
std::shared_ptr<Picture> Decode(const std::array<std::string_view, Size>& rows) {
  auto picture = std::make_shared<Picture>();
  // Width and height are both the row count, which IsDrawnWell has proved is also each row's
  // length.
  picture->width = picture->height = static_cast<std::int32_t>(Size);
  // Three bytes per pixel with no padding between rows: the 32 x 32 emblem holds 3072 bytes and
  // the 48 x 48 picture holds 6912.
  picture->bits_per_pixel = 24;
  // Reserving the exact size up front means the inserts below never reallocate.
  picture->pixels.reserve(Size * Size * 3);
  for (std::string_view row : rows) {
    for (char key : row) {
      // Dereferenced without a null check; the static_asserts guarantee that every key in both
      // grids is in the palette.
      const Colour& colour = *FindColour(key);
      // Bytes go in red, green, blue order, one pixel after another, row by row.
      picture->pixels.insert(picture->pixels.end(), {colour.red, colour.green, colour.blue});
    }
  }
  return picture;
}

}  // namespace

// Decodes again on every call; nothing is cached, so two callers never share one picture.
std::shared_ptr<Picture> ManufacturerEmblem() { return Decode(kManufacturerEmblem); }

std::shared_ptr<Picture> DevicePicture() { return Decode(kDevicePicture); }

}  // namespace ddc::frame
