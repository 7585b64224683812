#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/error.h"
#include "core/saturating.h"
#include "resources/resource_id.h"
#include "session/entities/fall.h"
#include "session/entities/item_break_effects.h"
#include "session/entities/orbs.h"
#include "session/entities/player_damage_records.h"
#include "session/entities/survival.h"
#include "session/game/actions/item_use_phase.h"
#include "session/game/demo/demo_tick.h"
#include "session/game/demo/session.h"
#include "session/game/player/death.h"
#include "session/game/player/player_survival.h"
#include "session/game/tick/status_effects.h"
#include "session/items/durability.h"
#include "session/items/equipment_attributes.h"

namespace loam {
namespace {

Result<DemoHurt> apply_hurt(Session& session, float amount, std::string_view damage_type) {
  const PlayerDamageContext context = session.damage_context();
  const ActiveRegistries registries = session.registries();
  const ItemDamageRules rules{&registries, nullptr, context.world_damage_data};
  HealthAndFood vitals = session.survival.health_and_food;
  HurtCooldown cooldown{session.player.actions.hurt_cooldown, session.survival.hurt_last_amount};
  ArmorCache armor = session.armor_cache();
  Result<HurtResult> hurt = damage::hurt(context, amount, damage_type, PlayerInventory::make_mut(session.inventory),
                                         armor, vitals, session.player.game_mode, cooldown, session.randoms[2], &rules);
  damage::store_armor_cache(session.survival, session.player_phases, armor);
  const HurtResult hit = LOAM_TRY(std::move(hurt));
  session.survival.health_and_food = vitals;
  session.player.actions.hurt_cooldown = cooldown.timer;
  session.survival.hurt_last_amount = cooldown.last_amount;
  if (!hit) return DemoHurt{};
  return DemoHurt{hit->amount, true, hit->new_hit};
}

// Eating and drinking particles from the player's eyes, stamped for the coming tick.
class DemoParticles final : public ConsumeParticleSink {
 public:
  explicit DemoParticles(Session& session)
      : session_(session),
        eye_{session.player.position[0],
             session.player.position[1] + static_cast<double>(pose_eye_height(session.player.pose)),
             session.player.position[2]},
        yaw_(session.player.yaw * 57.29578f - 180.0f),
        pitch_(session.player.pitch * -57.29578f),
        stamp_(next_tick_stamp(session.driver.ticks_completed)) {}
  void push(const Shared<ItemStack>& stack, const std::array<float, 4>& r) override {
    const BreakParticleStart start = break_particle_origin(r[0], r[1], r[2], r[3], eye_, yaw_, pitch_);
    particle_event_queue::push(session_.queues.particle_bursts, stack, start.position, start.velocity, stamp_);
  }

 private:
  Session& session_;
  std::array<double, 3> eye_;
  float yaw_;
  float pitch_;
  std::uint64_t stamp_;
};

void refresh_jump_boost(Session& s) {
  const EnchantmentRegistry* data = s.enchantments ? &*s.enchantments : nullptr;
  fall::refresh_jump_boost_modifier(PlayerDamageContext{s.survival.fall_damage.safe_fall_distance,
                                                        s.survival.fall_damage.fall_damage_multiplier, data,
                                                        s.player.effects});
}

}  // namespace

void write_step_error(std::string_view prefix, const Error& error) {
  std::fprintf(stderr, "%.*s%s\n", static_cast<int>(prefix.size()), prefix.data(), error.to_string().c_str());
}

void Session::record_death(DeathCause cause) {
  if (dead()) return;
  // The demo's death record always carries the flag byte 1.
  const std::uint64_t stamp = next_tick_stamp(driver.ticks_completed);
  survival.death = DeathRecord{stamp, survival.score, cause, 1, 0, 0, DeathState::Dead};
}

namespace {

// The demo world as the effect step reaches it: no location effects or effect journal, its own hurt
// for poison, one order of the two effects, and speeds computed again as they are read.
struct DemoEffects {
  Session& session;

