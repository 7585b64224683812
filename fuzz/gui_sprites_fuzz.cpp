#include <array>
#include <cstdint>
#include <limits>

#include "fuzz/gated_mutator.h"
#include "fuzz/scratch_resources.h"
#include "fuzz/synthetic_image.h"
#include "gui/canvas.h"
#include "gui/gui_sprite.h"

LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::parts_as("-j"))

// The input's parts (cut at the seed separator) stand as a widget sprite of the resource pack (an image
// part, synthetic_image.h) and its sidecar, whose scaling (stretched, tiled or nine-sliced, with the sizes
// and borders it gives) the GUI asset loader reads. The sprite is drawn in that scaling into rectangles small, large,
// empty and far off the canvas, as widgets of any size are drawn.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  static loam::fuzz::ScratchResources scratch;
  static constexpr std::array<std::string_view, 2> kPaths = {
      "assets/voxelmoor/textures/gui/sprites/widget/fuzz.png",
      "assets/voxelmoor/textures/gui/sprites/widget/fuzz.png.tdmeta"};
  const auto parts = scratch.put_parts(kPaths, loam::fuzz::bytes(data, size));
  scratch.put(kPaths[0], loam::fuzz::image_part(parts[0]));
  auto sprite = loam::load_widget_sprite(scratch.resources(), "fuzz");
  if (!sprite) return 0;
  loam::fuzz::reached_reader();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  static constexpr std::array<loam::PixelRect, 6> kRects = {{{0, 0, 64, 20},
                                                             {3, 2, 1, 1},
                                                             {-40, -7, 200, 9},
                                                             {10, 10, 0, 0},
                                                             {kMax - 3, kMax - 3, 8, 8},
                                                             {kMin, kMin, 70, 70}}};
  loam::Canvas canvas(96, 48);
  for (const loam::PixelRect& rect : kRects) canvas.draw_gui_sprite(sprite->image, rect, sprite->scaling);
  return 0;
}
