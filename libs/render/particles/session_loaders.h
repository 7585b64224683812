#pragma once

// What a play window starts once per run: the particle systems of play, the channels and threads
// that deliver their sprite sets, the item-model cache with its loader and the equipment-model
// loader. It returns at once; results arrive over channels the frame steps poll without waiting.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/breakable_lock.h"
#include "core/channel.h"
#include "gui/equipment_cache.h"
#include "models/item_model_loader.h"
#include "render/items/item_models.h"
#include "render/particles/ambient_bubbles.h"
#include "render/particles/bubble_particles.h"
#include "render/particles/event_particles.h"
#include "render/particles/particle_events.h"
#include "render/particles/particle_loaders.h"
#include "render/particles/soul_particles.h"
#include "render/particles/surface_particles.h"

namespace loam {

// The loader state every loader thread shares; threads are not joined, so each holds a handle.
using LoaderStateHandle = std::shared_ptr<BreakableLock<ItemModelLoader>>;

// A block event that leaves smoke: fire put out (kind 0) or lava fizzing on water (kind 1), at the
// tick it happened.
struct SmokeEvent {
  std::uint8_t kind = 0;
  std::uint64_t tick = 0;
  IVec3 position;
  friend bool operator==(const SmokeEvent&, const SmokeEvent&) = default;
};

// The world viewer's lava-extinguish smoke with its pending events: the position generator first,
// the generator of the particles' own seeds second.
struct ParticleListState {
  bool has_last_tick = false;
  std::uint64_t last_tick = 0;
  Lcg48Random first_random{0};
  Lcg48Random second_random{0};
  std::deque<ExtinguishSmokeParticle> list;
  ParticleShapeCache shapes;
  std::map<std::uint64_t, std::vector<SmokeEvent>> pending;

  static ParticleListState make(std::uint64_t t);
};

// The smoke replay of the world viewer keeps its state here, beside the particle systems the
// interface's frame draws.
using SmokeEffects = ParticleListState;

// `ParticleEmitterState::new`.
namespace ParticleEmitterState {
inline AmbientBubbles make(std::uint64_t t) { return AmbientBubbles::make(t); }
}  // namespace ParticleEmitterState

// The particle states of play, in the order they are made.
struct ParticleStates {
  EventParticleRing event_ring;
  ParticleListState list_state;
  BubbleParticles bubbles;
  AmbientBubbles bubble_columns;
  GaussianRandom burst_random;
  EntitySplashRandom splash_random;
  SurfaceParticles splashes;
  SoulParticles souls;
};

// The plant particle sprites, delivered once like a sprite set.
struct PlantSpriteSlot {
  std::optional<BlockParticleSprites> sprites;
  bool given_up = false;
  Receiver<particle_loaders::PlantOutcome> receiver;
};

// The equipment-model loader's work on one request; the caller locks what it needs.
using EquipmentLoad = std::function<Result<EquipmentLayers>(const EquipmentRequest&)>;

struct SessionLoaders {
  ParticleStates particles;
  // Polled by the in-game interface rather than by a particle step.
  SpriteSlot large_smoke;
  PlantSpriteSlot plant_sprites;
  ItemModels item_models;
  EquipmentCache equipment;
};

namespace session_loaders {

inline constexpr std::string_view kSpawnFailed = "failed to spawn thread";
// Resolved at start so that the falling-block models are requested at once.
inline constexpr std::array<std::string_view, 3> kPreloadedItems = {"voxelmoor:sand", "voxelmoor:red_sand",
                                                                    "voxelmoor:gravel"};

// Starts a thread that is never joined; a thread that cannot start stops the program.
void start_detached(std::string name, std::function<void()> body);

// The particle states, each constructor with its own clock reading.
ParticleStates make_particle_states();

}  // namespace session_loaders

// The equipment cache, its loader thread started over `load`.
EquipmentCache spawn_equipment_loader(Shared<TrimRegistry> trims, EquipmentLoad load);

SessionLoaders start_session_loaders(LoaderStateHandle state, Shared<TrimRegistry> trims, EquipmentLoad load);

}  // namespace loam
