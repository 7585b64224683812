/*
 * Runs the per-tick equipment phases against small in-memory games and checks what they leave
 * behind: queued sounds and particles, status messages, cached attribute values, generator states
 * and compass components. Most tests put an item into a slot, run one phase directly and compare
 * the result, often running it twice to show that a result or a failure is kept under its key. The
 * key is mainly the inventory revision, so a test has to bump it together with the change it wants
 * noticed. The compass tests also depend on the world's dimension and on point-of-interest slots
 * set up beforehand. The last test runs a whole game tick over all of these phases together.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

#include "gamedata/enchantments/enchantment_registry.h"
#include "gamedata/enchantments/enchantment_tick.h"
#include "session/blocks/changes/block_reads.h"
#include "session/game/player/equipment_values.h"
#include "session/game/state/tests/actions_test_support.h"
#include "session/game/tick/equipment_phase.h"
#include "session/game/tick/lodestone_phase.h"

namespace loam {
namespace {

using testing::ActionGame;
using testing::stack_of;

ResourceId vm(std::string path) { return ResourceId{"voxelmoor", std::move(path)}; }

// A tick effect that plays `sound` with a uniform volume (one draw of the effects generator), or
// spawns `particle` particles at the player.
TickEffects playing(std::string sound) {
  TickEffect effect;
  effect.kind = TickEffect::Kind::PlaySound;
  effect.sounds = {vm(std::move(sound))};
  // The effects draw from the player's generator, and this range is the only value here that needs
  // a draw. The source-order test counts draws, so another uniform value in this effect would
  // change its expected generator state.
  effect.volume = FloatProvider{true, 0.5f, 1.5f};
  effect.pitch = FloatProvider::constant(1.0f);
  TickEffects effects;
  // The "any" group makes the enchantment count in whichever slot a test uses: main hand, offhand,
  // helmet or boots.
  effects.definition.slot_groups = {"any"};
  // The empty second member means no condition is attached, so the effect runs on each tick.
  effects.effects.push_back(ConditionalTickEffect{effect, std::nullopt});
  return effects;
}

// Base velocity 0.5 and speed 2.0 are chosen so that their product, 1.0, differs from both
// factors. The particle test can then tell that the two were multiplied and not that one of them
// was copied.
TickEffects spawning(std::string particle) {
  TickEffect effect;
  effect.kind = TickEffect::Kind::SpawnParticles;
  effect.particle = vm(std::move(particle));
  effect.horizontal_velocity.base = FloatProvider::constant(0.5f);
  effect.speed = FloatProvider::constant(2.0f);
  TickEffects effects;
  effects.definition.slot_groups = {"any"};
  effects.effects.push_back(ConditionalTickEffect{effect, std::nullopt});
  return effects;
}

// "chime" and "hum" sound, "glow" spawns soul particles, "flare" flame particles, "plain" has no tick
// effects.
Shared<EnchantmentRegistry> tick_registry() {
  // "missing" is deliberately left out of every table below, because a failure case needs an
  // enchantment the registry does not know.
  EnchantmentRegistry r;
  r.tick_effects.emplace(vm("chime"), playing("chime"));
  r.tick_effects.emplace(vm("hum"), playing("hum"));
  r.tick_effects.emplace(vm("glow"), spawning("soul"));
  r.tick_effects.emplace(vm("flare"), spawning("flame"));
  // An entry with a definition but an empty effect list. Its definition is reused further down for
  // all five names, so they share the "any" slot group.
  TickEffects none;
  none.definition.slot_groups = {"any"};
  r.tick_effects.emplace(vm("plain"), none);
  // Known to the attribute queries too, with nothing to add.
  for (const char* name : {"chime", "hum", "glow", "flare", "plain"}) {
    r.definitions.emplace(vm(name), none.definition);
    // Worn, they neither protect, make immune nor spare durability, so the damage rules walk past them.
    r.damage_immunity.emplace(vm(name), std::vector<DamageImmunityEffect>{});
    r.damage_protection.emplace(vm(name), std::vector<DamageProtectionEffect>{});
    r.item_damage.emplace(vm(name), std::vector<ItemDamageEffect>{});
  }
  // The tags exist but hold no damage type, so the hot floor bypasses nothing: in the whole-tick
  // test the helmet's armour still reduces the magma block's damage.
  for (const char* tag : {"is_fire", "bypasses_armor", "bypasses_cooldown", "bypasses_effects", "bypasses_resistance",
                          "bypasses_enchantments", "no_knockback", "is_fall"}) {
    r.damage_type_tags.emplace(vm(tag), IdTextSet{});
  }
  // The only damage type this registry defines, there for the magma block of the whole-tick test.
  r.damage_types.emplace(vm("hot_floor"), DamageTypeDefinition{0.1f, DamageEffects::Burning});
  return Shared<EnchantmentRegistry>::make(std::move(r));
}

// The caller passes the inside of the compound without its braces, as in 'voxelmoor:chime':1,
// which becomes {'voxelmoor:enchantments':{'voxelmoor:chime':1}}. Several enchantments are
// separated by commas, in the order in which the item should list them.
ItemStack enchanted(std::string_view id, std::string_view enchantments) {
  return stack_of(id, 1, std::string("{'voxelmoor:enchantments':{") + std::string(enchantments) + "}}");
}

// The game holds the tick registry unless `registry` says otherwise.
struct EquipmentGame {
  ActionGame g;
  explicit EquipmentGame(bool registry = true) : g(ActionGame::make({}, tables(registry))) {}
  // Static, so the constructor can call it while the object is still being built and the
  // whole-tick test can use the same tables without an EquipmentGame. With `registry` false the
  // enchantments member stays empty.
  static WorldTables tables(bool registry) {
    WorldTables out;
    if (registry) out.enchantments = tick_registry();
    return out;
  }
  // Raises the revision on each call, even when the caller only reads, because the refreshes
  // compare revisions and not slot contents. A slot changed through this method is therefore
  // recomputed at the next refresh. The whole-tick test goes through ActionGame instead and raises
  // the revision by hand.
  PlayerInventory& inv() {
    PlayerInventory& inventory = g.inv();
    ++inventory.revision;
    return inventory;
  }
  // Takes the events out of the queue, so a second call returns only what was queued since the
  // first.
  std::vector<std::string> sounds() {
    std::vector<std::string> out;
    for (const SoundRecord& s : g.game.queues.sound_events.take()) out.emplace_back(s.sound.view());
    return out;
  }
};

// A failing tick must report once, play nothing and draw nothing. Each case ticks twice with an
// unchanged key and expects a single message and a single inexact count, then changes the light
// revision and expects the message a second time.
TEST(TickEffects, FailuresAreLatchedUntilTheInventoryOrTheLightChanges) {
  struct Case {
    const char* name;
    const char* main_hand;
    const char* helmet;
    std::string message;
  };
  // The phase puts this constant before each failure text, and the comparisons below are on the
  // whole message.
  const std::string prefix(equipment_phase::kTickEffectFailure);
  // In the second case the sword's chime is valid and comes before the helmet in equipment order,
  // yet no sound may be heard. This shows that all sources are checked before the first one has an
  // effect.
  const Case cases[] = {
      {"two on one sword", "'voxelmoor:chime':1,'voxelmoor:hum':1", nullptr,
       prefix + "multiple tick enchantment iteration order is unknown"},
      {"flame particles", "'voxelmoor:chime':1", "'voxelmoor:flare':1",
       prefix + "unsupported enchantment particle voxelmoor:flame"},
      {"unknown enchantment", "'voxelmoor:missing':1", nullptr,
       prefix + "enchantment is absent from the active registry"},
  };
  for (const Case& c : cases) {
    // A new game for each case, since the latch, the message list and the counter would otherwise
    // carry over from the previous one.
    EquipmentGame e;
    e.inv().main[0] = enchanted("voxelmoor:diamond_sword", c.main_hand);
    if (c.helmet != nullptr) e.inv().armor[0] = enchanted("voxelmoor:iron_helmet", c.helmet);
    // A copy taken before the first tick. Equal states afterwards prove that a failing tick used
    // up no random numbers, so later draws keep their sequence.
    const Lcg48Random player_before = e.g.game.randoms.player_random;
    equipment_phase::tick_effects(e.g.game);
    equipment_phase::tick_effects(e.g.game);
    EXPECT_EQ(e.g.game.messages.status, std::vector<std::string>{c.message}) << c.name;
    EXPECT_EQ(e.g.game.ticks.location_effects_inexact, 1) << c.name;
    EXPECT_TRUE(e.sounds().empty()) << c.name;
    EXPECT_EQ(e.g.game.randoms.player_random.state(), player_before.state()) << c.name;
    // A new sky-light result re-arms the failure.
    ++e.g.game.ticks.light_revision;
    equipment_phase::tick_effects(e.g.game);
    EXPECT_EQ(e.g.game.messages.status.size(), 2u) << c.name;
  }
  {
    // Without a registry the enchantment cannot be looked up at all, and an enchanted offhand item
    // is enough to report that.
    EquipmentGame e(false);
    e.inv().offhand = enchanted("voxelmoor:shield", "'voxelmoor:chime':1");
    equipment_phase::tick_effects(e.g.game);
    EXPECT_EQ(e.g.game.messages.status, std::vector<std::string>{prefix + "enchantment registry is unavailable"});
  }
}

TEST(TickEffects, SourcesInEquipmentOrderWithTheDrawsWrittenBack) {
  EquipmentGame e;
  // The helmet is filled before the sword on purpose: the expected order comes from the slots and
  // not from the order of these writes.
  e.inv().armor[0] = enchanted("voxelmoor:iron_helmet", "'voxelmoor:hum':2");
  e.inv().main[0] = enchanted("voxelmoor:diamond_sword", "'voxelmoor:plain':1,'voxelmoor:chime':3");
  const std::uint64_t world_before = e.g.game.randoms.world_random.state();
  // The twin starts in the same state and is advanced by hand below. If the phase drew once more
  // or once less, or drew on a copy without storing it back, the two states would differ.
  Lcg48Random twin = e.g.game.randoms.player_random;
  equipment_phase::tick_effects(e.g.game);
  ASSERT_TRUE(e.g.game.player_phases.tick_effect_sources);
  // Each entry holds the enchantment's level, a slot number and its id: chime at level 3 from the
  // main hand as slot 0, then hum at level 2 from the helmet as slot 5. "plain" sits on the same
  // sword but has no effects, so it makes no entry and does not count as a second tick enchantment
  // there.
  EXPECT_EQ(e.g.game.player_phases.tick_effect_sources->entries,
            (std::vector<TickEffectSource>{{3, 0, vm("chime")}, {2, 5, vm("hum")}}));
  EXPECT_EQ(e.sounds(), (std::vector<std::string>{"voxelmoor:chime", "voxelmoor:hum"}));
  EXPECT_TRUE(e.g.game.messages.status.empty());
  // One volume draw for each sound, from the player's generator only.
  twin.next_float();
  twin.next_float();
  EXPECT_EQ(e.g.game.randoms.player_random.state(), twin.state());
  EXPECT_EQ(e.g.game.randoms.world_random.state(), world_before);

  // Soul particles carry their velocity times their speed and the next tick's stamp.
  EquipmentGame souls;
  souls.inv().armor[3] = enchanted("voxelmoor:iron_boots", "'voxelmoor:glow':1");
  // With 41 ticks completed the running tick is number 42, which is the stamp expected on the
  // particle.
  souls.g.game.driver.ticks_completed = 41;
  equipment_phase::tick_effects(souls.g.game);
  const std::vector<PlantParticle> particles = souls.g.game.queues.plant_particles.take();
  ASSERT_EQ(particles.size(), 1u);
  EXPECT_EQ(particles[0].stamp, 42u);
  EXPECT_EQ(particles[0].x, 0.5);
  EXPECT_EQ(particles[0].y, 64.0);
  // 0.5 velocity times 2.0 speed.
  EXPECT_EQ(particles[0].spread_x, 1.0);
}

// An item without enchantments still gets its sources computed, as an empty list, so the phase can
// tell "looked and found none" from "not looked yet". Neither generator moves over three ticks and
// the failure latch stays clear.
TEST(TickEffects, NothingEnchantedTouchesNothing) {
  EquipmentGame e;
  e.inv().main[0] = stack_of("voxelmoor:diamond_sword");
  const std::uint64_t world = e.g.game.randoms.world_random.state();
  const std::uint64_t player = e.g.game.randoms.player_random.state();
  for (int i = 0; i < 3; ++i) equipment_phase::tick_effects(e.g.game);
  EXPECT_EQ(e.g.game.randoms.world_random.state(), world);
  EXPECT_EQ(e.g.game.randoms.player_random.state(), player);
  EXPECT_FALSE(e.g.game.player_phases.tick_effect_latch.set);
  EXPECT_TRUE(e.g.game.player_phases.tick_effect_sources->entries.empty());
  EXPECT_TRUE(e.g.game.messages.status.empty());
}

// Hands over the separate parts of the game that the refresh works on; the result lands in
// `survival` and a failure in `messages`.
void refresh_armor_of(LoadedGame& game) {
  equipment_phase::refresh_armor(*game.inventory, game.player.attributes, game.installed, game.player_phases,
                                 game.survival, game.messages);
}

// The key has to be stored before the computation. If it were stored only on success, the broken
// item below would be computed and reported again on each refresh.
TEST(ArmourRefresh, ComputedOncePerRevisionAndKeyedBeforeComputing) {
  EquipmentGame e;
  e.inv().armor[3] = stack_of("voxelmoor:iron_boots");
  refresh_armor_of(e.g.game);
  EXPECT_EQ(e.g.game.survival.armor_values, (std::pair{2.0, 0.0}));

  // Modifiers given as a compound where a list is expected make the whole armour value fail. The
  // boots' 2 points are not kept as a partial sum, so the value becomes empty.
  e.inv().armor[1] = stack_of("voxelmoor:stick", 1, "{'voxelmoor:attribute_modifiers':{}}");
  refresh_armor_of(e.g.game);
  refresh_armor_of(e.g.game);
  EXPECT_FALSE(e.g.game.survival.armor_values);
  EXPECT_EQ(e.g.game.messages.status,
            std::vector<std::string>{"player armor equipment: item attribute modifiers are not a list"});

  // Going through inv() raises the revision, which is what lets the refresh leave the stored
  // failure and compute 2 points again.
  e.inv().armor[1].reset();
  refresh_armor_of(e.g.game);
  EXPECT_EQ(e.g.game.survival.armor_values, (std::pair{2.0, 0.0}));
}

TEST(EquipmentValues, MembersKeyedByRevisionWithTheirRangesAndPrefixes) {
  const auto modifier = [](std::string_view attribute, double amount, std::string_view operation = "add_value",
                           std::string_view id = "x:m") {
    // fmt writes the shortest text that reads back as the same double, such as 1e+308.
    // std::to_string would cut -1.5 and the like to six fixed decimals and spell 1e308 out in
    // full.
    return stack_of("voxelmoor:stick", 1,
                    std::string("{'voxelmoor:attribute_modifiers':[{type:'") + std::string(attribute) + "',id:'" +
                        std::string(id) + "',amount:" + fmt::format("{}", amount) + "d,operation:'" +
                        std::string(operation) + "',slot:'any'}]}");
  };
  {
    // Knockback resistance may go down to -2.
    for (const auto& [amount, expected] : {std::pair{-1.5, -1.5}, {-3.0, -2.0}, {2.0, 1.0}}) {
      EquipmentGame e;
      e.inv().offhand = modifier("knockback_resistance", amount);
      equipment_values::refresh_knockback_resistance(EquipmentValueContext(e.g.game));
      EXPECT_EQ(e.g.game.player.values.knockback_resistance, expected) << amount;
    }
  }
  {
    // A non-finite gravity stays none (the movement step then uses 0.08) until the inventory changes.
    EquipmentGame e;
    // Two items are needed to overflow: 0.08 times about 1e308 is still a finite double, and only
    // the second factor takes it to infinity. They carry different ids so that they are two
    // separate modifiers.
    e.inv().offhand = modifier("gravity", 1e308, "add_multiplied_total");
    e.inv().main[0] = modifier("gravity", 1e308, "add_multiplied_total", "x:n");
    equipment_values::refresh_before_breathing(EquipmentValueContext(e.g.game));
    equipment_values::refresh_before_breathing(EquipmentValueContext(e.g.game));
    EXPECT_FALSE(e.g.game.player.values.gravity);
    ASSERT_EQ(e.g.game.messages.status.size(), 1u);
    EXPECT_TRUE(e.g.game.messages.status[0].starts_with("player gravity equipment: ")) << e.g.game.messages.status[0];
    // The failing gravity does not stop the other values of the same refresh. The expected number
    // is the float 0.42 widened to double, which is not equal to the double 0.42.
    EXPECT_EQ(e.g.game.player.values.jump_strength, static_cast<double>(0.42f));
    e.inv().offhand.reset();
    e.inv().main[0].reset();
    equipment_values::refresh_before_breathing(EquipmentValueContext(e.g.game));
    EXPECT_EQ(e.g.game.player.values.gravity, 0.08);
  }
  {
    // A broken component fails the mining values together, and without a registry the oxygen bonus
    // keeps its value while bounciness is computed from the item's own modifiers.
    EquipmentGame e(false);
    // A recognizable value that no computation here would give, so that finding it unchanged shows
    // the refresh did not write to it.
    e.g.game.player.values.oxygen_bonus = 3.0;
    e.inv().armor[2] = modifier("bounciness", 0.25);
    e.inv().armor[0] = stack_of("voxelmoor:stick", 1, "{'voxelmoor:attribute_modifiers':[{id:'x:a'}]}");
    // Values other than the defaults, so the checks below can tell a reset to 0, 1 and 0.2 from
    // values that were left alone.
    e.g.game.player.mining_values = MiningValues{5.0, 5.0, 5.0};
    equipment_values::refresh_before_breathing(EquipmentValueContext(e.g.game));
    EXPECT_EQ(e.g.game.player.values.oxygen_bonus, 3.0);
    // The key stays empty as well, so the kept bonus is not recorded as computed for this
    // revision.
    EXPECT_FALSE(e.g.game.player_phases.equipment_keys.oxygen_bonus);
    EXPECT_FALSE(e.g.game.player.values.bounciness);  // the helmet's broken component fails it too
    EXPECT_EQ(e.g.game.player.mining_values.efficiency, 0.0);
    EXPECT_EQ(e.g.game.player.mining_values.break_speed, 1.0);
    EXPECT_EQ(e.g.game.player.mining_values.submerged_speed, 0.2);
    EXPECT_EQ(e.g.game.messages.status.back(), "player mining equipment: item attribute type is missing");
    // With the helmet gone the leggings' own 0.25 comes through, even though there is still no
    // registry.
    e.inv().armor[0].reset();
    equipment_values::refresh_before_breathing(EquipmentValueContext(e.g.game));
    EXPECT_EQ(e.g.game.player.values.bounciness, 0.25);
  }
}

// The cache holds two speeds, walking first and sprinting second, where sprinting is walking times
// 1.3. The steps build on each other: boosted equipment, then an effect added and ended, then a
// broken item.
TEST(EquipmentValues, MovementSpeedFromEquipmentAndEffectsKeyedUntilEitherChanges) {
  EquipmentGame e;
  LoadedGame& game = e.g.game;
  PlayerState& p = game.player;
  e.inv().armor[0] = stack_of("voxelmoor:stick", 1,
                              "{'voxelmoor:attribute_modifiers':[{type:'movement_speed',id:'x:boots',amount:0.5d,"
                              "operation:'add_multiplied_base',slot:'any'}]}");
  equipment_values::refresh_movement_speed(EquipmentValueContext(game));
  // The product is formed in double and rounded to float once, about 0.15. Rounding at each step
  // could miss the expected value by one float step, and the comparison is exact.
  const float walking = static_cast<float>(static_cast<double>(0.1f) * 1.5);
  ASSERT_TRUE(p.movement_speed_cache);
  EXPECT_EQ((*p.movement_speed_cache)[0], walking);
  EXPECT_EQ((*p.movement_speed_cache)[1],
            static_cast<float>(static_cast<double>(0.1f) * 1.5 * (1.0 + static_cast<double>(0.3f))));

  // Speed II through the effect's own modifier; its end takes the modifier off again.
  p.effects.slot(EffectSlotId::Speed).effect = StatusEffect{20, 1, {}, {}};
  // Turns the effect into a modifier on the attribute, so it has to run after the effect slot
  // changes and before the refresh. The amplifier counts from 0: amplifier 1 gives 0.2 * (1 + 1) =
  // 0.4.
  equipment_values::movement_effects(game.player, true, false);
  ASSERT_EQ(p.attributes.movement_speed.modifiers.size(), 1u);
  EXPECT_EQ(p.attributes.movement_speed.modifiers.begin()->second.amount, static_cast<double>(0.2f) * 2.0);
  equipment_values::refresh_movement_speed(EquipmentValueContext(game));
  EXPECT_GT((*p.movement_speed_cache)[0], walking);
  p.effects.slot(EffectSlotId::Speed).effect.reset();
  equipment_values::movement_effects(game.player, true, false);
  EXPECT_TRUE(p.attributes.movement_speed.modifiers.empty());
  equipment_values::refresh_movement_speed(EquipmentValueContext(game));
  EXPECT_EQ((*p.movement_speed_cache)[0], walking);

  // A broken component falls back to the plain speeds and warns once per key.
  e.inv().armor[0] = stack_of("voxelmoor:stick", 1, "{'voxelmoor:attribute_modifiers':[{id:'x:a'}]}");
  equipment_values::refresh_movement_speed(EquipmentValueContext(game));
  equipment_values::refresh_movement_speed(EquipmentValueContext(game));
  // The plain speeds: 0.1f * (1 + 0.3f) rounded to float lands one step above 0.13f, hence the
  // literal 0.13000001f.
  EXPECT_EQ(p.movement_speed_cache, (std::array{0.1f, 0.13000001f}));
  ASSERT_EQ(game.messages.status.size(), 1u);
  EXPECT_EQ(game.messages.status[0], "player movement speed equipment: item attribute type is missing");
}

// Without equipment (the demo's player) the boots' modifier is not taken, and a change of the
// inventory alone computes nothing again; the effects still do.
TEST(EquipmentValues, MovementSpeedWithoutEquipmentIsTheAttributesAndTheEffectsAlone) {
  EquipmentGame e;
  PlayerState& p = e.g.game.player;
  e.inv().armor[0] = stack_of("voxelmoor:stick", 1,
                              "{'voxelmoor:attribute_modifiers':[{type:'movement_speed',id:'x:boots',amount:0.5d,"
                              "operation:'add_multiplied_base',slot:'any'}]}");
  // The null pointer stands for "no equipment", so the stick's +50% is ignored even though it lies
  // in the inventory.
  ASSERT_TRUE(equipment_values::refresh_movement_speed_values(p, nullptr));
  EXPECT_EQ(p.movement_speed_cache, (std::array{0.1f, 0.13000001f}));
  (*p.movement_speed_cache)[0] = 42.0f;
  // Raises the inventory revision. The 42 planted in the cache would be overwritten by a
  // recomputation, so its survival shows that the revision is not part of the key here.
  e.inv().armor[1] = e.inv().armor[0];
  ASSERT_TRUE(equipment_values::refresh_movement_speed_values(p, nullptr));
  EXPECT_EQ((*p.movement_speed_cache)[0], 42.0f);
  // An effect does change the key. Amplifier 0 takes 15% off once, so 0.1 becomes about 0.085 and
  // the planted 42 disappears.
  p.effects.slot(EffectSlotId::Slowness).effect = StatusEffect{20, 0, {}, {}};
  ASSERT_TRUE(equipment_values::refresh_movement_speed_values(p, nullptr));
  EXPECT_EQ((*p.movement_speed_cache)[0],
            static_cast<float>(static_cast<double>(0.1f) * (1.0 + static_cast<double>(-0.15f))));
}

// Compasses bound to positions of the overworld; the world's chunk 0,0 is full, others are absent.
struct CompassGame {
  ActionGame g = ActionGame::make([](testing::WorldFixture& f) { f.set({2, 70, 3}, "voxelmoor:lodestone"); });
  CompassGame() {
    g.game.world_mut().dimension = "voxelmoor:overworld";
    // An absent slot means there is no stored point-of-interest data for the chunk, which leaves
    // the decision to the block itself.
    g.game.residency.poi_slots[ChunkPos{0, 0}] = PoiSlot::absent();
  }
  static ItemStack compass(IVec3 at, std::string_view dimension = "voxelmoor:overworld", bool tracked = true) {
    return stack_of("voxelmoor:compass", 1,
                    "{'voxelmoor:lodestone_tracker':{target:{dimension:'" + std::string(dimension) + "',pos:[I;" +
                        std::to_string(at.x) + "," + std::to_string(at.y) + "," + std::to_string(at.z) +
                        "]},tracked:" + (tracked ? "1b" : "0b") + "}}");
  }
  // Expects the slot to hold a compass that still has its tracker component, as both pointers are
  // followed unchecked. Clearing a target therefore has to keep the component and remove only what
  // is inside it.
  bool has_target(ItemSlotKind kind, std::uint8_t index) const {
    const ItemStack* stack = g.game.inventory->slot(kind, index);
    const NbtTag* value = stack->components.compound_get("voxelmoor:lodestone_tracker");
    return custom_tool::read_lodestone_tracker(*value)->target.has_value();
  }
};

// A target is dropped only on a definite answer. An unloaded chunk, another dimension or an
// untracked compass keeps it, because the lodestone might still be there.
TEST(LodestoneCompasses, TargetsClearedOnlyWhereTheLodestoneIsKnownGone) {
  struct Case {
    const char* name;
    IVec3 target;
    const char* dimension;
    bool tracked;
    bool keeps;
  };
  // At x = 29,999,999 the position is legal but its chunk is not loaded, so the target stays. One
  // block further it lies outside the world, where no lodestone can be, and the target goes
  // without any chunk being asked. A height of 400 is out of the world in the same way.
  const Case cases[] = {
      {"lodestone present", {2, 70, 3}, "voxelmoor:overworld", true, true},
      {"air", {2, 71, 3}, "voxelmoor:overworld", true, false},
      {"other dimension", {2, 71, 3}, "voxelmoor:the_nether", true, true},
      {"not tracked", {2, 71, 3}, "voxelmoor:overworld", false, true},
      {"chunk not loaded", {100, 70, 3}, "voxelmoor:overworld", true, true},
      {"x at the bound", {30'000'000, 70, 3}, "voxelmoor:overworld", true, false},
      {"x below the bound", {29'999'999, 70, 3}, "voxelmoor:overworld", true, true},
      {"above the world", {2, 400, 3}, "voxelmoor:overworld", true, false},
  };
  for (const Case& c : cases) {
    CompassGame g;
    g.g.inv().offhand = CompassGame::compass(c.target, c.dimension, c.tracked);
    lodestone_phase::run(g.g.game);
    EXPECT_EQ(g.has_target(ItemSlotKind::Offhand, 0), c.keeps) << c.name;
  }
}

TEST(LodestoneCompasses, OneLookupPerPositionAndOneWriteAfterTheScan) {
  CompassGame g;
  g.g.inv().main[4] = CompassGame::compass({2, 71, 3});
  g.g.inv().armor[1] = CompassGame::compass({2, 71, 3});
  g.g.inv().offhand = CompassGame::compass({2, 70, 3});
  g.g.inv().main[5] = CompassGame::compass({2, 70, 3});
  // This second owner is what makes the later write copy the inventory, so it has to be taken
  // after the slots are filled and before the phase runs.
  const Shared<PlayerInventory> snapshot = g.g.game.inventory;
  const lodestone_phase::ScanReport report = lodestone_phase::run(g.g.game);
  // Four compasses share two positions, so two lookups are enough. The two updates are the
  // compasses that pointed at air; the other two keep their target.
  EXPECT_EQ(report.lookups, 2u);
  EXPECT_EQ(report.updates, 2u);
  EXPECT_FALSE(g.has_target(ItemSlotKind::Main, 4));
  EXPECT_FALSE(g.has_target(ItemSlotKind::Armor, 1));
  EXPECT_TRUE(g.has_target(ItemSlotKind::Main, 5));
  // The snapshot taken before keeps its targets: the inventory was copied on its one write.
  EXPECT_TRUE(snapshot->slot(ItemSlotKind::Main, 4)->components.compound_get("voxelmoor:lodestone_tracker"));
  EXPECT_NE(snapshot.get(), g.g.game.inventory.get());
}

// Each block below gives one source an answer that the next source would contradict, so the
// expected result shows which source was asked first.
TEST(LodestoneCompasses, StagedChangesThenPointsOfInterestThenBlocks) {
  const BlockStateId air = 0;
  {
    // Broken earlier in this tick: the committed world still shows the lodestone.
    CompassGame g;
    const BlockStateId lodestone = g.g.game.world_mut().intern_state(testing::block("voxelmoor:lodestone"));
    g.g.game.changes.poi_changes[ChunkPos{0, 0}].push_back(PoiChangeRecord{1, lodestone, 2, 70, 3, air});
    EXPECT_EQ(lodestone_phase::lodestone_at(BlockReads(g.g.game), g.g.game.changes, g.g.game.residency, {2, 70, 3}),
              lodestone_phase::LodestoneAnswer::NoLodestone);
    // A record without the old section cannot tell.
    g.g.game.changes.poi_changes[ChunkPos{0, 0}].push_back(PoiChangeRecord{0, air, 2, 70, 3, lodestone});
    EXPECT_EQ(lodestone_phase::lodestone_at(BlockReads(g.g.game), g.g.game.changes, g.g.game.residency, {2, 70, 3}),
              lodestone_phase::LodestoneAnswer::Undetermined);
  }
  {
    CompassGame g;
    PoiChunk chunk;
    // Height 70 lies in section 4, as 70 / 16 rounds down to 4. Height 20, asked for below, lies
    // in section 1, which this chunk does not have.
    chunk.sections[4].valid = true;
    chunk.sections[4].records.push_back(PoiRecord{tarn::from_str("voxelmoor:armorer"), 5, 70, 5, 0});
    // A type that is not known cannot be ruled out as a lodestone, so it leaves the answer open,
    // while the armorer's record is a clear no.
    chunk.sections[4].records.push_back(PoiRecord{tarn::from_str("voxelmoor:strange"), 6, 70, 5, 0});
    g.g.game.residency.poi_slots[ChunkPos{0, 0}] = PoiSlot::present(std::move(chunk));
    EXPECT_EQ(lodestone_phase::lodestone_at(BlockReads(g.g.game), g.g.game.changes, g.g.game.residency, {5, 70, 5}),
              lodestone_phase::LodestoneAnswer::NoLodestone);
    EXPECT_EQ(lodestone_phase::lodestone_at(BlockReads(g.g.game), g.g.game.changes, g.g.game.residency, {6, 70, 5}),
              lodestone_phase::LodestoneAnswer::Undetermined);
    // A valid section without a record: no lodestone, whatever the block says.
    EXPECT_EQ(lodestone_phase::lodestone_at(BlockReads(g.g.game), g.g.game.changes, g.g.game.residency, {2, 70, 3}),
              lodestone_phase::LodestoneAnswer::NoLodestone);
    // No section there: the block decides.
    EXPECT_EQ(lodestone_phase::lodestone_at(BlockReads(g.g.game), g.g.game.changes, g.g.game.residency, {2, 20, 3}),
              lodestone_phase::LodestoneAnswer::NoLodestone);  // stone
    // The block at this position is a lodestone, but a slot that is only wanted gives no answer
    // and the block is not used in its place.
    g.g.game.residency.poi_slots[ChunkPos{0, 0}] = PoiSlot::wanted();
    EXPECT_EQ(lodestone_phase::lodestone_at(BlockReads(g.g.game), g.g.game.changes, g.g.game.residency, {2, 70, 3}),
              lodestone_phase::LodestoneAnswer::Undetermined);
  }
}

TEST(PlayerPhasesTick, EquipmentCompassesAndTheHotFloorInOneTick) {
  ActionGame g = ActionGame::make(
      [](testing::WorldFixture& f) {
        f.set({0, 63, 0}, "voxelmoor:magma_block");
      },
      EquipmentGame::tables(true));
  // Has to match the dimension in the compass's target, otherwise the compass would keep it.
  g.game.world_mut().dimension = "voxelmoor:overworld";
  g.game.residency.poi_slots[ChunkPos{0, 0}] = PoiSlot::absent();
  g.game.player.on_ground = 1;
  // Standing: the travel presses the feet onto the magma block and lands again.
  g.game.player.motion = {0.0, -0.0784, 0.0};
  PlayerInventory& inventory = g.inv();
  inventory.armor[0] = enchanted("voxelmoor:iron_helmet", "'voxelmoor:chime':1");
  // This world has no lodestone at the target, so the tick is expected to clear it.
  inventory.main[0] = CompassGame::compass({2, 70, 3});
  ++inventory.revision;

  g.game.tick();

  // The streamed front() is evaluated only when the check fails, so it is never called on an empty
  // list.
  EXPECT_TRUE(g.game.messages.status.empty()) << g.game.messages.status.front();
  EXPECT_EQ(g.game.survival.armor_values, (std::pair{2.0, 0.0}));
  const ItemStack* compass = g.game.inventory->slot(ItemSlotKind::Main, 0);
  EXPECT_FALSE(
      custom_tool::read_lodestone_tracker(*compass->components.compound_get("voxelmoor:lodestone_tracker"))->target);
  bool chimed = false;
  // Looks for the chime among all queued sounds, since the same tick can queue others.
  for (const SoundRecord& s : g.game.queues.sound_events.take()) chimed |= s.sound.view() == "voxelmoor:chime";
  EXPECT_TRUE(chimed);
  // The magma block under the feet, 1 point through the helmet's 2 armour: 1 - 0.06.
  EXPECT_FLOAT_EQ(g.game.survival.health_and_food.health, 19.06f);
  EXPECT_EQ(g.game.player.values.jump_strength, static_cast<double>(0.42f));
}

}  // namespace
}  // namespace loam
