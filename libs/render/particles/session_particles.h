#pragma once

// The particle part of the session loaders that a play window's particle source owns.

#include "render/particles/session_loaders.h"

namespace loam {

struct SessionParticles {
  ParticleStates states;
  SpriteSlot large_smoke;
  PlantSpriteSlot plant_sprites;
};

}  // namespace loam
