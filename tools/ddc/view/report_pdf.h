#pragma once
// A report printed to PDF by headless Chromium, where it is installed.

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace ddc::tool {

// What to tell a user without Chromium.
inline constexpr const char* kChromiumMissing =
    "no Chromium to print the PDF with: install it (Debian: sudo apt-get install chromium), or write the "
    "report as HTML (--html FILE) and print that from a browser";

// Chromium on PATH (chromium, else chromium-browser), if any.
std::optional<std::filesystem::path> FindChromium();

// Prints the HTML page to the PDF file on A4, as its print rules say. std::runtime_error with
// kChromiumMissing when there is no Chromium, and when it fails or takes longer than allowed.
void PrintToPdf(const std::string& html, const std::filesystem::path& pdf,
                std::chrono::milliseconds allowed = std::chrono::seconds(120));

}  // namespace ddc::tool