  void before_effects() {}
  void poison() {
    Result<DemoHurt> hurt = session.hurt_player("voxelmoor:magic");
    if (!hurt) {
      write_step_error("player poison damage: ", hurt.error());
      return;
    }
    session.hurt_feedback("voxelmoor:magic", *hurt);
    if (session.survival.health_and_food.health <= 0.0f) session.record_death(DeathCause::Poison);
  }
  void after_poison_and_regeneration(const status_effects::DueEffects&, const HealthAndFood&) {}
  void after_count_down(status_effects::SpeedChange) {}
};

}  // namespace

void demo_tick::location_and_status_effects(Session& session) {
  constexpr status_effects::EffectRules kRules{.breathing_first = false, .hunger_amplifier_bits = false};
  DemoEffects world{session};
  status_effects::run(session.player, session.survival, world, kRules);
}

Result<DemoHurt> Session::hurt_player(std::string_view damage_type) {
  const Shared<PlayerInventory> before = inventory;
  PlayerInventory::make_mut(inventory);
  Result<DemoHurt> result = apply_hurt(*this, 1.0f, damage_type);
  if (result && result->applied) play_armor_break_effects(*before);
  return result;
}

void Session::hurt_feedback(std::string_view damage_type, const DemoHurt& result) {
  if (!result.applied) return;
  if (result.feedback) {
    constexpr std::string_view kNoKnockback = "voxelmoor:no_knockback";
    Result<bool> immune = damage::damage_type_has_tag(
        player.effects.damage_types ? &*player.effects.damage_types : nullptr, kNoKnockback, damage_type);
    if (!immune) {
      write_step_error("player damage knockback tag: ", immune.error());
    } else if (!*immune) {
      // Without enchantment data nothing worn can resist; the attribute itself may reach -2.
      Result<double> resistance = 0.0;
      if (enchantments) {
        Result<AttributeInstance> collected = inventory::collect_attribute_modifiers(
            AttributeInstance{0.0, {}}, *inventory, registries(), "knockback_resistance");
        resistance = collected ? collected->value(-2.0, 1.0) : Result<double>(std::unexpected(collected.error()));
      }
      if (!resistance) {
        write_step_error("player knockback resistance: ", resistance.error());
      } else {
        player.motion = damage::knockback_vector(player.motion, player.on_ground, *resistance, randoms[0]);
      }
    }
  }
  std::optional<DamageTypeDefinition> info;
  if (result.damage > 0.0f || result.feedback) {
    Result<DamageTypeDefinition> looked_up = damage::damage_type_lookup(damage_context(), damage_type);
    if (!looked_up) {
      write_step_error("player damage type: ", looked_up.error());
    } else {
      info = *looked_up;
      if (result.damage > 0.0f)
        survival.health_and_food.exhaustion = std::min(40.0f, survival.health_and_food.exhaustion + info->exhaustion);
    }
  }
  if (info && result.feedback) {
    const float r1 = randoms[1].next_float();
    const float r2 = randoms[1].next_float();
    bounded_sound_queue::push_static(queues.sound_events, player.position, damage::hurt_sound(info->effects), 1.0f,
                                     1.0f + (r1 - r2) * 0.2f);
  }
  if (survival.health_and_food.health <= 0.0f) {
    const float r1 = randoms[1].next_float();
    const float r2 = randoms[1].next_float();
    bounded_sound_queue::push_static(queues.sound_events, player.position, "entity.player.death", 1.0f,
                                     1.0f + (r1 - r2) * 0.2f);
  }
}

namespace {

// The demo world as the drops reach it: the world's origin is its own, the death's location is kept
// for the view, the demo keeps no respawn choice to forget, and a drained inventory makes the death
// ready for respawn.
struct DemoDeath {
  Session& session;

