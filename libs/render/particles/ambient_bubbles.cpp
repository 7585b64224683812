/*
 * Turns bubble columns near the viewer into short-lived particles and ambient sounds, one game
 * tick at a time. Each step polls the two sprite sets, then works out which ticks are owed; for
 * each of them it ages the live particles, samples random blocks around the viewer and turns the
 * resulting spawns into new particles. Ageing comes before spawning, so a particle first moves on
 * the tick after its birth. The generators keep their state between calls, so adding, dropping or
 * reordering a draw changes the results that follow it.
 */
#include "render/particles/ambient_bubbles.h"

#include <cmath>
#include <limits>

#include "core/clock_seed.h"
#include "core/saturating.h"
#include "world/block_traits.h"

namespace loam {

AmbientBubbles AmbientBubbles::make(std::uint64_t t) {
  AmbientBubbles system;
  system.position_random = clock_seeded(t);
  system.tick_random = clock_seeded(t + 1);
  system.sprite_random = clock_seeded(t + 2);
  system.seed_random = clock_seeded(t + 3);
  return system;
}

std::vector<SoundRecord> AmbientBubbles::step(const AmbientView& view) {
  particle_system::poll_sprite_slot(up_sprites, "Cannot load bubble-column sprites: ", false);
  particle_system::poll_sprite_slot(down_sprites, "Cannot load current-down sprites: ", false);
  // A count of 0 for one set suppresses only that set's particles; sampling and sounds go on
  // without it.
  return ambient_bubbles::update(*this, view, up_sprites.sprite_count(), down_sprites.sprite_count());
}

namespace ambient_bubbles {
namespace {

constexpr std::uint64_t kCatchUp = 100;

// Adds block and fraction in double, then floors, so negative positions round down: block -3 with
// fraction 0.25 gives -2.75 and centre -3. On false, centre is left unwritten and must not be
// read.
bool viewer_centre(const AmbientView& view, IVec3& centre) {
  const double p[3] = {static_cast<double>(view.viewer_block.x) + view.viewer_fraction[0],
                       static_cast<double>(view.viewer_block.y) + view.viewer_fraction[1],
                       static_cast<double>(view.viewer_block.z) + view.viewer_fraction[2]};
  std::int32_t out[3];
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(p[i])) return false;
    const double f = std::floor(p[i]);
    // The range is tested before the cast because converting an out-of-range double to an integer
    // is undefined behaviour.
    if (f < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
        f > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
      return false;
    }
    out[i] = static_cast<std::int32_t>(f);
  }
  centre = {out[0], out[1], out[2]};
  return true;
}

SoundRecord column_sound(std::string_view name, double x, double y, double z, Lcg48Random& local) {
  // Named locals fix the draw order, volume first and then pitch. Volume lies between 0.2 and 0.4,
  // pitch between 0.9 and 1.05.
  const float a = local.next_float();
  const float b = local.next_float();
  SoundRecord sound;
  sound.sound = SoundText::fixed(name);
  sound.volume = 0.2f + a * 0.2f;
  sound.pitch = 0.9f + b * 0.15f;
  sound.category = kAmbientSoundCategory;
  sound.x = x;
  sound.y = y;
  sound.z = z;
  return sound;
}

}  // namespace

