/*
 * Builds particle sprites from the shared loader's resources and reports each result, or an error
 * text, through a channel. The lock is held until the function returns, so other users of the
 * loader wait for the whole build.
 */
#include "render/particles/particle_loaders.h"

#include <utility>

namespace loam::particle_loaders {

void plant_particle_loader_main(BreakableLock<ItemModelLoader>& state, Sender<PlantOutcome> outcome) {
  auto guard = state.lock();
  // Without the state an error is still sent, so a polling receiver gets an answer.
  if (!guard) {
    (void)outcome.send(std::unexpected(std::string(kUnavailable)));
    return;
  }
  ItemModelLoader& loader = **guard;
  // A receiver that has gone no longer wants the sprites.
  (void)outcome.send(particle_sprites::block_particle_sprite(loader.resources, loader.sprites));
}

void particle_sprite_loader_main(BreakableLock<ItemModelLoader>& state, std::array<Sender<SpriteOutcome>, 6> outcomes) {
  auto guard = state.lock();
  for (std::size_t i = 0; i < kSpriteSets.size(); ++i) {
    if (!guard) {
      (void)outcomes[i].send(std::unexpected(std::string(kUnavailable)));
      continue;
    }
    // A set that fails to build sends its own error, and the loop goes on to the next one.
    Result<sprites::ParticleAtlas> built = sprites::build_particle_atlas((*guard)->resources, kSpriteSets[i]);
    if (built) {
      (void)outcomes[i].send(std::move(*built));
    } else {
      (void)outcomes[i].send(std::unexpected(built.error().to_string()));
    }
  }
}

}  // namespace loam::particle_loaders
