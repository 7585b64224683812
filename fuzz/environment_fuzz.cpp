#include <array>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "fuzz/gated_mutator.h"
#include "fuzz/scratch_resources.h"
#include "render/sky/sky_background.h"

LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::json_parts(4))

// The input's parts (cut at the seed separator) stand as the overworld's dimension type, a timeline, a
// timeline tag and a biome of the data pack; the environment a dimension is played in (its sky, fog,
// light and celestial tracks and their attributes) is loaded from them as play start loads it. A plain
// biome stays beside the input's, so that an input without a biome of its own still meets the tracks.
// The type read as a document in memory loads the same environment.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  static loam::fuzz::ScratchResources scratch = [] {
    loam::fuzz::ScratchResources made;
    made.keep("data/voxelmoor/worldgen/biome/plains.json",
              R"({"has_precipitation":true,"temperature":0.8,"downfall":0.4,"effects":{"water_color":"#3F76E4"},)"
              R"("attributes":{"visual/sky_color":"#78A7FF","visual/fog_color":"#C0D8FF"}})");
    return made;
  }();
  static constexpr std::array<std::string_view, 4> kPaths = {
      "data/voxelmoor/dimension_type/overworld.json", "data/voxelmoor/timeline/day.json",
      "data/voxelmoor/tags/timeline/fuzz.json", "data/voxelmoor/worldgen/biome/fuzz.json"};
  scratch.put_parts(kPaths, loam::fuzz::bytes(data, size));
  const auto parts = loam::fuzz::split(loam::fuzz::bytes(data, size), loam::fuzz::kPartSeparator, kPaths.size());
  const auto loaded = loam::sky_background::load_with_bounds(scratch.resources(), "voxelmoor:overworld", -64, 320);
  // Past the set-up once the documents are JSON: the load reads what they say, taking or refusing it.
  if (loaded || loam::fuzz::json_parts(kPaths.size())(loam::fuzz::bytes(data, size))) loam::fuzz::reached_reader();
  // The type the load took, handed over as a document already read, gives the same environment.
  if (loaded) {
    const auto type = nlohmann::json::parse(parts[0].begin(), parts[0].end(), nullptr, false);
    const auto again = loam::sky_background::load_environment(scratch.resources(), type, -64, 320);
    if (!again || again->min_y != loaded->min_y || again->top_y != loaded->top_y ||
        again->skybox_color_by_biome.size() != loaded->skybox_color_by_biome.size()) {
      std::abort();
    }
  }
  (void)loam::sky_background::load_with_bounds(scratch.resources(), "voxelmoor:overworld", INT32_MIN, INT32_MAX);
  return 0;
}
