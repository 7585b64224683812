#pragma once

// Bubble columns around the viewer fizz: every game tick random blocks nearby are sampled, columns
// that push up release rising bubbles, columns that drag down show a swirling current, and now and
// then a column plays its ambient sound.

#include <cstdint>
#include <optional>
#include <vector>

#include "render/particles/particle_system.h"
#include "session/items/event_queues.h"

namespace loam {

inline constexpr PositionedSoundCategory kAmbientSoundCategory = PositionedSoundCategory::Block;

struct AmbientSpawn {
  double x = 0, y = 0, z = 0;
  double vx = 0, vy = 0, vz = 0;
  bool current_down = false;
};

// What the ambient sampler reads of the running game.
struct AmbientView {
  std::uint64_t now = 0;
  ParticleWorld world;
  IVec3 viewer_block;
  DVec3 viewer_fraction{};
};

struct AmbientBubbles {
  bool has_last_tick = false;
  std::uint64_t last_tick = 0;
  Lcg48Random position_random{0};
  Lcg48Random tick_random{0};
  Lcg48Random sprite_random{0};
  Lcg48Random seed_random{0};
  std::deque<BubbleColumnParticle> live;
  ParticleShapeCache shapes;
  SpriteSlot up_sprites;
  SpriteSlot down_sprites;

  // `ParticleEmitterState::new`: the four generators from t ... t + 3.
  static AmbientBubbles make(std::uint64_t t);

  // Polls both sprite sets, advances and returns the sounds of the advanced ticks in order.
  std::vector<SoundRecord> step(const AmbientView& view);
};

namespace ambient_bubbles {

inline constexpr int kSamplesPerTick = 667;
inline constexpr std::uint64_t kTicksPerCall = 4;

std::vector<SoundRecord> update(AmbientBubbles& system, const AmbientView& view, std::uint64_t up_count,
                                std::uint64_t down_count);

// One sample around (cx, cy, cz) with radius `radius`.
void sample(const LoadedWorld& world, IVec3 centre, std::int32_t radius, Lcg48Random& position_random,
            Lcg48Random& local, std::vector<AmbientSpawn>& spawns, std::vector<SoundRecord>& sounds);

// A live particle from a spawn, or none when its sprite set is missing.
std::optional<BubbleColumnParticle> make_particle(AmbientBubbles& system, const AmbientSpawn& spawn,
                                                  std::uint64_t up_count, std::uint64_t down_count);

}  // namespace ambient_bubbles
}  // namespace loam
