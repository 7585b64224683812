/*
 * Answers questions about the player's body (its chunk, eye and view direction) and changes the
 * records tied to it (sprint window, fall attributes, effect journal, hand swing). Positions are
 * local, so the chunk lookup adds the world's origin first. The journal draws on both the player
 * and the survival state, which is why it takes both.
 */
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
  // Both limits are powers of two that a double holds exactly; casting a value outside them would
  // be undefined behaviour.
  if (f <= -0x1p63) return std::numeric_limits<std::int64_t>::min();
  if (f >= 0x1p63) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(f);
}

std::optional<std::int32_t> player_chunk_axis(double local, std::int32_t origin) {
  std::int64_t sum = 0;
  // A saturated coordinate plus a nonzero origin can still leave 64 bits, so the addition itself
  // is checked before the narrower range test.
  if (__builtin_add_overflow(floor_to_i64(local), std::int64_t{origin}, &sum)) return std::nullopt;
  if (sum < std::numeric_limits<std::int32_t>::min() || sum > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  // The shift rounds down where a division by 16 would round toward zero: local -0.5 with origin 0
  // floors to -1 and gives chunk -1, not 0.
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

namespace bubble_push {

EffectJournal& journal(PlayerState& player, SurvivalState& survival, PlayerPhaseState& player_phases) {
  std::optional<EffectJournal>& slot = player_phases.effect_journal;
  // Later calls get the same journal, so its copies stay as they were at the first call whatever
  // happens to the player's effects since. The reference points into the slot and ends when the
  // slot is reset.
  if (slot) return *slot;
  EffectJournal opened;
  opened.breathing = player.breathing;
  opened.effects = player.effects;
  const PlayerAttributes& a = player.attributes;
  // The list is positional. Safe fall distance is the one entry read from the survival state, and
  // it must stay between knockback resistance and luck.
  opened.attributes = {a.max_health,
                       a.movement_speed,
                       a.attack_speed,
                       a.armor,
                       a.armor_toughness,
                       a.knockback_resistance,
                       survival.fall_damage.safe_fall_distance,
                       a.luck};
  slot = std::move(opened);
  return *slot;
}

}  // namespace bubble_push

namespace player_actions {

std::array<double, 3> eye_position(const PlayerState& player) {
  const std::array<float, 3>& v = player.view_position;
  // The height is added in float and only then widened; widening first could change the low bits
  // of the result.
  return {static_cast<double>(v[0]), static_cast<double>(v[1] + pose_eye_height(player.pose)),
          static_cast<double>(v[2])};
}

std::array<float, 3> view_direction(const PlayerState& player) {
  const float yaw = player.yaw, pitch = player.pitch;
  // Angles are in radians and the result has unit length: yaw 0 with pitch 0 looks along -z, yaw
  // of a quarter turn along +x, and positive pitch looks up.
  return {std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch)};
}

void swing_hand(PlayerState& player, ItemSlotKind kind) {
  player.hands.start_swing_for_hand(hand_animation::swinging_hand_of(kind), player.effects, player.breathing);
}

}  // namespace player_actions

}  // namespace loam
