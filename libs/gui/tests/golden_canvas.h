/*
 * One byte vector from canvas_rgba serves both as the source of any PNG that is written and as the
 * value the kept picture must decode to. An update run writes and returns before any comparison,
 * so it cannot report a difference.
 */
#pragma once

// Compares a drawn canvas with a picture kept beside the tests. A mismatch (or a missing picture)
// writes the drawn one to the temporary folder; LOAM_UPDATE_GOLDEN=1 rewrites the kept pictures.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "gui/canvas.h"
#include "gui/gui_image.h"
#include "testing/png.h"

namespace loam::testing {

// The canvas's 0xAARRGGBB pixels as RGBA bytes.
inline std::vector<std::uint8_t> canvas_rgba(const Canvas& canvas) {
  std::vector<std::uint8_t> rgba;
  rgba.reserve(canvas.pixels.size() * 4);
  for (const std::uint32_t pixel : canvas.pixels) {
    // Red, green, blue, then alpha, with the cast keeping the low byte of each shift: 0x80112233
    // becomes 11 22 33 80.
    for (const int shift : {16, 8, 0, 24}) rgba.push_back(static_cast<std::uint8_t>(pixel >> shift));
  }
  return rgba;
}

// The name forms both file names, so it has to be unique among the pictures. Failures are
// non-fatal, and a test can go on to check further canvases.
inline void expect_golden(const Canvas& canvas, const std::filesystem::path& golden_dir, const std::string& name) {
  const std::vector<std::uint8_t> rgba = canvas_rgba(canvas);
  const std::vector<std::uint8_t> png =
      encode_png(static_cast<std::uint32_t>(canvas.width), static_cast<std::uint32_t>(canvas.height), rgba);
  const auto write = [&](const std::filesystem::path& path) {
    // Binary mode keeps newline translation from altering PNG bytes on Windows.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  };
  const std::filesystem::path golden = golden_dir / (name + ".png");
  if (const char* update = std::getenv("LOAM_UPDATE_GOLDEN"); update != nullptr && std::string_view(update) == "1") {
    write(golden);
    return;
  }
  const std::filesystem::path drawn = std::filesystem::temp_directory_path() / (name + ".drawn.png");
  std::ifstream in(golden, std::ios::binary);
  if (!in) {
    write(drawn);
    ADD_FAILURE() << "no picture " << golden << "; drawn: " << drawn;
    return;
  }
  const std::vector<std::uint8_t> kept{std::istreambuf_iterator<char>(in), {}};
  const Result<GuiImage> expected = decode_png_rgba(kept);
  // Decoded pixels are compared, not file bytes, so a kept picture compressed differently still
  // matches. Sizes are checked too because 2x8 and 4x4 hold equally many bytes. The decoder's
  // default limit of 4096 a side applies to kept pictures.
  if (!expected || expected->width != static_cast<std::uint32_t>(canvas.width) ||
      expected->height != static_cast<std::uint32_t>(canvas.height) || expected->pixels != rgba) {
    write(drawn);
    ADD_FAILURE() << name << " differs from " << golden << "; drawn: " << drawn;
  }
}

}  // namespace loam::testing
