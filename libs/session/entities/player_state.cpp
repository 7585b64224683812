#include "session/entities/player_state.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "session/items/inventory.h"

namespace loam {
namespace {

// floor(v) saturated to 64 bits, NaN as 0.
std::int64_t floor_to_i64(double v) {
  if (std::isnan(v)) return 0;
  const double f = std::floor(v);
  if (f <= -0x1p63) return std::numeric_limits<std::int64_t>::min();
  if (f >= 0x1p63) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(f);
}

std::optional<std::int32_t> player_chunk_axis(double local, std::int32_t origin) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(floor_to_i64(local), std::int64_t{origin}, &sum)) return std::nullopt;
  if (sum < std::numeric_limits<std::int32_t>::min() || sum > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(sum) >> 4;
}

}  // namespace

PlayerState::PlayerState() = default;
PlayerState::~PlayerState() = default;
PlayerState::PlayerState(PlayerState&&) noexcept = default;
PlayerState& PlayerState::operator=(PlayerState&&) noexcept = default;

std::uint8_t set_sprint_window(PlayerState& player, std::uint8_t ticks) {
  player.sprint_window = std::min<std::uint8_t>(ticks, kMaxSprintWindow);
  return ticks;
}

std::optional<ChunkPos> player_chunk(const GameWorld& world, const PlayerState& player) {
  const std::optional<std::int32_t> x = player_chunk_axis(player.position[0], world.origin.x);
  const std::optional<std::int32_t> z = player_chunk_axis(player.position[2], world.origin.z);
  if (!x || !z) return std::nullopt;
  return ChunkPos{*x, *z};
}

void install_fall_attributes(PlayerState& player, SurvivalState& survival, AttributeInstance safe_fall_distance,
                             AttributeInstance fall_damage_multiplier, ActiveEffects effects,
                             Shared<EnchantmentRegistry> enchantments) {
  survival.fall_damage.safe_fall_distance = std::move(safe_fall_distance);
  survival.fall_damage.fall_damage_multiplier = std::move(fall_damage_multiplier);
  survival.fall_damage.enchantments = std::move(enchantments);
  player.effects = std::move(effects);
}

}  // namespace loam
