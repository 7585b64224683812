#include <array>
#include <map>
#include <string>
#include <vector>

#include "core/shared.h"
#include "fuzz/gated_mutator.h"
#include "fuzz/scratch_resources.h"
#include "gamedata/client/banners.h"
#include "render/items/banner_block_entities.h"
#include "testing/png.h"
#include "testing/world_fixture.h"

namespace {

// One chunk with a standing and a wall banner, as the mesher finds banners.
loam::testing::WorldFixture& banner_world() {
  static loam::testing::WorldFixture fixture = [] {
    loam::testing::WorldFixture made(loam::testing::WorldSpec{.min_y = 0, .max_y = 16});
    made.set({1, 1, 1}, loam::testing::block("voxelmoor:white_banner", {{"rotation", "4"}}))
        .set({2, 1, 1}, loam::testing::block("voxelmoor:red_wall_banner", {{"facing", "north"}}));
    return made;
  }();
  return fixture;
}

}  // namespace

LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::parts_as("nj-j"))

// The input's parts (cut at the seed separator) stand as the chunk's saved block-entity list, a banner
// pattern definition of the data pack, and that pattern's texture and its sidecar in the resource pack
// (the list is written into the data pack too, where nothing reads it).
// The banners are read from the chunk as the mesher reads them, each layer's asset resolved and every
// banner's picture composed from the pack's textures.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  static loam::fuzz::ScratchResources scratch(
      std::map<std::string, std::string>{{"assets/voxelmoor/textures/entity/banner/banner_base.png",
                                          loam::fuzz::text_of(loam::testing::solid_png(64, 64, {200, 200, 200, 255}))},
                                         {"assets/voxelmoor/textures/entity/banner/base.png",
                                          loam::fuzz::text_of(loam::testing::solid_png(64, 64, {255, 255, 255, 90}))},
                                         {"assets/voxelmoor/textures/entity/banner/stripe.png",
                                          loam::fuzz::text_of(loam::testing::solid_png(64, 64, {0, 0, 0, 255}))}});
  static constexpr std::array<std::string_view, 4> kPaths = {
      "data/voxelmoor/fuzz/block_entities.nbt", "data/voxelmoor/banner_pattern/fuzz.json",
      "assets/voxelmoor/textures/entity/banner/fuzz.png", "assets/voxelmoor/textures/entity/banner/fuzz.png.tdmeta"};
  const auto parts = scratch.put_parts(kPaths, loam::fuzz::bytes(data, size));
  loam::LoadedWorld& world = banner_world().world();
  world.block_entities[loam::ChunkPos{0, 0}] =
      loam::BlockEntityData{loam::BlockEntityData::Tag::Buffer,
                            loam::Shared<std::vector<std::uint8_t>>::make(parts[0].begin(), parts[0].end())};
  auto banners = loam::banner_block_entities::read(world, 0, 0);
  if (!banners) return 0;
  loam::fuzz::reached_reader();
  const auto& resources = scratch.resources();
  for (const auto& [at, banner] : *banners) {
    for (const loam::BannerPatternLayer& layer : banner.patterns) {
      (void)loam::banner_assets::resolve_asset_id(resources, layer);
    }
    (void)loam::banner_block_entities::compose_banner_texture(resources, banner);
  }
  return 0;
}
