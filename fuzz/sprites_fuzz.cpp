#include <array>
#include <map>
#include <string>

#include "fuzz/gated_mutator.h"
#include "fuzz/scratch_resources.h"
#include "models/atlases.h"
#include "models/sprites.h"
#include "testing/png.h"

LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::parts_as("jjj-"))

// The input's parts (cut at the seed separator) stand as the animation sidecar of a block texture, the
// blocks atlas's source list, a particle definition and a second block texture of the resource pack;
// the atlases are laid out and built from them as the renderer and the particle loader build them, and
// the animation is stepped.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  static loam::fuzz::ScratchResources scratch(std::map<std::string, std::string>{
      {"assets/voxelmoor/textures/block/a.png", loam::fuzz::text_of(loam::testing::solid_png(16, 64, {9, 9, 9, 255}))},
      {"assets/voxelmoor/textures/particle/a.png",
       loam::fuzz::text_of(loam::testing::solid_png(8, 8, {1, 2, 3, 128}))}});
  static constexpr std::array<std::string_view, 4> kPaths = {
      "assets/voxelmoor/textures/block/a.png.tdmeta", "assets/voxelmoor/atlases/blocks.json",
      "assets/voxelmoor/particles/fuzz.json", "assets/voxelmoor/textures/block/b.png"};
  static const loam::ResourceId kTexture = loam::ResourceId::parse("voxelmoor:block/a").value();
  const auto parts = scratch.put_parts(kPaths, loam::fuzz::bytes(data, size));
  const auto& resources = scratch.resources();
  if (auto atlas = loam::sprites::build_atlas_for_environment(kTexture, resources, 4096)) {
    loam::fuzz::reached_reader();
    for (const std::uint64_t tick : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{1} << 40, UINT64_MAX}) {
      (void)atlas->frame_states(tick);
    }
  }
  (void)loam::atlases::load_atlas_layout(resources, "blocks", 0);
  (void)loam::atlases::load_block_atlas(resources, 4);
  if (auto particles = loam::sprites::build_particle_atlas(resources, "fuzz")) {
    (void)particles->atlas.frame_states(7);
  }
  return 0;
}
