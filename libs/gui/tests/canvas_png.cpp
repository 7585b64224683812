/*
 * Encodes a canvas to PNG bytes in memory with libspng, then writes them to disk in one go.
 * write_canvas_png reports a failure as text from whichever step stops it, and dump_canvas builds
 * on it to give a failing test one string to print: the file's path or the problem.
 */
#include "gui/tests/canvas_png.h"

#include <spng.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/stdio_file.h"

namespace loam::testing {

std::string write_canvas_png(const Canvas& canvas, const std::filesystem::path& path) {
  if (canvas.width <= 0 || canvas.height <= 0) return "empty canvas";
  std::vector<std::uint8_t> rgba;
  rgba.reserve(canvas.pixels.size() * 4);
  for (std::uint32_t pixel : canvas.pixels) {
    // Canvas words hold alpha, red, green and blue from the top byte down, but PNG wants red,
    // green, blue, alpha: 0x80FF0000 becomes FF 00 00 80.
    rgba.push_back(static_cast<std::uint8_t>(pixel >> 16));
    rgba.push_back(static_cast<std::uint8_t>(pixel >> 8));
    rgba.push_back(static_cast<std::uint8_t>(pixel));
    rgba.push_back(static_cast<std::uint8_t>(pixel >> 24));
  }
  std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
  if (!ctx) return "cannot create PNG encoder";
  // Has to be set before encoding, or there is no buffer to fetch afterwards.
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(canvas.width);
  ihdr.height = static_cast<std::uint32_t>(canvas.height);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  spng_set_ihdr(ctx.get(), &ihdr);
  if (int rc = spng_encode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE); rc != 0) {
    return spng_strerror(rc);
  }
  std::size_t size = 0;
  int rc = 0;
  // libspng hands ownership of this buffer to the caller, hence std::free beside the context's own
  // deleter.
  std::unique_ptr<void, decltype(&std::free)> png(spng_get_png_buffer(ctx.get(), &size, &rc), std::free);
  if (!png) return spng_strerror(rc);
  std::unique_ptr<std::FILE, decltype(&std::fclose)> file(platform::open_stdio(path, "wb"), std::fclose);
  if (!file || std::fwrite(png.get(), 1, size, file.get()) != size) return "cannot write " + path.string();
  return {};
}

std::string dump_canvas(const Canvas& canvas, const std::string& name) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / (name + ".png");
  const std::string problem = write_canvas_png(canvas, path);
  return problem.empty() ? path.string() : problem;
}

}  // namespace loam::testing
