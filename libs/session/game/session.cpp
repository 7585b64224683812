/*
 * Applies the demo's rules to a Session and turns frame time into fixed ticks. advance() banks the
 * elapsed time, runs whole ticks out of it, moves what they produced into the outgoing queues and
 * then publishes one new view. The DemoRules methods work on the Session they are handed, so
 * survival values, inventory, items, orbs and mining progress are the state they share. Changes
 * made between publishes stay out of the published view until publish() builds the next one.
 */
#include "session/game/session.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "session/entities/travel.h"
#include "session/entities/entity_worlds.h"
#include "session/entities/orb_tick.h"
#include "session/game/tick.h"
#include "session/items/block_loot_drops.h"
#include "session/items/tools.h"

namespace loam {

// Defaults: the player moves by the shared travel rules; without the entity, mining and loot rules
// damage comes off health as it is dealt, and nothing drops.
DVec3 DemoRules::travel(Session& session, const DemoTravelRequest& request) {
  return travel::demo_travel(session, request);
}

// A landed hit sets the cooldown to 20, and further hits are refused while it is above 10. At 11 a
// hit returns zero damage and leaves health alone; at 10 it lands and restarts the cooldown. The
// countdown itself happens elsewhere.
Result<DemoHurt> DemoRules::hurt(Session& session, float amount, std::string_view) {
  if (session.survival.hurt_cooldown > 10) return DemoHurt{0.0f, false, false};
  session.survival.health -= amount;
  session.survival.hurt_cooldown = 20;
  return DemoHurt{amount, true, true};
}

// Ids are matched whole, prefix included. An id outside these lists is an error, not a default
// entry, so a new damage source needs a line here before it can be looked up.
Result<DamageTypeInfo> DemoRules::damage_type(const Session&, std::string_view id) {
  if (id == "voxelmoor:magic" || id == "voxelmoor:starve" || id == "voxelmoor:stalagmite" || id == "voxelmoor:fall") {
    return DamageTypeInfo{0.0f, 0};
  }
  if (id == "voxelmoor:drown") return DamageTypeInfo{0.0f, 2};
  if (id == "voxelmoor:in_fire" || id == "voxelmoor:campfire" || id == "voxelmoor:hot_floor" ||
      id == "voxelmoor:lava") {
    return DamageTypeInfo{0.1f, 3};
  }
  if (id == "voxelmoor:on_fire") return DamageTypeInfo{0.0f, 3};
  return fail("damage type definition is unavailable");
}

Result<bool> DemoRules::damage_type_has_tag(const Session&, std::string_view, std::string_view) { return false; }
Result<FallDamage> DemoRules::fall_damage(Session&) { return FallDamage{}; }
std::optional<std::string_view> DemoRules::fall_sound_for_block(std::string_view) { return std::nullopt; }

// The plain hunger rule: exhaustion is paid in saturation then food; an empty stomach starves every
// 80 ticks, a full one heals every 80.
FoodStep DemoRules::food_step(Session& session) {
  // Works on the stored survival values but leaves health alone: healing and starving are only
  // returned as a step for the caller to apply. food_timer serves both, so it must be cleared
  // whenever neither applies.
  DemoSurvival& s = session.survival;
  // One payment at most is made per call, and exactly 4 is not yet enough. Exhaustion of 9 falls
  // to 5, then to 1 on the next call. At difficulty 0 exhaustion still drains, but food is not
  // taken.
  if (s.exhaustion > 4.0f) {
    s.exhaustion -= 4.0f;
    if (s.saturation > 0.0f) {
      s.saturation = std::max(0.0f, s.saturation - 1.0f);
    } else if (session.difficulty != 0) {
      s.food = std::max(0, s.food - 1);
    }
  }
  if (session.natural_regeneration && s.food >= 18 && s.health > 0.0f && s.health < s.max_health) {
    if (++s.food_timer >= 80) {
      s.food_timer = 0;
      // Healing costs 6 exhaustion, capped at 40. Starting from 0, the next call takes 4 of it and
      // one point of saturation or food, leaving 2.
      s.exhaustion = std::min(40.0f, s.exhaustion + 6.0f);
      return FoodStep{FoodStep::Kind::Heal, 1.0f};
    }
  } else if (s.food <= 0) {
    if (++s.food_timer >= 80) {
      // The timer restarts even if starving is then withheld, so the health test is made once per
      // 80 calls. Difficulty 3 has no lower limit, difficulty 2 stops at 1 health, and the others
      // stop at 10.
      s.food_timer = 0;
      const bool may_starve =
          s.health > 10.0f || session.difficulty == 3 || (s.health > 1.0f && session.difficulty == 2);
      if (may_starve) return FoodStep{FoodStep::Kind::Starve, 0.0f};
    }
  } else {
    s.food_timer = 0;
  }
  return FoodStep{};
}

void DemoRules::spawn_experience_orbs(Session& session, const DVec3& position, std::int32_t amount) {
  // The qualifier is needed: an unqualified call would find this member first and not match its
  // arguments.
  loam::spawn_experience_orbs(session.orbs, position, amount);
}

void DemoRules::tick_item_entities(Session& session) {
  DemoEntityWorld world(session.world);
  ItemTickInputs inputs;
  inputs.player_position = session.position;
  inputs.pose = session.pose;
  // A recorded death overrides the game mode for the item tick. The orb tick below keeps the real
  // mode and is told through pickup_allowed instead.
  inputs.mode = session.death ? std::uint8_t{3} : session.game_mode;
  inputs.inventory = &session.inventory;
  ItemEntity::tick_session(session.items, inputs, world);
  // Taken after the tick so that the snapshot publish() hands out reflects the items as they now
  // are.
  items::item_entity_snapshot(session.items);
}

// The demo has no experience record to reward, so its orbs follow the player but stay.
void DemoRules::tick_experience_orbs(Session& session, bool alive) {
  DemoEntityWorld world(session.world);
  OrbTickInputs inputs;
  inputs.player_position = session.position;
  inputs.pose = session.pose;
  inputs.mode = session.game_mode;
  inputs.pickup_allowed = alive;
  inputs.inventory = &session.inventory;
  inputs.player_random = &session.randoms[0];
  ExperienceOrb::tick(session.orbs, inputs, world);
}
void DemoRules::push_small_entities_up(Session& session, const IVec3& block) {
  items::push_small_entities_up(session.items, block);
}
// Gives no rule both when the block has no mining class and when the tool evaluation yields
// nothing. An empty hand is passed on as a null pointer.
std::optional<MiningRule> DemoRules::mining_rule(const Session&, std::string_view block_id,
                                                 const std::optional<ItemStack>& held) {
  const std::optional<BlockMiningClass> mining_class = tools::block_mining_class(block_id);
  if (!mining_class) return std::nullopt;
  const std::optional<ToolEvaluation> rule = tools::mining_speed(*mining_class, held ? &*held : nullptr);
  if (!rule) return std::nullopt;
  return MiningRule{static_cast<std::int32_t>(rule->damage_per_block), rule->correct_for_drops};
}
Result<std::int32_t> DemoRules::block_experience(Session&, std::string_view, const std::optional<ItemStack>&) {
  return 0;
}
// The demo world always drops, and rolls without random sequences.
void DemoRules::drop_block_loot(Session& session, const IVec3& position, std::string_view block_id,
                                const std::optional<ItemStack>& held) {
  items::roll_and_drop_block_loot(session.items, position, block_id, held ? &*held : nullptr, session.game_mode, true,
                                  session.block_loot ? &**session.block_loot : nullptr, std::nullopt, std::nullopt);
}
namespace {

// Points into the session's inventory, so the result must not be kept across a change to that
// inventory.
const ItemStack* demo_held(const Session& session) {
  return session.inventory->slot(ItemSlotKind::Main, session.inventory->selected_slot);
}

// A step carries a position only when the report says the block broke; otherwise it is empty,
// which covers mining still in progress.
MiningStep mining_step(const BreakReport& report) { return report.broken ? MiningStep{report.position} : MiningStep{}; }

}  // namespace

MiningStep DemoRules::start_mining(Session& session, const std::optional<BreakTarget>& target) {
  return mining_step(session.mining.start(target, demo_held(session), session.creative(), session.on_ground));
}
MiningStep DemoRules::tick_mining(Session& session, const std::optional<BreakTarget>& target) {
  return mining_step(
      session.mining.tick(target, demo_held(session), session.creative(), MiningParams::demo(session.on_ground)));
}
bool DemoRules::minimum_attack_charge_reached(const Session&) { return true; }
Result<std::optional<ToolUse>> DemoRules::use_tool(Session&, const BlockTransformer&, const BlockState&,
                                                   std::string_view, const ItemStack&) {
  // A success holding no tool use, which callers can tell apart from a failed Result.
  return std::optional<ToolUse>{};
}
// Empties main, armor and offhand in that order into the returned drain. The revision goes up once
// for the whole drain, even if every slot was already empty.
Result<DeathDrain> DemoRules::drain_for_death(Session& session) {
  DeathDrain drain;
  PlayerInventory& inv = PlayerInventory::make_mut(session.inventory);
  const auto take = [&](std::optional<ItemStack>& cell) {
    if (cell) drain.inventory_stacks.push_back(std::move(*cell));
    // Moving out of the stack leaves the optional engaged, so without the reset the slot would
    // still count as occupied.
    cell.reset();
  };
  for (auto& cell : inv.main) take(cell);
  for (auto& cell : inv.armor) take(cell);
  take(inv.offhand);
  ++inv.revision;
  return drain;
}
bool DemoRules::damage_item(Session&, ItemSlotKind, std::uint8_t, std::int32_t) { return false; }
void DemoRules::throw_item(Session&, ItemStack, bool) {}
void DemoRules::pick_matching_stack(Session& session, ItemStack stack) {
  PlayerInventory& inv = PlayerInventory::make_mut(session.inventory);
  // The first hotbar slot with the same id wins; counts and other item data are not compared. The
  // revision rises only if the selection really moves.
  for (std::uint8_t i = 0; i < kHotbarSlots; ++i) {
    if (inv.main[i] && inv.main[i]->id == stack.id) {
      if (inv.selected_slot != i) {
        inv.selected_slot = i;
        ++inv.revision;
      }
      return;
    }
  }
  // With no match on the hotbar, creative mode overwrites whatever the selected slot holds. In
  // other modes the inventory stays as it was.
  if (session.creative()) {
    inv.main[inv.selected_slot] = std::move(stack);
    ++inv.revision;
  }
}

Session Session::new_demo() { return make(BlockWorld::flat_start_world()); }

Session Session::make(BlockWorld world) {
  Session s;
  s.world = std::move(world);
  s.inventory = Shared<PlayerInventory>::make(PlayerInventory::with_starter_blocks());
  s.randoms[1] = Lcg48Random(new_random_seed());
  // Both ends of the view's movement start at the same position, so there is no motion to blend
  // before the first tick. publish() comes last to include this and the starter inventory.
  s.view.previous_position = s.position;
  s.view.current_position = s.position;
  s.publish();
  return s;
}

void Session::advance(FrameDuration elapsed) {
  accumulator = frame_driver::add_saturating(accumulator, elapsed);
  std::uint32_t ran = 0;
  // The cap limits the work of one frame. Time beyond it stays in the accumulator and is used by
  // later calls.
  while (ran < kMaxTicksPerFrame && frame_driver::holds_a_tick(accumulator)) {
    accumulator = frame_driver::take_a_tick(accumulator);
    tick();
    transfer_position_records(position_sounds, outputs.positions, outputs.entity_positions);
    transfer_extinguish_records(extinguish_sounds, outputs.extinguishes, outputs.entity_extinguishes);
    transfer_sound_records(sound_events, outputs.sounds);
    // Emptying the list after each tick lets every event take the counter of the tick that raised
    // it. Draining once after the loop would give events from several ticks the same stamp.
    std::vector<WorldEvent> events = std::exchange(world_event_list, {});
    for (WorldEvent& event : events) {
      event.stamp = tick_counter;
      world_events.push(std::move(event));
    }
    ++ran;
  }
  if (ran != 0) publish();
}

// Fraction of the next 0.05 second tick already banked: 0.02 seconds gives 0.4. The limit of 1
// matters when advance() stopped at its cap with more than a whole tick left.
float Session::partial_tick() const {
  const float elapsed =
      static_cast<float>(accumulator.seconds) + static_cast<float>(accumulator.nanos) / 1'000'000'000.0f;
  return std::min(1.0f, elapsed / 0.05f);
}

// Builds the complete view aside and assigns it to published in the last statement. Optional parts
// such as death and mining stay unset when they do not apply.
void Session::publish() {
  PublishedView v;
  v.attack_bases = AttackBases{1.0, static_cast<double>(attack_speed)};
  v.hand_animation = hands;
  v.last_death = last_death;
  v.dropped_items = items.snapshot;
  v.experience_orbs = orbs.snapshot;
  if (death) {
    v.death = DeathRecord{death->tick,
                          death->score,
                          death->cause,
                          death->flag,
                          death->drop_failed,
                          0,
                          death->ready ? kDeathStateRespawnAvailable : kDeathStateDead};
  }
  std::vector<EffectView> effect_views;
  for (std::size_t i = 0; i < kEffectCount; ++i) {
    const auto id = static_cast<EffectSlotId>(i);
    // One index runs over two stores: slots below kActiveEffectSlots are read from effects and the
    // rest from breathing. Empty slots are skipped, so a position in the list is not a slot
    // number.
    const EffectSlot& slot = i < kActiveEffectSlots ? effects.slot(id) : breathing.slot(id);
    if (slot.effect) {
      effect_views.push_back({effect_name(id), slot.effect->duration, slot.effect->amplifier, slot.effect->flags[0],
                              slot.effect->flags[2]});
    }
  }
  v.status_effects = Shared<std::vector<EffectView>>::make(std::move(effect_views));
  v.inventory = inventory;
  v.command_feedback = command_feedback;
  v.world = DemoWorldView{world.sections(), world.revision()};
  v.player_view = view;
  v.tick_counter = tick_counter;
  if (mining.breaking() && mining.target) {
    v.mining = MiningView{mining.target->position, published_view::mining_stage(mining.progress)};
  }
  const std::array<float, 3> p = position_f();
  v.placement =
      PlayerPlacement{p[0], p[1], p[2], yaw, pitch, vertical_speed, pose, static_cast<std::uint8_t>(on_ground)};
  v.health_and_food =
      HealthAndFood{survival.health,     survival.max_health, 0.0f, survival.air, survival.food, survival.saturation,
                    survival.exhaustion, survival.food_timer, 0};
  v.held_block_kind = held_kind.value;
  v.experience.level = survival.experience_level;
  v.flags.game_mode = game_mode;
  v.flags.flag_a = static_cast<std::uint8_t>(flying);
  v.flags.flag_b = static_cast<std::uint8_t>(on_ground);
  published = Shared<PublishedView>::make(std::move(v));
}

void Session::set_sprint_window(std::uint8_t ticks) { sprint_window = std::min(ticks, kMaxSprintWindow); }

void Session::set_fov_effect_scale(float scale) {
  // Non-finite input keeps the previous scale. The clamp alone would turn NaN into 0 and positive
  // infinity into 1.
  if (!std::isfinite(scale)) return;
  fov_effect_scale = std::min(1.0f, std::max(0.0f, scale));
}

void Session::set_crafting_recipes(Shared<RecipeSet> set) { recipes = std::move(set); }
void Session::set_block_loot_tables(Shared<BlockLootTables> loot) { block_loot = std::move(loot); }

void Session::set_enchantments(Shared<EnchantmentRegistry> data) {
  PlayerInventory::make_mut(inventory);
  // The armour values are computed again at the next hurt, even when the same data comes back.
  armor.cached_revision = 0;
  armor.cached_values.reset();
  // The copy for effects has to come before the move below, which gives the handle away.
  effects.damage_types = data;
  enchantments = std::move(data);
}

void Session::set_block_transformers(ToolKind tool, Shared<BlockTransformer> rules_text) {
  const auto index = static_cast<std::size_t>(tool);
  // A tool value beyond the table is ignored, leaving the stored transformers unchanged.
  if (index < block_transformers.size()) block_transformers[index] = std::move(rules_text);
}

}  // namespace loam
