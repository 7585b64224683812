/*
 * Holds the demo session's lifecycle: it builds a starting world and player, runs ticks as frame
 * time passes, and hands a picture of the result to the readers. Within `advance`, a tick changes
 * the live records, its leftover events move to the queues, and `publish` then gathers the state
 * into a new view held by the driver. The registries, armour cache and damage context are
 * assembled on request from the current enchantment data, so a replacement through
 * `set_enchantments` reaches the next caller. The setters change live state only; the view shows
 * it at the next `publish`.
 */
#include "session/game/demo/session.h"

#include <cmath>
#include <tuple>
#include <utility>

#include "core/uniquifier_seed.h"
#include "session/entities/item_drops.h"
#include "session/entities/orb_tick.h"
#include "session/entities/pickup_records.h"
#include "session/entities/player_damage_records.h"
#include "session/entities/player_view.h"
#include "session/entities/survival.h"
#include "session/entities/travel.h"
#include "session/game/demo/demo_travel.h"
#include "session/game/tick/tick.h"
#include "session/items/block_transformations.h"
#include "session/items/durability.h"
#include "session/items/event_queues.h"
#include "session/items/tools.h"

namespace loam {

// The demo's armour values are none until its first refresh, where the saved world's start at zero.
Session::Session() { survival.armor_values.reset(); }
Session::~Session() = default;
Session::Session(Session&&) noexcept = default;
Session& Session::operator=(Session&&) noexcept = default;

// The demo world's origin is the world's own, so its player position is already absolute.
void Session::throw_item_from_player(ItemStack stack, bool no_thrower) {
  inventory::throw_item_from_player(items, std::move(stack), IVec3{}, player.position,
                                    ThrowLook{player.yaw, player.pitch, player.pose}, no_thrower);
}
void Session::drop_item_scattered(ItemStack stack) {
  inventory::drop_item_scattered(items, std::move(stack), IVec3{}, player.position,
                                 ThrowLook{player.yaw, player.pitch, player.pose});
}

ActiveRegistries Session::registries() const {
  // Without enchantment data the result is an empty set of registries rather than an error, so
  // callers need no check of their own.
  return enchantments ? ActiveRegistries(enchantments) : ActiveRegistries();
}

ArmorCache Session::armor_cache() const {
  return damage::armor_cache(player.attributes, survival, player_phases, Shared<ActiveRegistries>::make(registries()));
}

PlayerDamageContext Session::damage_context() {
  // The enchantment pointer is borrowed from the session's data, so a context must not be kept
  // across `set_enchantments`, which replaces that data.
  return PlayerDamageContext{survival.fall_damage.safe_fall_distance, survival.fall_damage.fall_damage_multiplier,
                             enchantments ? &*enchantments : nullptr, player.effects};
}

// The saved and the current attack speed start equal at 4.0. `respawn_step` also takes its
// cooldown from here and sets the published speed to 4.0 beside it, so these numbers must change
// together.
AttackCooldown demo_attack_cooldown() {
  AttackCooldown cooldown;
  cooldown.saved_attack_speed = AttributeInstance{4.0, {}};
  cooldown.attack_speed = AttributeInstance{4.0, {}};
  return cooldown;
}

PlayerState demo_player() {
  PlayerState player;
  // The feet start at height 3, centred in the block column x 0, z 5.
  player.position = {0.5, 3.0, 5.5};
  player.sprint_window = 7;
  player.actions.attack_cooldown = demo_attack_cooldown();
  // The demo publishes the attack speed its cooldown last held.
  player.values.attack_speed = 4.0;
  return player;
}

Session Session::new_demo() { return make(BlockWorld::flat_start_world()); }

Session Session::make(BlockWorld world) {
  Session s;
  s.world = std::move(world);
  s.inventory = Shared<PlayerInventory>::make(PlayerInventory::with_starter_blocks());
  // Only the second random gets a fresh seed here; the first and third keep the state they were
  // constructed with.
  s.randoms[1] = Lcg48Random(new_random_seed());
  // Both ends of the view's step start at the player's position, so the first frames do not slide
  // in from a default position.
  s.player.view.previous_position = s.player.position;
  s.player.view.current_position = s.player.position;
  // A view exists before the first tick, so a reader has something to show even while `advance`
  // has run none.
  s.publish();
  return s;
}

void Session::advance(FrameDuration elapsed) {
  const bool ran = frame_driver::run_ticks(driver, elapsed, [this] {
    tick();
    transfer_tick_records(items, orbs, outputs, queues);
    // The list is emptied as it is taken, so an event is queued once and the next tick starts with
    // none. The stamp is the tick count as it stands after `tick()`.
    std::vector<WorldEvent> events = std::exchange(world_event_list, {});
    for (WorldEvent& event : events) {
      event.stamp = driver.ticks_completed;
      queues.world_events.push(std::move(event));
    }
  });
  // One view covers all the ticks of this call; when none was due, the previous view stays in
  // place.
  if (ran) publish();
}

float Session::partial_tick() const { return frame_driver::partial_tick(driver); }

void Session::publish() {
  PublishedView v;
  // The fallback of 4.0 is the base speed, used when no attack speed is held.
  v.attack_bases = AttackBases{1.0, player.values.attack_speed.value_or(4.0)};
  v.armor = survival.armor_values;
  v.hand_animation = player.hands;
  std::tie(v.using_hand, v.use_value) = published_view::item_use_of(player.active_use);
  v.last_death = last_death;
  v.dropped_items = items.snapshot;
  v.experience_orbs = orbs.snapshot;
  // The death record is shown only while dead, whereas `last_death` above is passed on regardless,
  // since `respawn_step` clears the record but not that location.
  if (dead()) v.death = survival.death;
  v.status_effects = frame_driver::effect_views(player);
  v.inventory = inventory;
  v.command_feedback = command_feedback;
  v.world = DemoWorldView{world.sections(), world.revision()};
  v.player_view = player.view;
  v.tick_counter = driver.ticks_completed;
  // Both conditions are needed, as the target is dereferenced for its position; otherwise the view
  // carries no mining progress.
  if (player.mining.breaking() && player.mining.target) {
    v.mining = MiningView{player.mining.target->position, published_view::mining_stage(player.mining.progress)};
  }
  const std::array<float, 3> p = position_f();
  v.placement = PlayerPlacement{.x = p[0],
                                .y = p[1],
                                .z = p[2],
                                .yaw = player.yaw,
                                .pitch = player.pitch,
                                .vertical_speed = player.placement.vertical_speed,
                                .pose = player.pose,
                                .flag = static_cast<std::uint8_t>(player.on_ground)};
  // The demo keeps no absorption and is never hardcore, so its record is published as it stands.
  v.health_and_food = survival.health_and_food;
  v.held_block_kind = player.held_block_kind;
  v.experience = survival.experience;
  v.flags.game_mode = player.game_mode;
  v.flags.flag_a = static_cast<std::uint8_t>(player.flying);
  v.flags.flag_b = static_cast<std::uint8_t>(player.on_ground);
  // The view is replaced whole and last, once its fields are filled, so the driver never holds a
  // half-built one.
  driver.published_view = Shared<PublishedView>::make(std::move(v));
}

// The `loam::` qualifier is required here and in the next setter: the bare name would find the
// member itself, which takes a single argument.
void Session::set_sprint_window(std::uint8_t ticks) { loam::set_sprint_window(player, ticks); }

void Session::set_fov_effect_scale(float scale) { loam::set_fov_effect_scale(fov_effect_scale, scale); }

void Session::set_crafting_recipes(Shared<RecipeSet> set) { recipes = std::move(set); }
void Session::set_block_loot_tables(Shared<BlockLootTables> loot) { block_loot = std::move(loot); }

void Session::set_enchantments(Shared<EnchantmentRegistry> data) {
  PlayerInventory::make_mut(inventory).registries = Shared<ActiveRegistries>::make(ActiveRegistries(data));
  // The armour values are computed again at the next hurt, even when the same data comes back; an
  // inventory still at revision 0 must not read as already computed.
  player_phases.armor_key.reset();
  survival.armor_values.reset();
  player.effects.damage_types = data;
  // Moved from last, because the inventory's registries and the damage types above still copy from
  // `data`.
  enchantments = std::move(data);
}

void Session::set_block_transformers(ToolKind tool, Shared<BlockTransformer> rules_text) {
  const auto index = static_cast<std::size_t>(tool);
  // A tool whose index lies past the table is ignored, leaving the other rules as they were.
  if (index < block_transformers.size()) block_transformers[index] = std::move(rules_text);
}

}  // namespace loam
