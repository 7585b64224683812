/*
 * Picks the break sound of a stack and launches five particles of it from the player's eyes.
 * play_item_break_effects queues the sound first, then draws four random floats per particle,
 * which break_particle_origin turns into a start point and a velocity. The random source belongs
 * to the caller, so the number and order of draws affect what it yields later.
 */
#include "session/entities/item_break_effects.h"

#include "core/sine_table.h"
#include "session/items/item_readers.h"

namespace loam {
namespace {

// Rotates about x by the pitch angle, then about y by the yaw angle.
std::array<double, 3> rotated(std::array<double, 3> v, float pitch_radians, float yaw_radians) {
  const double sp = sine_table::sin_f64(pitch_radians), cp = sine_table::cos_f64(pitch_radians);
  const double sy = sine_table::sin_f64(yaw_radians), cy = sine_table::cos_f64(yaw_radians);
  const double y = v[1] * cp + v[2] * sp;
  const double z = v[2] * cp - v[1] * sp;
  return {v[0] * cy + z * sy, y, z * cy - v[0] * sy};
}

}  // namespace

std::optional<std::string> stack_break_sound(const ItemStack& stack) {
  // The key with the exclamation mark is asked first, so it silences the stack even when a sound
  // component is present too.
  if (stack.components.compound_get("!voxelmoor:break_sound") != nullptr) return std::nullopt;
  if (const NbtTag* own = stack.components.compound_get("voxelmoor:break_sound")) return items::item_break_sound(*own);
  return std::string(stack.id == "voxelmoor:shield" ? "item.shield.break" : "entity.item.break");
}

BreakParticleStart break_particle_origin(float r0, float r1, float r2, float r3, const std::array<double, 3>& eye,
                                         float yaw_degrees, float pitch_degrees) {
  const float p = pitch_degrees * -0.017453292f;
  const float y = yaw_degrees * -0.017453292f;
  // Built as if looking along positive z, then turned with the look: with r2 and r3 at 0.5 the
  // offset before turning is (0, -0.6, 0.6).
  const std::array<double, 3> offset =
      rotated({(static_cast<double>(r3) - 0.5) * 0.3, -0.3 - static_cast<double>(r2) * 0.6, 0.6}, p, y);
  std::array<double, 3> velocity =
      rotated({(static_cast<double>(r0) - 0.5) * 0.1, static_cast<double>(r1) * 0.1 + 0.1, 0.0}, p, y);
  // Added after the rotation, so this lift points straight up in the world whatever the pitch.
  velocity[1] += 0.05;
  return {{eye[0] + offset[0], eye[1] + offset[1], eye[2] + offset[2]}, velocity};
}

void play_item_break_effects(const Shared<ItemStack>& stack, bool silent, const std::array<double, 3>& sound_position,
                             const std::array<double, 3>& eye, float yaw_degrees, float pitch_degrees,
                             std::optional<std::uint64_t> stamp, Lcg48Random& random,
                             BoundedQueue<SoundRecord>& sound_events, BoundedQueue<ParticleBurst>& particles) {
  if (!silent) {
    // The sound's pitch takes a draw just when a sound plays: a silent or soundless break uses 20
    // floats, an audible one 21.
    if (std::optional<std::string> sound = stack_break_sound(*stack)) {
      bounded_sound_queue::push_owned(sound_events, sound_position, std::move(*sound), 0.8f,
                                      0.8f + 0.4f * random.next_float());
    }
  }
  for (int i = 0; i < 5; ++i) {
    // Separate declarations fix the order of the draws; as arguments of one call their order would
    // be unspecified.
    const float r0 = random.next_float(), r1 = random.next_float(), r2 = random.next_float(), r3 = random.next_float();
    const BreakParticleStart start = break_particle_origin(r0, r1, r2, r3, eye, yaw_degrees, pitch_degrees);
    particle_event_queue::push(particles, stack, start.position, start.velocity, stamp.value_or(0));
  }
}

}  // namespace loam
