#pragma once

// A broken tool, weapon or piece of armour: its break sound and the five item particles thrown from
// the player's eyes along the look.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/random.h"
#include "core/shared.h"
#include "session/items/event_queues.h"
#include "session/items/item_stack.h"

namespace loam {

struct BreakParticleStart {
  std::array<double, 3> position{};
  std::array<double, 3> velocity{};
};

// The sound a broken stack plays: its own component (which may remove the sound), else the shield's
// or the common one.
std::optional<std::string> stack_break_sound(const ItemStack& stack);

// `r0`..`r3`: four random floats; yaw and pitch in degrees.
BreakParticleStart break_particle_origin(float r0, float r1, float r2, float r3, const std::array<double, 3>& eye,
                                         float yaw_degrees, float pitch_degrees);

// The sound (unless silent or soundless) and five particle records stamped `stamp` (0 without one).
void play_item_break_effects(const Shared<ItemStack>& stack, bool silent, const std::array<double, 3>& sound_position,
                             const std::array<double, 3>& eye, float yaw_degrees, float pitch_degrees,
                             std::optional<std::uint64_t> stamp, Lcg48Random& random,
                             BoundedQueue<SoundRecord>& sound_events, BoundedQueue<ParticleBurst>& particles);

}  // namespace loam