// Picks one block and appends whatever it gives off. Each axis offset is the difference of two
// draws below radius, so it spans -(radius - 1) to radius - 1 and favours blocks near the centre:
// with radius 16, draws 3 and 10 give -7.
void sample(const LoadedWorld& world, IVec3 centre, std::int32_t radius, Lcg48Random& position_random,
            Lcg48Random& local, std::vector<AmbientSpawn>& spawns, std::vector<SoundRecord>& sounds) {
  std::int32_t d[6];
  for (std::int32_t& v : d) v = position_random.next_int(radius);
  // The sum is done in unsigned arithmetic so that a centre near the int32 limits wraps instead of
  // overflowing a signed value.
  const IVec3 block{
      static_cast<std::int32_t>(static_cast<std::uint32_t>(centre.x) + static_cast<std::uint32_t>(d[0] - d[1])),
      static_cast<std::int32_t>(static_cast<std::uint32_t>(centre.y) + static_cast<std::uint32_t>(d[2] - d[3])),
      static_cast<std::int32_t>(static_cast<std::uint32_t>(centre.z) + static_cast<std::uint32_t>(d[4] - d[5]))};
  const BlockState* state = world.block_state_ref_at(block.x, block.y, block.z);
  if (!state) return;
  const double x = block.x, y = block.y, z = block.z;
  if (block_traits::is_named(state->name, NamedBlock::BubbleColumn) && state->properties.size() == 1) {
    const auto drag = state->properties.find("drag");
    if (drag != state->properties.end()) {
      if (drag->second == "true") {
        spawns.push_back({x + 0.5, y + 0.8, z, 0, 0, 0, true});
        if (local.next_int(200) == 0) {
          sounds.push_back(column_sound("block.bubble_column.whirlpool_ambient", x, y, z, local));
        }
      } else if (drag->second == "false") {
        spawns.push_back({x + 0.5, y, z + 0.5, 0, 0.04, 0, false});
        const float f1 = local.next_float(), f2 = local.next_float(), f3 = local.next_float();
        spawns.push_back({x + f1, y + f2, z + f3, 0, 0.04, 0, false});
        if (local.next_int(200) == 0) {
          sounds.push_back(column_sound("block.bubble_column.upwards_ambient", x, y, z, local));
        }
      }
    }
  }
  // The game draws for its own fluid effects here; the draws keep both generators in step with it.
  const Result<FluidState> fluid = state->fluid_state();
  // Leaving here, or above when there is no block state, also skips the closing next_int(10), so
  // position_random sees six calls for such a block and seven for one with fluid.
  if (!fluid || fluid->fluid == FluidState::Fluid::None) return;
  if (fluid->fluid == FluidState::Fluid::Water) {
    if (fluid->source || fluid->falling) {
      if (local.next_int(10) == 0) local.advance(Lcg48Random::jump(6));
    } else if (local.next(6) == 0) {
      // Reached when six random bits are all zero, about once in 64 calls.
      local.advance(Lcg48Random::jump(2));
    }
  }
  position_random.next_int(10);
}

std::optional<BubbleColumnParticle> make_particle(AmbientBubbles& system, const AmbientSpawn& spawn,
                                                  std::uint64_t up_count, std::uint64_t down_count) {
  const std::uint64_t count = spawn.current_down ? down_count : up_count;
  // This test comes before the ring is trimmed and before any draw, so a discarded spawn neither
  // evicts a live particle nor moves a generator.
  if (count == 0) return std::nullopt;
  if (system.live.size() >= kParticleRingCap) system.live.pop_front();
  BubbleColumnParticle particle;
  particle.sprite_index = static_cast<std::uint64_t>(
      system.sprite_random.next_int(particle_system::checked_sprite_count(count, "nonempty sprite set")));
  Lcg48Random r = particle_system::particle_random(system.seed_random);
  r.next(24);
  const float a = (r.next_float() * 0.5f + 0.5f) * 0.1f;
  float b = 0;
  DVec3& v = particle.motion.velocity;
  if (spawn.current_down) {
    // Gives 30 to 89 ticks; a draw of 0.5 gives 30 + 30 = 60. Here lifetime is drawn before the
    // size factor, while the rising branch draws size, velocity and then lifetime, so the two
    // cannot share their draws.
    const std::int32_t drawn = saturating_cast<std::int32_t>(r.next_float() * 60.0f);
    particle.lifetime = static_cast<std::int32_t>(static_cast<std::uint32_t>(drawn) + 30u);
    v = {0, -0.05, 0};
    b = r.next_float() * 0.6f + 0.2f;
  } else {
    b = r.next_float() * 0.6f + 0.2f;
    constexpr double kScale = static_cast<double>(0.2f);
    const float r4 = r.next_float(), r5 = r.next_float(), r6 = r.next_float();
    // An upward spawn speed of 0.04 shrinks to about 0.008 before jitter of up to 0.02 either way,
    // so a rising bubble can start out moving slightly down.
    v = {spawn.vx * kScale + static_cast<double>((r4 * 2.0f - 1.0f) * 0.02f),
         spawn.vy * kScale + static_cast<double>((r5 * 2.0f - 1.0f) * 0.02f),
         spawn.vz * kScale + static_cast<double>((r6 * 2.0f - 1.0f) * 0.02f)};
    particle.lifetime = particle_system::lifetime_draw(40.0, r.next_float());
  }
  particle.quad_size = (a + a) * b;
  particle.current_down = spawn.current_down;
  particle.motion.box = particle_motion::box_at(spawn.x, spawn.y, spawn.z, static_cast<double>(0.02f));
  particle.motion.position = {spawn.x, spawn.y, spawn.z};
  particle.motion.previous_position = particle.motion.position;
  return particle;
}

