#include <vector>

#include "fuzz/fuzz_support.h"
#include "gui/bitmap_font.h"
#include "gui/gui_image.h"

// The first two bytes give the sheet's size in 8-pixel cells (1 to 32 each way), so that documents
// whose grid fits it reach the glyph scan; the rest is the provider document.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  if (size < 2) return 0;
  loam::fuzz::reached_reader();
  const std::uint32_t width = 8 * (1 + data[0] % 32), height = 8 * (1 + data[1] % 32);
  loam::GuiImage sheet = loam::GuiImage::blank(width, height);
  for (std::size_t i = 0; i < sheet.pixels.size(); i += 4) sheet.pixels[i + 3] = (i / 4) % 3 == 0 ? 255 : 0;
  (void)loam::load_bitmap_fonts(std::move(sheet), std::vector<std::uint8_t>(data + 2, data + size));
  return 0;
}
