/*
 * Gives the saved game's side of the upkeep, and the rules both kinds of game share for pose,
 * food, attack charge and open screens. `run` wraps the game in `SavedUpkeep` and hands it to the
 * template in the header, which calls back for whatever touches the world: room for a pose, thrown
 * items, entities, hurts and messages. Player positions are relative to the world's origin while
 * screens hold world positions, so the helpers here convert between the two.
 */
#include "session/game/tick/upkeep.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>

#include "session/blocks/changes/block_reads.h"
#include "session/blocks/containers/chest_placement.h"
#include "session/entities/item_drops.h"
#include "session/entities/player_view.h"
#include "session/entities/published_view.h"
#include "session/entities/survival.h"
#include "session/game/actions/item_use_phase.h"
#include "session/game/player/breathing.h"
#include "session/game/player/bubble_push.h"
#include "session/game/player/death.h"
#include "session/game/player/player_survival.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/saved_entity_world.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/chest_opening.h"
#include "session/items/attack_cooldown.h"
#include "world/block_traits.h"
#include "world/collision.h"

namespace loam::upkeep {
namespace {

bool creative(const PlayerState& player) { return player.game_mode == GameMode::Creative; }

// The state at a world position with its traits; none (and no block's traits) where it is not loaded.
const BlockState* block_at_world(const BlockReads& reads, const IVec3& world, BlockTraits* traits = nullptr) {
  // Both early returns leave `traits` untouched, so a caller's default-constructed traits stay as
  // they were.
  const std::optional<IVec3> local = reads.relative_position(world);
  if (!local) return nullptr;
  const auto [loaded, id] = reads.full_chunk_block_at(*local);
  if (!loaded) return nullptr;
  if (traits != nullptr) *traits = reads.world.world->traits(id);
  return reads.world.world->state(id);
}

// The crafting table's reach serves chests as well. A position with no relative counterpart counts
// as out of reach.
bool in_reach(const BlockReads& reads, const PlayerState& player, const IVec3& world) {
  const std::optional<IVec3> local = reads.relative_position(world);
  return local && crafting_table_in_reach(player.position, *local, player.pose, creative(player));
}

// The view points into the state's own map, so it must not outlive the state. A missing property
// reads as empty and matches no expected value.
std::string_view property(const BlockState& state, std::string_view key) {
  const auto it = state.properties.find(std::string(key));
  return it != state.properties.end() ? std::string_view(it->second) : std::string_view();
}

// Gives the world position of a chest's other half, or none where the block yields no offset.
std::optional<IVec3> partner_of(const BlockState& state, const BlockTraits& traits, const IVec3& at) {
  const std::optional<IVec3> offset = collision::chest_props(state, traits);
  if (!offset) return std::nullopt;
  return IVec3{at.x + offset->x, at.y + offset->y, at.z + offset->z};
}

// The saved game as the upkeep reaches it: positions relative to its origin, its block reads over the
// loaded chunks, its hurt records and its status messages.
struct SavedUpkeep {
  // Makes the template compile in its `close_chest` call.
  static constexpr bool kHasChests = true;

  LoadedGame& game;