std::vector<SoundRecord> update(AmbientBubbles& system, const AmbientView& view, std::uint64_t up_count,
                                std::uint64_t down_count) {
  const std::uint64_t now = view.now;
  // The first call owes one tick, except at tick 0, where now - 1 would wrap around.
  std::uint64_t start = system.has_last_tick ? system.last_tick : (now == 0 ? 0 : now - 1);
  // The clock went back, so particles and cached shapes belong to a later time; both are dropped
  // and no tick runs in this call.
  if (now < start) {
    system.live.clear();
    system.shapes.clear();
    start = now;
  }
  // After a long gap only the last kCatchUp ticks are owed. With last_tick 1000 and now 1500,
  // start becomes 1400 and this call covers 1400 to 1404; later calls work through the rest.
  if (now - start > kCatchUp) {
    system.live.clear();
    start = now - kCatchUp;
  }
  // Clamped at the maximum so that start + kTicksPerCall cannot wrap and end up below start.
  const std::uint64_t limit = start > std::numeric_limits<std::uint64_t>::max() - kTicksPerCall
                                  ? std::numeric_limits<std::uint64_t>::max()
                                  : start + kTicksPerCall;
  const std::uint64_t end = std::min(now, limit);

  std::vector<SoundRecord> sounds;
  std::vector<AmbientSpawn> spawns;
  const auto* saved = std::get_if<const LoadedWorld*>(&view.world);
  for (std::uint64_t tick = start; tick < end; ++tick) {
    std::erase_if(system.live,
                  [&](BubbleColumnParticle& p) { return !bubble_column_particle_step(p, view.world, system.shapes); });
    IVec3 centre;
    const bool valid = viewer_centre(view, centre);
    // Derived before the validity check, so ticks without a usable centre or loaded world take
    // this step too.
    Lcg48Random local = particle_system::particle_random(system.tick_random);
    spawns.clear();
    // Without a loaded world or a valid centre nothing new spawns, but live particles still age.
    if (valid && saved) {
      for (int i = 0; i < kSamplesPerTick; ++i) {
        sample(**saved, centre, 16, system.position_random, local, spawns, sounds);
        sample(**saved, centre, 32, system.position_random, local, spawns, sounds);
      }
    }
    for (const AmbientSpawn& spawn : spawns) {
      std::optional<BubbleColumnParticle> particle = make_particle(system, spawn, up_count, down_count);
      if (particle) system.live.push_back(std::move(*particle));
    }
  }
  // Up to the end tick, not the last advanced one: otherwise every frame would replay that tick.
  system.has_last_tick = true;
  system.last_tick = end;
  return sounds;
}

}  // namespace ambient_bubbles
}  // namespace loam
