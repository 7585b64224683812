#include <array>

#include "fuzz/scratch_resources.h"
#include "render/sky/sky_background.h"

// The input's parts (cut at the seed separator) stand as the overworld's dimension type, a timeline and
// a timeline tag of the data pack; the environment a dimension is played in (its sky, fog, light and
// celestial tracks and their attributes) is loaded from them as play start loads it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static loam::fuzz::ScratchResources scratch;
  static constexpr std::array<std::string_view, 3> kPaths = {"data/voxelmoor/dimension_type/overworld.json",
                                                             "data/voxelmoor/timeline/day.json",
                                                             "data/voxelmoor/tags/timeline/fuzz.json"};
  const auto parts = scratch.put_parts(kPaths, loam::fuzz::bytes(data, size));
  (void)loam::sky_background::load_with_bounds(scratch.resources(), "voxelmoor:overworld", -64, 320);
  (void)loam::sky_background::load_with_bounds(scratch.resources(), "voxelmoor:overworld", INT32_MIN, INT32_MAX);
  return 0;
}
