#include "session/game/demo/demo_survival.h"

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
#include "session/game/player/player_hurt.h"
#include "session/game/player/player_survival.h"
#include "session/game/tick/status_effects.h"
#include "session/items/durability.h"
#include "session/items/equipment_attributes.h"

namespace loam {
namespace {

// The demo world as a hurt reaches it: its enchantment data, its three randoms, sounds at the
// player's position and failed rules on standard error. Without enchantment data nothing worn can
// resist a knockback; the attribute itself may reach -2.
struct DemoHurtWorld {
  Session& session;

  PlayerDamageContext damage_context() { return session.damage_context(); }
  ArmorCache armor_cache() { return session.armor_cache(); }
  ItemDamageRules item_damage_rules(const ActiveRegistries& registries) {
    return ItemDamageRules{&registries, nullptr, session.enchantments ? &*session.enchantments : nullptr};
  }
  Lcg48Random& hurt_random() { return session.randoms[2]; }
  Lcg48Random& knockback_random() { return session.randoms[0]; }
  Lcg48Random& sound_random() { return session.randoms[1]; }
  const EnchantmentRegistry* damage_types() {
    const Shared<EnchantmentRegistry>& types = session.player.effects.damage_types;
    return types ? &*types : nullptr;
  }
  std::optional<double> knockback_resistance(std::string_view) {
    if (!session.enchantments) return 0.0;
    Result<AttributeInstance> collected = inventory::collect_attribute_modifiers(
        AttributeInstance{0.0, {}}, *session.inventory, session.registries(), "knockback_resistance");
    Result<double> resistance =
        collected ? collected->value(-2.0, 1.0) : Result<double>(std::unexpected(collected.error()));
    if (!resistance) {
      write_step_error("player knockback resistance: ", resistance.error());
      return std::nullopt;
    }
    return *resistance;
  }
  void play_break_effects(const ItemStack& stack) { demo_survival::play_break_effects(session, stack); }
  void play_player_sound(std::string_view sound, float pitch) {
    bounded_sound_queue::push_static(session.queues.sound_events, session.player.position, sound, 1.0f, pitch);
  }
  void report(std::string_view prefix, const Error& error) { write_step_error(prefix, error); }
};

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

void demo_survival::record_death(Session& session, DeathCause cause) {
  // The demo's death record always carries the flag byte 1.
  death::record(session.survival, session.driver.ticks_completed, cause, 1,
                death::RecordRules{.needs_no_health = false});
}

namespace {

// The demo world as the effect step reaches it: no location effects or effect journal, its own hurt
// for poison, one order of the two effects, and speeds computed again as they are read.
struct DemoEffects {
  Session& session;

  void before_effects() {}
  void poison() {
    Result<DemoHurt> hurt = demo_survival::hurt_player(session, "voxelmoor:magic");
    if (!hurt) {
      write_step_error("player poison damage: ", hurt.error());
      return;
    }
    demo_survival::hurt_feedback(session, "voxelmoor:magic", *hurt);
    if (session.survival.health_and_food.health <= 0.0f) demo_survival::record_death(session, DeathCause::Poison);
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

Result<DemoHurt> demo_survival::hurt_player(Session& session, std::string_view damage_type) {
  DemoHurtWorld world{session};
  const HurtResult hit = LOAM_TRY(player_hurt::hurt(
      player_hurt::HurtRecords{session.player, session.survival, session.player_phases, session.inventory}, world, 1.0f,
      damage_type));
  if (!hit) return DemoHurt{};
  return DemoHurt{hit->amount, true, hit->new_hit};
}

void demo_survival::hurt_feedback(Session& session, std::string_view damage_type, const DemoHurt& result) {
  if (!result.applied) return;
  DemoHurtWorld world{session};
  player_hurt::react(session.player, session.survival, world, damage_type, HurtHit{result.damage, result.feedback});
}

void demo_survival::play_armor_break_effects(Session& session, const PlayerInventory& before) {
  DemoHurtWorld world{session};
  player_hurt::play_armor_break_effects(before, *session.inventory, world);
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

namespace {

// The demo world as its consumed outcomes reach it: the first random, particles stamped for the coming
// tick and sounds at the player's position; the effects go straight to the demo player's slots.
struct DemoConsumeWorld {
  Session& session;

  survival::ConsumeOutcomes roll_consumed(std::vector<ItemUseEvent> events) {
    DemoParticles particles(session);
    return survival::consume_outcomes(std::move(events), session.randoms[0], particles);
  }
  void play_consume_sound(const ConsumeSound& sound) {
    bounded_sound_queue::push_static(session.queues.sound_events, session.player.position, sound.sound, sound.volume,
                                     sound.pitch);
  }
  void apply_consumed(const std::vector<ItemUseEvent>& applying) {
    PlayerState& player = session.player;
    for (const ItemUseEvent& event : applying) {
      const bool jump_before = player.effects.slot(EffectSlotId::JumpBoost).effect.has_value();
      item_use_phase::apply_event_to_effects(player.effects, player.breathing, event);
      if (std::holds_alternative<ClearAllEffects>(event) && jump_before) refresh_jump_boost(session);
    }
  }
  void throw_item_from_player(ItemStack stack, bool no_thrower) {
    session.throw_item_from_player(std::move(stack), no_thrower);
  }
};

}  // namespace

// The remainders are thrown as from a screen.
void Session::apply_consume_outcomes() {
  DemoConsumeWorld world{*this};
  survival::apply_consume_results(item_use, world, survival::ConsumeRules{.remainders_without_thrower = true});
}

bool Session::start_item_use(ItemSlotKind kind, std::uint8_t index) {
  return item_use_phase::start(ItemUseRecords(*this), kind, index);
}

void demo_survival::damage_item_in_slot(Session& session, ItemSlotKind kind, std::uint8_t index, std::int32_t amount) {
  PlayerInventory::make_mut(session.inventory);
  if (amount < 0) return;
  inventory::wear_item_in_slot(session.inventory, kind, index, static_cast<std::uint32_t>(amount), session.randoms[2],
                               [&session](const ItemStack& broken) { play_break_effects(session, broken); });
}

void demo_survival::play_break_effects(Session& session, const ItemStack& stack) {
  const PlayerState& player = session.player;
  const double eye_height = static_cast<double>(pose_eye_height(player.pose));
  play_item_break_effects(Shared<ItemStack>::make(stack), false, player.position,
                          {player.position[0], player.position[1] + eye_height, player.position[2]},
                          player.yaw * 57.29578f - 180.0f, player.pitch * -57.29578f,
                          next_tick_stamp(session.driver.ticks_completed), session.randoms[1],
                          session.queues.sound_events, session.queues.particle_bursts);
}

}  // namespace loam
