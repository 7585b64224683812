/*
 * Turns raw pixels into the bytes of a PNG file in memory, using libspng. `solid_png` fills a
 * buffer for `encode_png`, which fixes the format to 8-bit RGBA and passes it on to
 * `encode_png_samples`, the only function that talks to the library. An image that can't be
 * encoded ends the program.
 */
#include "testing/png.h"

#include <spng.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace loam::testing {

std::vector<std::uint8_t> encode_png(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgba) {
  return encode_png_samples(width, height, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8, rgba);
}

std::vector<std::uint8_t> encode_png_samples(std::uint32_t width, std::uint32_t height, std::uint8_t color_type,
                                             std::uint8_t bit_depth, const std::vector<std::uint8_t>& samples,
                                             const std::vector<std::array<std::uint8_t, 3>>& palette) {
  // The deleter frees the encoder when the function returns.
  std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), &spng_ctx_free);
  // Has to be set before encoding, or there would be no buffer to fetch at the end.
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr header{};
  header.width = width;
  header.height = height;
  header.bit_depth = bit_depth;
  header.color_type = color_type;
  spng_set_ihdr(ctx.get(), &header);
  // The palette must be in place before the image is encoded. `entries` has room for 256 colours,
  // so a longer palette must not be passed.
  if (!palette.empty()) {
    spng_plte plte{};
    plte.n_entries = static_cast<std::uint32_t>(palette.size());
    for (std::size_t i = 0; i < palette.size(); ++i) {
      plte.entries[i].red = palette[i][0];
      plte.entries[i].green = palette[i][1];
      plte.entries[i].blue = palette[i][2];
    }
    spng_set_plte(ctx.get(), &plte);
  }
  if (int error = spng_encode_image(ctx.get(), samples.data(), samples.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE)) {
    std::fprintf(stderr, "encode_png: %s\n", spng_strerror(error));
    std::abort();
  }
  std::size_t size = 0;
  int error = 0;
  void* buffer = spng_get_png_buffer(ctx.get(), &size, &error);
  std::vector<std::uint8_t> bytes(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + size);
  // The library hands over ownership of this buffer, so it is freed here, once its bytes have been
  // copied.
  std::free(buffer);
  return bytes;
}

std::vector<std::uint8_t> solid_png(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba) {
  std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4);
  // Each pixel takes four bytes, so i % 4 selects the channel: bytes 20 to 23 are red, green, blue
  // and alpha of pixel 5.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = rgba[i % 4];
  return encode_png(width, height, pixels);
}

}  // namespace loam::testing