  void spawn_orbs(std::int32_t orbs) {
    const std::array<double, 3>& p = session.player.position;
    spawn_experience_orbs(session.orbs, DVec3{p[0], p[1], p[2]}, orbs);
  }
  void after_orbs() {
    Result<ResourceId> dimension = ResourceId::parse("voxelmoor:overworld");
    if (!dimension) fatal("valid dimension");
    const std::array<double, 3>& p = session.player.position;
    session.last_death = DeathLocation{dimension->ns, dimension->path,
                                       IVec3{saturating_floor(p[0]), saturating_floor(p[1]), saturating_floor(p[2])}};
  }
  void report_failed_drain(const Error& error) { write_step_error("cannot safely process player death: ", error); }
  void drop_item_scattered(ItemStack stack) { session.drop_item_scattered(std::move(stack)); }
  void throw_item_from_player(ItemStack stack, bool no_thrower) {
    session.throw_item_from_player(std::move(stack), no_thrower);
  }
  // A death is ready for respawn once the inventory is drained, even when closing a screen put stacks
  // back into the emptied slots, so a player with items in an open crafting grid can still respawn.
  void after_drain() { session.survival.death.state = DeathState::RespawnAvailable; }
  void every_dead_tick() {}
};

}  // namespace

// Once a death: the living tick's after the food step, and a dead tick's first for a death recorded
// between ticks.
void demo_tick::death_drops(Session& session) {
  DemoDeath world{session};
  death::drops(session.player, session.survival, session.inventory, world,
               death::DeathRules{.keep_inventory = false, .drains_spectator = true});
}

void Session::apply_consume_outcomes() {
  std::vector<ItemUseEvent> events = std::exchange(item_use.events, {});
  std::vector<ItemStack> drops = std::exchange(item_use.drops, {});
  if (!events.empty()) {
    DemoParticles particles(*this);
    const survival::ConsumeOutcomes outcomes = survival::consume_outcomes(std::move(events), randoms[0], particles);
    for (const ConsumeSound& sound : outcomes.sounds) {
      bounded_sound_queue::push_static(queues.sound_events, player.position, sound.sound, sound.volume, sound.pitch);
    }
    // The effects go straight to the demo player's slots.
    for (const ItemUseEvent& event : outcomes.applying) {
      const bool jump_before = player.effects.slot(EffectSlotId::JumpBoost).effect.has_value();
      item_use_phase::apply_event_to_effects(player.effects, player.breathing, event);
      if (std::holds_alternative<ClearAllEffects>(event) && jump_before) refresh_jump_boost(*this);
    }
  }
  // The remainders are thrown as from a screen.
  for (ItemStack& stack : drops) throw_item_from_player(std::move(stack), true);
}

bool Session::start_item_use(ItemSlotKind kind, std::uint8_t index) {
  return item_use_phase::start(ItemUseRecords(*this), kind, index);
}

void Session::swing_hand(ItemSlotKind kind) {
  player.hands.start_swing_for_hand(hand_animation::swinging_hand_of(kind), player.effects, player.breathing);
}

void Session::damage_item_in_slot(ItemSlotKind kind, std::uint8_t index, std::int32_t amount) {
  std::optional<ItemStack> copy;
  if (const ItemStack* stack = inventory->slot(kind, index)) copy = *stack;
  PlayerInventory::make_mut(inventory);
  if (amount < 0) return;
  if (!inventory::damage_held_item(PlayerInventory::make_mut(inventory), kind, index,
                                   static_cast<std::uint32_t>(amount), randoms[2])) {
    return;
  }
  if (copy && inventory->slot(kind, index) == nullptr) play_break_effects(*copy);
}

void Session::play_break_effects(const ItemStack& stack) {
  const double eye_height = static_cast<double>(pose_eye_height(player.pose));
  play_item_break_effects(Shared<ItemStack>::make(stack), false, player.position,
                          {player.position[0], player.position[1] + eye_height, player.position[2]},
                          player.yaw * 57.29578f - 180.0f, player.pitch * -57.29578f,
                          next_tick_stamp(driver.ticks_completed), randoms[1], queues.sound_events,
                          queues.particle_bursts);
}

void Session::play_armor_break_effects(const PlayerInventory& before) {
  for (std::size_t i = kArmorSlots; i-- > 0;) {
    if (before.armor[i] && !inventory->armor[i]) play_break_effects(*before.armor[i]);
  }
}

}  // namespace loam
