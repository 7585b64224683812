#pragma once

// The player's own records: the body (position, motion, attributes, effects, hands, mining), the
// inputs kept between ticks, and the survival bookkeeping (health and food, experience, death and
// respawn).

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/position.h"
#include "core/random.h"
#include "core/shared.h"
#include "gamedata/enchantments/enchantment_registry.h"
#include "persistence/nbt_tag.h"
#include "session/blocks/records/pose.h"
#include "session/entities/player_phase_state.h"
#include "session/entities/player_view.h"
#include "session/items/attack_cooldown.h"
#include "session/items/effects.h"
#include "session/items/hand_animation.h"
#include "session/items/item_use.h"
#include "session/items/mining_state.h"
#include "session/residency/attribute_instance.h"
#include "session/residency/game_mode.h"
#include "session/residency/game_world.h"
#include "session/residency/player_data.h"

namespace loam {

// Saved data kept beside what was restored from it: none until captured, then either the mark that
// the world had no document (an empty inner value) or the document itself. Captured once only.
template <typename T>
using CapturedSlot = std::optional<std::optional<T>>;

// The player's attribute instances at their default bases.
struct PlayerAttributes {
  AttributeInstance max_health{20.0, {}};
  AttributeInstance burning_time{1.0, {}};
  AttributeInstance knockback_resistance{0.0, {}};
  AttributeInstance armor{0.0, {}};
  AttributeInstance armor_toughness{0.0, {}};
  AttributeInstance oxygen_bonus{0.0, {}};
  AttributeInstance bounciness{0.0, {}};
  AttributeInstance jump_strength{static_cast<double>(0.42f), {}};
  AttributeInstance gravity{0.08, {}};
  AttributeInstance water_movement_efficiency{0.0, {}};
  AttributeInstance movement_efficiency{0.0, {}};
  AttributeInstance mining_efficiency{0.0, {}};
  AttributeInstance block_break_speed{1.0, {}};
  AttributeInstance submerged_mining_speed{0.2, {}};
  AttributeInstance luck{0.0, {}};
  AttributeInstance movement_speed{static_cast<double>(0.1f), {}};
  AttributeInstance attack_speed{4.0, {}};
};

// The attributes and registry the fall damage is computed with.
struct FallDamageConfig {
  AttributeInstance safe_fall_distance{3.0, {}};
  AttributeInstance fall_damage_multiplier{1.0, {}};
  Shared<EnchantmentRegistry> enchantments;  // empty: none installed
};

// The three mining attribute values as the equipment refresh last computed them.
struct MiningValues {
  double efficiency = 0.0;
  double break_speed = 1.0;
  double submerged_speed = 0.2;
};

// The evaluated values of the restored attributes; none until restored.
struct RestoredAttributeValues {
  std::optional<double> burning_time;
  std::optional<double> knockback_resistance;
  std::optional<double> oxygen_bonus;
  std::optional<double> bounciness;
  std::optional<double> jump_strength;
  std::optional<double> gravity;
  std::optional<double> water_movement_efficiency;
  std::optional<double> movement_efficiency;
  std::optional<double> attack_speed;
};

// Player actions.
struct MovementInput {
  float strafe = 0.0f;
  float forward = 0.0f;
  std::uint8_t jump = 0;
  friend bool operator==(const MovementInput&, const MovementInput&) = default;
};

// What the input phase keeps between ticks: its counters, the buttons and the attack timer.
// The attack cooldown a player starts with: attack speed 4, nothing evaluated yet.
inline AttackCooldown initial_attack_cooldown() {
  AttackCooldown cooldown;
  cooldown.value = 4.0;
  return cooldown;
}

struct ActionState {
  std::int32_t hurt_cooldown = 0;
  std::int32_t ticks_alive = 0;
  std::uint8_t use_held = 0;
  std::uint8_t use_cooldown = 0;
  std::uint8_t attack_held = 0;
  std::uint8_t attack_result = 0;  // the result kind of the last breaking step of an attack
  std::uint8_t sneaking = 0;
  MovementInput movement_input;
  std::array<std::uint8_t, 2> key_states{};
  // b0 (2: none), the mode before the last, the last mode and the current one.
  std::array<std::uint8_t, 4> previous_modes{2, 0, 0, 0};
  AttackCooldown attack_cooldown = initial_attack_cooldown();
};

// What the world spawn resolved to; tag 2 is none.
struct WorldSpawnChoice {
  std::uint8_t tag = 2;
  bool found = false;
  IVec3 position;
  friend bool operator==(const WorldSpawnChoice&, const WorldSpawnChoice&) = default;
};

// The bookkeeping between a death and the respawn.
struct RespawnState {
  std::uint8_t player_dead = 0;
  std::uint8_t death_drops_done = 0;
  std::uint8_t pending = 0;
  std::uint64_t request_tick = 0;
  std::uint8_t available = 0;
  std::uint8_t saved_unusable = 0;
  std::uint8_t no_saved_respawn = 0;
  WorldSpawnChoice world_spawn_choice;
};

struct PlayerState {
  // Out of line: compiled once rather than in every file that holds one.
  PlayerState();
  ~PlayerState();
  PlayerState(PlayerState&&) noexcept;
  PlayerState& operator=(PlayerState&&) noexcept;

