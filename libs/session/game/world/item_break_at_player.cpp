/*
 * Gathers the player's world position, view angles and time stamp, and queues the sound and
 * particles of a broken item through play_item_break_effects.
 */
#include "session/game/world/item_break_at_player.h"

#include <array>
#include <cstdint>

#include "session/entities/item_break_effects.h"

namespace loam {

void damage::item_break_effects_at_player(const PlayerHitRecords& harm, const ItemStack& broken) {
  const Shared<ItemStack> stack = Shared<ItemStack>::make(broken);
  const std::array<double, 3> feet = world_point(harm.world, harm.player.position);
  const double eye_height = static_cast<double>(pose_eye_height(harm.player.pose));
  const std::array<double, 3> eye{feet[0], feet[1] + eye_height, feet[2]};
  // Radians become degrees: yaw 0 gives -180 and a half turn gives about 0, while pitch also
  // changes sign.
  const float yaw = harm.player.yaw * 57.29578f - 180.0f;
  const float pitch = harm.player.pitch * -57.29578f;
  const std::int64_t time = harm.driver.game_time;
  // Time 0 gives stamp 1, and negative times give 0, which avoids a wrap in the unsigned cast.
  const std::uint64_t stamp = time < 0 ? 0 : static_cast<std::uint64_t>(time) + 1;
  play_item_break_effects(stack, harm.player.silent != 0, feet, eye, yaw, pitch, stamp, harm.randoms.player_random,
                          harm.queues.sound_events, harm.queues.particle_bursts);
}

}  // namespace loam
