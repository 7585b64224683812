#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "gui/gui_image.h"
#include "resources/png.h"

// Every GUI image goes through the GUI decoder with its default bounds. Whatever the plain decoder
// reads, the screenshot writer's encoder must write, and that must read back as the same pixels.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  loam::fuzz::reached_reader();
  const auto input = loam::fuzz::bytes(data, size);
  (void)loam::decode_png_rgba(input);
  constexpr std::uint32_t kMaxSide = 4096;
  constexpr std::uint64_t kMaxBytes = 64ull << 20;
  auto image = loam::png::decode_rgba(input, kMaxSide, kMaxBytes);
  if (!image) return 0;
  auto encoded = loam::png::encode_rgba(image->width, image->height, image->pixels,
                                        {.fast_compression = true, .adaptive_filters = true});
  if (!encoded) std::abort();
  auto back = loam::png::decode_rgba(*encoded, kMaxSide, kMaxBytes);
  if (!back || !(*back == *image)) std::abort();
  return 0;
}
