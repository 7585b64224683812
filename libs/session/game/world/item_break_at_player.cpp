#include "session/game/world/item_break_at_player.h"

#include <array>
#include <cstdint>

#include "session/entities/item_break_effects.h"
#include "session/game/state/loaded_game.h"

namespace loam {

void damage::item_break_effects_at_player(LoadedGame& game, const ItemStack& broken) {
  const Shared<ItemStack> stack = Shared<ItemStack>::make(broken);
  const std::array<double, 3> feet = world_point(game.world, game.player.position);
  const double eye_height = static_cast<double>(pose_eye_height(game.player.pose));
  const std::array<double, 3> eye{feet[0], feet[1] + eye_height, feet[2]};
  const float yaw = game.player.yaw * 57.29578f - 180.0f;
  const float pitch = game.player.pitch * -57.29578f;
  const std::int64_t time = game.driver.game_time;
  const std::uint64_t stamp = time < 0 ? 0 : static_cast<std::uint64_t>(time) + 1;
  play_item_break_effects(stack, game.player.silent != 0, feet, eye, yaw, pitch, stamp, game.randoms.player_random,
                          game.queues.sound_events, game.queues.particle_bursts);
}

}  // namespace loam
