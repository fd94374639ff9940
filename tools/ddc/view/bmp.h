#pragma once
// Pictures of the component as files a person can open.

#include <filesystem>
#include <string>

#include "ddc/IKernelInformation.h"

namespace ddc::tool {

// Writes a 24-bit picture as an uncompressed BMP file. Throws std::runtime_error when the
// picture is not 24 bits per pixel, its pixels do not fill it, or the file cannot be written.
void WriteBmp(const std::filesystem::path& path, const Picture& picture);

// The 24-bit picture as a PNG file's bytes (8-bit RGB, no interlace), what a browser shows.
// Throws std::runtime_error as WriteBmp does.
std::string PngOf(const Picture& picture);

}  // namespace ddc::tool