  std::array<bool, 3> pose_fits() const {
    const PlayerState& p = game.player;
    // Only the top of the box depends on the height. The origin is added to all six bounds, as the
    // scan is given world coordinates: with origin 0 and feet at y 64, the tallest box ends near
    // 65.8.
    const auto fits = [&](double height) {
      const std::array<double, 6> box{p.position[0] - kPlayerHalfWidth + game.world.origin.x,
                                      p.position[1] + game.world.origin.y,
                                      p.position[2] - kPlayerHalfWidth + game.world.origin.z,
                                      p.position[0] + kPlayerHalfWidth + game.world.origin.x,
                                      p.position[1] + height + game.world.origin.y,
                                      p.position[2] + kPlayerHalfWidth + game.world.origin.z};
      return scan_blocks(BlockReads(game), box);
    };
    // The order is fixed, since `next_pose` reads the answers by index. The heights are floats
    // widened to double: 1.8f is about 1.79999995, so a plain double literal would test a slightly
    // different box.
    return {fits(static_cast<double>(1.8f)), fits(static_cast<double>(1.5f)), fits(static_cast<double>(0.6f))};
  }
  // The qualified name is needed: inside the struct the bare name would find this member, not the
  // free function.
  bool screen_stays_open() const { return upkeep::screen_stays_open(BlockReads(game), game.player, *game.inventory); }
  void throw_item_from_player(ItemStack stack, bool no_thrower) {
    inventory::throw_item_from_player(game.items, std::move(stack), game.world.origin, game.player.position,
                                      ThrowLook{game.player.yaw, game.player.pitch, game.player.pose}, no_thrower);
  }
  // The template calls this on every upkeep, after the screen check, and not just when a screen
  // has closed.
  void close_chest() { chest_access::close_chest(ChestAccessRecords(BlockChangeContext(game).writes(), game)); }
  void tick_entities() {
    entity_ticks::run_saved(game, game.survival.death.state == DeathState::Alive, entity_rain_state(game.restores));
  }
  // Consume results are also applied earlier in the tick, before the equipment refresh; this call
  // picks up what the item use of the upkeep has just produced.
  void apply_consume_outcomes() { survival::apply_consume_results(survival::ConsumeRecords(game)); }
  Result<void> refresh_attack_cooldown() {
    // Without installed enchantments an empty registry stands in, so the refresh still has one to
    // read.
    const ActiveRegistries registries(game.installed.enchantments ? *game.installed.enchantments
                                                                  : Shared<EnchantmentRegistry>::make());
    return attack_cooldown::refresh(game.player.actions.attack_cooldown, *game.inventory, game.player.effects,
                                    registries, false, game.location_effects.state);
  }
  void starve() {
    // The template asks again whether the player is alive after this hurt, so a death recorded by
    // the hit is not recorded a second time.
    bubble_push::damage_player(PlayerHitRecords(game), 1.0f, "voxelmoor:starve", DeathCause::Starvation);
  }
  void record_death(DeathCause cause) { death::record_death(PlayerHitRecords(game), cause); }
  void report(std::string_view prefix, const Error& error) {
    game.messages.status.push_back(std::string(prefix) + error.to_string());
  }
};

}  // namespace

void charge_attack(PlayerState& player, const PlayerInventory& inventory, PlayerAttackIndicator& indicator) {
  const AttackCooldown& cooldown = player.actions.attack_cooldown;
  float progress = 1.0f;
  if (cooldown.value) {
    // Ticks for a full charge: a speed of 4 needs 5, so 2 ticks after an attack the indicator
    // shows 0.4.
    const float per_charge = 20.0f / static_cast<float>(*cooldown.value);
    indicator.active = 1;
    indicator.strength = std::clamp(static_cast<float>(cooldown.ticks_since_attack) / per_charge, 0.0f, 1.0f);
    // The hand runs one tick ahead of its counter: with 5 ticks to a charge, a count of 2 gives
    // 0.6.
    progress = std::clamp(static_cast<float>(cooldown.charge_ticks + 1) / per_charge, 0.0f, 1.0f);
  } else {
    // With no speed held, the indicator is off and both charges count as full.
    indicator.active = 0;
    indicator.strength = 1.0f;
  }
  const ActiveItemUse& use = player.active_use;
  indicator.use_ticks = use.started;
  indicator.use_kind = use.state ? hand_animation::swinging_hand_of(*use.state) : HeldHand::None;
  // Steps on every call, whether or not the cooldown holds a speed.
  player.hands.tick(inventory, progress);
}

Pose next_pose(Pose pose, bool spectator, bool swimming, bool sneaking, bool flying, const std::array<bool, 3>& fits) {
  if (spectator) return Pose::Standing;
  if (swimming) return Pose::Swimming;
  // When not even the lowest box is free, no pose fits, so the present one is kept.
  if (!fits[2]) return pose;
  // Flight overrides sneaking, so a sneaking flyer stands where there is room.
  if (fits[0] && (!sneaking || flying)) return Pose::Standing;
  // Reached by sneaking or by a low ceiling: with room for 1.5 but not 1.8, a player crouches
  // without sneaking. With room for 0.6 alone it crawls.
  if (fits[1]) return Pose::Crouching;
  return Pose::Crawling;
}

bool food_step(HealthAndFood& vitals, bool alive, const FoodRules& rules) {
  // Returns before the step runs, so a dead player's food and exhaustion stay unchanged.
  if (!alive) return false;
  const FoodStepAnswer answer = survival::food_exhaustion_step(vitals, rules.natural_regeneration, rules.difficulty);
  if (answer.kind == FoodStep::Starving) return true;
  // Healing needs health above 0, so it cannot bring back a player who has none left. From 19.5 of
  // 20, an amount of 1 stops at 20.
  if (answer.kind == FoodStep::Heal && vitals.health > 0.0f) {
    // The step heals only a hurt living player, so its maximum is above 0 and either clamp order answers alike.
    vitals.health = std::min(vitals.max_health, std::max(0.0f, vitals.health + answer.amount));
  }
  return false;
}

// The negated comparison also counts a health that is not a number as none left.
bool left_without_health(const HealthAndFood& vitals, bool alive) { return alive && !(vitals.health > 0.0f); }

bool screen_stays_open(const BlockReads& reads, const PlayerState& player, const PlayerInventory& inventory) {
  const InventoryScreen& screen = inventory.screen;
  if (const auto* table = std::get_if<CraftingTableScreen>(&screen)) {
    BlockTraits traits;
    const BlockState* state = block_at_world(reads, table->position, &traits);
    // The null check comes first: where nothing is loaded, the traits were never filled in.
    return state != nullptr && traits.is(NamedBlock::CraftingTable) && in_reach(reads, player, table->position);
  }
  if (const auto* chest = std::get_if<ChestScreen>(&screen)) {
    BlockTraits traits;
    const BlockState* state = block_at_world(reads, chest->position, &traits);
    // A chest that has since joined another is no longer "single", so its one-chest screen closes.
    return state != nullptr && traits.has(BlockFlag::Chest) && property(*state, "type") == "single" &&
           in_reach(reads, player, chest->position);
  }
  if (const auto* pair = std::get_if<DoubleChestScreen>(&screen)) {
    BlockTraits first_traits;
    const BlockState* first = block_at_world(reads, pair->position, &first_traits);
    // The second half needs no traits here, as the pair is judged from the first half's.
    const BlockState* second = block_at_world(reads, pair->second_position);
    if (first == nullptr || second == nullptr || !first_traits.has(BlockFlag::Chest) ||
        property(*first, "type") != "right")
      return false;
    // The screen must name the half the first chest points to now. A missing partner compares
    // unequal and closes the screen too.
    if (partner_of(*first, first_traits, pair->position) != pair->second_position) return false;
    if (!is_matching_left_half(*first, first_traits, collision::chest_props(*first, first_traits), *second))
      return false;
    // Reach is measured to the first half alone, so being near just the second is not enough.
    return in_reach(reads, player, pair->position);
  }
  // Screens of other kinds are tied to no block here and stay open.
  return true;
}

void run(LoadedGame& game) {
  PlayerState& p = game.player;
  // The start values come from the opening snapshot, because the pose, speed and flight may have
  // changed since. A speed of 0.13 over a walking speed of 0.1 gives a ratio of 1.3; a walking
  // speed of 0 gives 1 instead of dividing.
  const ViewStart start{game.opening.eye_height,
                        p.walking_speed == 0.0f ? 1.0f : game.opening.movement_speed / p.walking_speed,
                        game.opening.flying != 0, game.setup.fov_effect_scale};
  SavedUpkeep world{game};
  // The records are references into the game, so changes land there directly. The inventory goes
  // in as its shared handle, which the template needs for `make_mut` when it closes a screen.
  run(UpkeepRecords{p, game.inventory, game.survival, game.player_phases, game.item_use, game.opening_rules.food_rules},
      start, world);
}

}  // namespace loam::upkeep