  std::array<double, 3> position{};  // local, feet
  std::array<double, 3> previous_position{};
  std::array<double, 3> motion{};  // blocks per tick
  std::array<double, 3> box_min{};
  std::array<double, 3> box_max{};
  std::array<float, 3> view_position{};
  float yaw = 0.0f;
  float pitch = 0.0f;
  Pose pose = Pose::Standing;
  std::uint8_t flag = 0;
  PlayerView view;
  GameMode game_mode = GameMode::Survival;
  std::optional<GameMode> previous_game_mode;
  std::uint8_t flying = 0;
  std::uint8_t on_ground = 0;
  std::uint8_t eyes_in_water = 0;
  std::int32_t underwater_counter = 0;
  std::uint8_t sprint_window = 0;
  PlayerAttributes attributes;
  MiningValues mining_values;
  ActiveEffects effects;
  BreathingEffects breathing;
  HandAnimation hands;
  MiningState mining;
  ActiveItemUse active_use;
  std::uint32_t held_block_kind = 3;
  PlayerPlacement placement;
  double fall_distance = 0.0;
  std::uint8_t sprinting = 0;
  std::optional<std::array<std::uint32_t, 4>> identity;
  std::int16_t fire_ticks = 0;
  std::uint8_t silent = 0;
  std::uint8_t no_gravity = 0;
  float flight_speed = 0.05f;
  float walking_speed = 0.1f;
  RestoredAttributeValues values;
  // Whether the player's saved luck attribute was restored: luck-dependent loot needs it.
  bool saved_luck_present = false;
  // Walking then sprinting speed; none while stale. The key is what they were computed from.
  std::optional<std::array<float, 2>> movement_speed_cache;
  MovementSpeedKey movement_speed_key;
  std::uint8_t attributes_changed_during_play = 0;
  std::uint64_t derived_cache_drops = 0;
  CapturedSlot<std::vector<std::uint8_t>> source;  // the restored compound as written bytes
  std::optional<NbtRoot> held_compound;            // a new player's in-memory compound
  // Player actions.
  ActionState actions;
};

struct SurvivalState {
  HealthAndFood health_and_food;
  ExperienceView experience;
  std::int32_t score = 0;
  DeathRecord death;  // state 2 while alive
  std::uint8_t location_recorded = 0;
  std::uint8_t show_death_messages = 0;
  FallDamageConfig fall_damage;
  PlayerFlags flags;
  std::optional<std::pair<double, double>> armor_values = std::pair{0.0, 0.0};
  // Player actions.
  RespawnState respawn;
  // damage and survival
  float hurt_last_amount = 0.0f;  // the cooldown's last accepted hit; its timer is the actions' one
  Lcg48Random equipment_random{0};
  bool fall_damage_rule = true;
};

// Opens the sprint window for `ticks`, kept at its maximum, and answers `ticks`.
std::uint8_t set_sprint_window(PlayerState& player, std::uint8_t ticks);

// The chunk the player stands in, from the world's origin and the player's local position; none when
// it lies beyond the 32-bit range.
std::optional<ChunkPos> player_chunk(const GameWorld& world, const PlayerState& player);

// Installs what a fall reads: the two fall attributes, the effects and the enchantments.
void install_fall_attributes(PlayerState& player, SurvivalState& survival, AttributeInstance safe_fall_distance,
                             AttributeInstance fall_damage_multiplier, ActiveEffects effects,
                             Shared<EnchantmentRegistry> enchantments);

namespace bubble_push {

// The journal of this tick's effect changes, opened with copies of the effects on first use.
EffectJournal& journal(PlayerState& player, SurvivalState& survival, PlayerPhaseState& player_phases);

}  // namespace bubble_push

namespace player_actions {

// The eye in the local frame (the view position raised by the pose's eye height) and the view
// direction from the angles.
std::array<double, 3> eye_position(const PlayerState& player);
std::array<float, 3> view_direction(const PlayerState& player);
// Swings the hand a use from slot `kind` was made with, at the length the player's effects give it.
void swing_hand(PlayerState& player, ItemSlotKind kind);

}  // namespace player_actions

}  // namespace loam
