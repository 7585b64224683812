/*
 * Moves bubbles and smoke by one tick. Each step ages the particle, adjusts its velocity, moves it
 * and then applies drag, so drag takes effect on the next tick's move. Both share `apply_move`,
 * which turns the difference between the wanted and the allowed move into the `stopped` and
 * `on_ground` flags. The position must be final before the bubble's water check and the smoke's
 * height check.
 */
#include "render/particles/particle_steps.h"

#include <cmath>
#include <limits>

#include "core/saturating.h"
#include "core/sine_table.h"

namespace loam {
namespace {

// Constants the game keeps as 32-bit floats, widened where they meet 64-bit velocities.
constexpr double kStopThreshold = static_cast<double>(1e-5f);
// Widening 0.7f gives about 0.69999999, not 0.7, so writing a plain double literal here would
// change the motion slightly.
constexpr double kGroundFriction = static_cast<double>(0.7f);
constexpr double kBubbleDrag = static_cast<double>(0.85f);
constexpr double kSmokeDrag = static_cast<double>(0.96f);
constexpr double kSmokeLift = static_cast<double>(0.004f);
constexpr double kRiseBoost = 0.005;
constexpr double kSwirlDrag = 0.07;
constexpr double kSpread = 1.1;

// The quantised sine of an angle already scaled to table steps: the low 16 bits of its integer part
// pick the entry.
float quantised_sin(double scaled) {
  // Masking wraps whole turns and negative angles: step 65537 reads entry 1, and step -1 reads
  // entry 65535.
  return sine_table::table()[static_cast<std::uint64_t>(saturating_cast<std::int64_t>(scaled)) & 0xFFFF];
}

}  // namespace

namespace particle_motion {

void apply_move(ParticleMotion& motion, const DVec3& v, const DVec3& m, bool& stopped, bool& on_ground) {
  if (!(m[0] == 0 && m[1] == 0 && m[2] == 0)) {
    for (int i = 0; i < 3; ++i) {
      motion.box[i] += m[i];
      motion.box[i + 3] += m[i];
    }
    motion.position = {(motion.box[0] + motion.box[3]) * 0.5, motion.box[1], (motion.box[2] + motion.box[5]) * 0.5};
  }
  // Latches in either vertical direction, but only when almost nothing of the move is left:
  // wanting -0.04 and getting 0 stops the particle.
  if (std::abs(v[1]) >= kStopThreshold && std::abs(m[1]) < kStopThreshold) stopped = true;
  // A fall cut from -0.5 to -0.2 lands without latching `stopped`. The vertical velocity is left
  // as it was.
  on_ground = m[1] != v[1] && v[1] < 0;
  if (m[0] != v[0]) motion.velocity[0] = 0;
  if (m[2] != v[2]) motion.velocity[2] = 0;
}

bool age_one_tick(ParticleMotion& motion, std::int32_t& age, std::int32_t lifetime) {
  motion.previous_position = motion.position;
  const std::int32_t before = age;
  age = before == std::numeric_limits<std::int32_t>::max() ? before : before + 1;
  // Compares the age before counting, so a lifetime of 3 allows three ticks and the fourth returns
  // false.
  return before < lifetime;
}

void collide(ParticleMotion& motion, const ParticleWorld& world, ParticleShapeCache& cache, bool& stopped,
             bool& on_ground) {
  // A stopped particle skips `apply_move`, so `on_ground` keeps its last value.
  if (stopped) return;
  const DVec3 wanted = motion.velocity;
  const DVec3 allowed = collide_move(world, cache, motion.box, wanted);
  apply_move(motion, wanted, allowed, stopped, on_ground);
}

void slow_on_ground(DVec3& velocity, bool on_ground) {
  if (!on_ground) return;
  velocity[0] *= kGroundFriction;
  velocity[2] *= kGroundFriction;
}

ParticleBox box_at(double x, double y, double z, double size) {
  constexpr double kHalf = static_cast<double>(0.1f);
  // `kHalf` cancels out except for rounding. With x 5 and size 0.5 the box spans 4.75 to 5.25.
  const double min_x = ((x - kHalf) + (x + kHalf) - size) / 2;
  const double min_z = ((z - kHalf) + (z + kHalf) - size) / 2;
  return {min_x, y, min_z, min_x + size, y + size, min_z + size};
}

bool in_water(const ParticleWorld& world, const DVec3& position) {
  const auto* saved = std::get_if<const LoadedWorld*>(&world);
  if (!saved) return false;
  const std::optional<BlockStateId> id = (*saved)->block_state_at(
      saturating_floor(position[0]), saturating_floor(position[1]), saturating_floor(position[2]));
  if (!id) return false;
  const BlockState* state = (*saved)->state(*id);
  if (!state) return false;
  const Result<FluidState> fluid = state->fluid_state();
  return fluid && fluid->fluid == FluidState::Fluid::Water;
}

}  // namespace particle_motion

bool bubble_column_particle_step(BubbleColumnParticle& particle, const ParticleWorld& world,
                                 ParticleShapeCache& cache) {
  ParticleMotion& motion = particle.motion;
  if (!particle_motion::age_one_tick(motion, particle.age, particle.lifetime)) return false;

  DVec3& v = motion.velocity;
  if (particle.current_down) {
    const double scaled = static_cast<double>(particle.angle) * sine_table::kIndexPerRadianWide;
    // Adding 16384, a quarter of the 65536 table steps, turns the sine into a cosine.
    const float c = quantised_sin(scaled + 16384.0) * 0.6f;
    const float s = quantised_sin(scaled) * 0.6f;
    // From rest at angle 0 the x velocity becomes 0.6 * 0.07 = 0.042.
    v[0] = (v[0] + static_cast<double>(c)) * kSwirlDrag;
    v[2] = (v[2] + static_cast<double>(s)) * kSwirlDrag;
  } else {
    v[1] += kRiseBoost;
  }

  if (!particle.stopped) {
    const DVec3 wanted = v;
    // A current-down bubble ignores blocks. Its allowed move equals the wanted one, so
    // `apply_move` never sets `stopped` or `on_ground` for it.
    const DVec3 allowed =
        particle.current_down ? wanted : particle_motion::collide_move(world, cache, motion.box, wanted);
    particle_motion::apply_move(motion, wanted, allowed, particle.stopped, particle.on_ground);
  }

  if (particle.current_down) {
    // The angle turns after the move, so the first tick uses the starting angle.
    particle.angle += 0.08f;
  } else {
    for (double& c : v) c *= kBubbleDrag;
    particle_motion::slow_on_ground(v, particle.on_ground);
  }
  // The new position is tested, so a bubble goes in the same tick it leaves water. In the demo
  // world that is its first tick.
  return particle_motion::in_water(world, motion.position);
}

bool extinguish_smoke_particle_step(ExtinguishSmokeParticle& particle, const ParticleWorld& world,
                                    ParticleShapeCache& cache) {
  ParticleMotion& motion = particle.motion;
  if (!particle_motion::age_one_tick(motion, particle.age, particle.lifetime)) return false;

  DVec3& v = motion.velocity;
  v[1] += kSmokeLift;
  particle_motion::collide(motion, world, cache, particle.stopped, particle.on_ground);
  // Smoke that gained no height, for example under a ceiling, spreads sideways. With the drag
  // below, horizontal speed grows by 1.1 * 0.96 = 1.056 per tick, unless ground friction or a wall
  // cuts it.
  if (motion.position[1] == motion.previous_position[1]) {
    v[0] *= kSpread;
    v[2] *= kSpread;
  }
  for (double& c : v) c *= kSmokeDrag;
  particle_motion::slow_on_ground(v, particle.on_ground);
  return true;
}

}  // namespace loam
