#include <array>
#include <string>

#include "fuzz/gated_mutator.h"
#include "fuzz/scratch_resources.h"
#include "gamedata/dimensions/biome_light.h"
#include "gamedata/dimensions/biome_list.h"
#include "gamedata/dimensions/biomes.h"
#include "gamedata/dimensions/dimension_attributes.h"
#include "gamedata/dimensions/dimension_preset.h"
#include "gamedata/dimensions/dimension_timelines.h"
#include "gamedata/dimensions/dimension_type.h"
#include "gamedata/dimensions/weather_topology.h"
#include "gamedata/dimensions/world_presets.h"
#include "gamedata/environment/timelines.h"
#include "gamedata/environment/world_clocks.h"

LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::json_parts(7))

// The input's parts (cut at the seed separator) stand as the overworld's dimension type, a biome, the
// overworld's dimension, its noise settings, a world preset, a world clock and a timeline of the data
// pack; every reader a world opening runs over them reads them through the packs. The biome is read alone
// as well, as the chunk mesher reads its colours; the dimension type's, the biome's climate and the clock's
// own readers are the ones the loaders call on the same bytes, so they are not called apart. The timeline
// tag a dimension type names, "#voxelmoor:fuzz", holds that timeline throughout.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  static loam::fuzz::ScratchResources scratch = [] {
    loam::fuzz::ScratchResources made;
    made.keep("data/voxelmoor/tags/timeline/fuzz.json", R"({"values":["voxelmoor:day"]})");
    return made;
  }();
  static constexpr std::array<std::string_view, 7> kPaths = {"data/voxelmoor/dimension_type/overworld.json",
                                                             "data/voxelmoor/worldgen/biome/plains.json",
                                                             "data/voxelmoor/dimension/overworld.json",
                                                             "data/voxelmoor/worldgen/noise_settings/overworld.json",
                                                             "data/voxelmoor/worldgen/world_preset/normal.json",
                                                             "data/voxelmoor/world_clock/overworld.json",
                                                             "data/voxelmoor/timeline/day.json"};
  static const loam::DimensionId kOverworld = loam::DimensionId::parse("voxelmoor:overworld").value();
  const auto parts = scratch.put_parts(kPaths, loam::fuzz::bytes(data, size));
  if (parts.size() > 1) {
    const std::string biome(reinterpret_cast<const char*>(parts[1].data()), parts[1].size());
    (void)loam::biome_json::parse(biome, loam::BiomeColormaps{});
  }

  const auto& resources = scratch.resources();
  constexpr std::string_view kType = "voxelmoor:overworld";
  // Past the set-up once the dimension type's readers take the input's documents (an input of no
  // documents at all is taken by the readers that fall back to defaults: those do not count).
  bool taken = loam::dimension_type::dimension_type_for_id(resources, kType).has_value();
  (void)loam::dimension_type::default_clock_of(resources, kType);
  (void)loam::biome_list::load(resources);
  (void)loam::biome_light::load_for_dimension(resources, kType);
  taken |= loam::dimension_timelines::load_for_dimension(resources, kType).has_value();
  (void)loam::biome_water_evaporation::load(resources, kType);
  (void)loam::dimension_preset::load_overworld(resources, nullptr);
  (void)loam::dimension_preset::generator_settings(resources, kOverworld, nullptr);
  (void)loam::weather_topology::load(resources, kOverworld, nullptr);
  (void)loam::world_presets::load(resources);
  (void)loam::world_clocks::load(resources);
  (void)loam::timelines::load_definitions(resources);
  (void)loam::time_markers::load(resources);
  if (taken) loam::fuzz::reached_reader();
  return 0;
}
