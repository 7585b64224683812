/*
 * Finds each listed block's particle texture and notes whether its alpha is all-or-nothing.
 * `block_particle_sprite` calls `load_block` per block and stores successes under the block's
 * index, so a missing key means that block failed to load.
 */
#include "render/particles/particle_sprites.h"

#include <fmt/format.h>

#include "gamedata/client/blockstates.h"
#include "models/block_model.h"
#include "models/resolved_model.h"
#include "platform/fs.h"

namespace loam::particle_sprites {
namespace {

// Goes from the block's default properties to the first model of the first group, then to that
// model's "particle" texture and its sprite. A failure at any step ends the search with that
// error.
Result<std::pair<Shared<Sprite>, bool>> load_block(const GameResources& resources, ItemSpriteCache& cache,
                                                   std::string_view block) {
  const BlockstateModels models = LOAM_TRY(blockstates::parse_for_items(resources, block, StateProperties{}));
  // Both levels are checked because `front()` on an empty container is undefined.
  if (models.groups().empty() || models.groups().front().empty()) return fail("block has no particle model");
  const ResourceId& model_id = models.groups().front().front().model;
  const ResolvedModel model =
      LOAM_TRY(resolved_model::resolve_model(resolved_model::asset_reader(resources), model_id.to_string()));
  const ModelTexture texture = LOAM_TRY(BlockModel::resolve_texture(model.document, "particle"));
  Shared<Sprite> sprite = LOAM_TRY(item_sprites::load_item_sprite(resources, cache, texture.sprite));
  bool cutout = true;
  const auto& pixels = sprite->image->pixels;
  // Alpha is every fourth byte, starting at index 3. One value such as 128 makes the result false
  // for good.
  for (std::size_t i = 3; i < pixels.size(); i += 4) cutout = cutout && (pixels[i] == 0 || pixels[i] == 255);
  return std::pair{std::move(sprite), cutout};
}

}  // namespace

BlockParticleSprites block_particle_sprite(const GameResources& resources, ItemSpriteCache& cache) {
  BlockParticleSprites sprites;
  for (std::uint8_t index = 0; index < kParticleBlocks.size(); ++index) {
    auto loaded = load_block(resources, cache, kParticleBlocks[index]);
    if (!loaded) {
      platform::write_stderr_line(
          fmt::format("Cannot load {} particle sprite: {}", kParticleBlocks[index], loaded.error().to_string()));
      continue;
    }
    sprites.emplace(index, std::move(*loaded));
  }
  return sprites;
}

}  // namespace loam::particle_sprites
