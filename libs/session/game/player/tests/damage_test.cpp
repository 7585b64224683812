#include "session/entities/damage.h"

#include <gtest/gtest.h>

#include "gamedata/enchantments/enchantment_registry.h"
#include "session/game/player/bubble_push.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/tests/game_test_support.h"
#include "session/items/tests/item_test_support.h"
#include "testing/breaking_state.h"
#include "testing/data_pack_fixture.h"
#include "testing/result_text.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

using testing::error_of;

ItemStack stack(std::string id, std::string_view patch = "{}") {
  return ItemStack{std::move(id), testing::snbt(patch), 1, 1};
}

// The records one hit reads and writes, built apart from any game.
struct Player {
  AttributeInstance safe{3.0, {}};
  AttributeInstance multiplier{1.0, {}};
  ActiveEffects effects;
  const EnchantmentRegistry* data = nullptr;
  PlayerInventory inventory = PlayerInventory::make();
  ArmorCache armor = ArmorCache::make();
  PlayerVitals vitals;
  HurtCooldown cooldown;
  Lcg48Random random{7};

  Player() {
    armor.cached_revision = inventory.revision;
    armor.cached_values = std::pair{0.0, 0.0};
  }
  PlayerDamageContext context() { return PlayerDamageContext{safe, multiplier, data, effects}; }
  Result<HurtResult> hurt(float amount, std::string_view type, std::uint8_t mode = 0) {
    return damage::hurt(context(), amount, type, inventory, armor, vitals, static_cast<GameMode>(mode), cooldown,
                        random, nullptr);
  }
  HurtResult hit(float amount, std::string_view type, std::uint8_t mode = 0) {
    Result<HurtResult> result = hurt(amount, type, mode);
    EXPECT_TRUE(result) << result.error().to_string();
    return result ? *result : HurtResult{};
  }
  void give(EffectSlotId id, std::uint8_t amplifier) { effects.slot(id).effect = StatusEffect{600, amplifier, {}, {}}; }
};

TEST(Hurt, CooldownTakesOnlyTheExcessAndRestartsBelowEleven) {
  struct Case {
    std::int32_t timer;
    float last, amount;
    HurtResult result;
    HurtCooldown after;
  };
  const Case cases[] = {
      {15, 2.0f, 3.0f, (HurtHit{1.0f, false}), {15, 3.0f}},
      {15, 5.0f, 3.0f, std::nullopt, {15, 5.0f}},
      {11, 3.0f, 3.0f, std::nullopt, {11, 3.0f}},
      {10, 5.0f, 1.0f, (HurtHit{1.0f, true}), {20, 1.0f}},
      {0, 0.0f, 0.0f, std::nullopt, {0, 0.0f}},
      // A negative amount is a new hit of nothing; at timer 15 it cannot beat any last amount.
      {10, 5.0f, -2.0f, (HurtHit{0.0f, true}), {20, 0.0f}},
      {15, 0.0f, -2.0f, std::nullopt, {15, 0.0f}},
  };
  for (const Case& c : cases) {
    Player p;
    p.cooldown = {c.timer, c.last};
    EXPECT_EQ(p.hit(c.amount, "voxelmoor:magic"), c.result) << c.timer << " " << c.amount;
    EXPECT_EQ(p.cooldown, c.after) << c.timer << " " << c.amount;
    EXPECT_EQ(p.vitals.health, 20.0f - (c.result ? c.result->amount : 0.0f));
  }
  Player endless;
  EXPECT_EQ(endless.hit(std::numeric_limits<float>::quiet_NaN(), "voxelmoor:magic"),
            (HurtHit{std::numeric_limits<float>::max(), true}));
  EXPECT_EQ(endless.vitals.health, 0.0f);
  EXPECT_EQ(endless.cooldown.last_amount, std::numeric_limits<float>::max());
}

TEST(Hurt, UnhurtableModesTheDeadAndFireResistance) {
  for (const std::uint8_t mode : {1, 3}) {
    Player p;
    EXPECT_EQ(p.hit(5.0f, "voxelmoor:magic", mode), HurtResult{});
    EXPECT_EQ(p.vitals.health, 20.0f);
  }
  Player dead;
  dead.vitals.health = 0.0f;
  EXPECT_EQ(dead.hit(5.0f, "voxelmoor:magic"), HurtResult{});
  EXPECT_EQ(dead.cooldown, HurtCooldown{});

  for (const std::string_view type : {"voxelmoor:lava", "voxelmoor:in_fire", "voxelmoor:on_fire", "voxelmoor:magic"}) {
    Player p;
    p.give(EffectSlotId::FireResistance, 0);
    const bool fire = type != "voxelmoor:magic";
    EXPECT_EQ(p.hit(2.0f, type).has_value(), !fire) << type;
  }
}

TEST(Hurt, ReductionsInOrder) {
  // Armour 20 with toughness 8 against 10: effective 17.5 of 25, 3 left.
  Player armoured;
  armoured.armor.cached_values = std::pair{20.9, 8.0};
  EXPECT_FLOAT_EQ(armoured.hit(10.0f, "voxelmoor:lava")->amount, 3.0f);

  struct Resistance {
    std::uint8_t amplifier;
    float left;
  };
  for (const Resistance& r : {Resistance{0, 8.0f}, Resistance{3, 2.0f}, Resistance{4, 0.0f}, Resistance{9, 0.0f}}) {
    Player p;
    p.give(EffectSlotId::Resistance, r.amplifier);
    EXPECT_EQ(p.hit(10.0f, "voxelmoor:magic"), (HurtHit{r.left, true})) << int(r.amplifier);
  }
  // Starving goes past every effect.
  Player starving;
  starving.give(EffectSlotId::Resistance, 4);
  EXPECT_EQ(starving.hit(1.0f, "voxelmoor:starve"), (HurtHit{1.0f, true}));

  Player absorbing;
  absorbing.vitals.absorption = 4.0f;
  EXPECT_EQ(absorbing.hit(6.0f, "voxelmoor:magic"), (HurtHit{2.0f, true}));
  EXPECT_EQ(absorbing.vitals.absorption, 0.0f);
  EXPECT_EQ(absorbing.vitals.health, 18.0f);
}

TEST(Hurt, FailuresChangeNothing) {
  Player p;
  p.armor.cached_values.reset();
  p.cooldown = {3, 1.0f};
  const Lcg48Random before = p.random;
  EXPECT_EQ(error_of(p.hurt(4.0f, "voxelmoor:lava")), "armor attributes are unavailable");
  EXPECT_EQ(p.vitals, PlayerVitals{});
  EXPECT_EQ(p.cooldown, (HurtCooldown{3, 1.0f}));
  EXPECT_EQ(p.random.state(), before.state());
  // Armour the hit skips is never asked for.
  EXPECT_EQ(p.hit(4.0f, "voxelmoor:drown"), (HurtHit{4.0f, true}));

  Player worn;
  worn.inventory.armor[3] = stack("voxelmoor:iron_boots", "{'voxelmoor:damage':'worn'}");
  EXPECT_EQ(error_of(worn.hurt(4.0f, "voxelmoor:lava")), "invalid equipment damage");
  EXPECT_EQ(worn.vitals.health, 20.0f);
  EXPECT_EQ(worn.inventory.armor[3], stack("voxelmoor:iron_boots", "{'voxelmoor:damage':'worn'}"));
}

TEST(Hurt, APieceTheHitBreaksNoLongerProtects) {
  // Boots with one use left; without them the equipment comes to no armour.
  Player p;
  p.inventory.armor[3] = stack("voxelmoor:iron_boots", "{'voxelmoor:max_damage':10,'voxelmoor:damage':9}");
  p.armor.cached_values = std::pair{20.0, 0.0};
  EXPECT_EQ(p.hit(5.0f, "voxelmoor:lava"), (HurtHit{5.0f, true}));
  EXPECT_FALSE(p.inventory.armor[3]);
  EXPECT_EQ(p.armor.cached_values, (std::pair{0.0, 0.0}));
  EXPECT_EQ(p.armor.cached_revision, p.inventory.revision);
}

TEST(DamageTypes, BuiltInTablesWithoutWorldData) {
  struct Case {
    std::string_view tag, type;
    bool in;
  };
  const Case cases[] = {
      {"voxelmoor:is_fall", "voxelmoor:stalagmite", true},
      {"voxelmoor:is_fire", "voxelmoor:fireball", true},
      {"voxelmoor:is_fire", "voxelmoor:magic", false},
      {"voxelmoor:no_knockback", "voxelmoor:hot_floor", true},
      {"voxelmoor:bypasses_armor", "voxelmoor:lava", false},
      {"voxelmoor:bypasses_effects", "voxelmoor:starve", true},
      {"voxelmoor:bypasses_cooldown", "voxelmoor:fall", false},
      {"voxelmoor:is_fall", "voxelmoor:cactus", false},
  };
  for (const Case& c : cases) EXPECT_EQ(damage::damage_type_has_tag(nullptr, c.tag, c.type), c.in) << c.tag << c.type;

  Player p;
  EXPECT_EQ(damage::damage_type_lookup(p.context(), "voxelmoor:hot_floor"),
            (DamageTypeDefinition{0.1f, DamageEffects::Burning}));
  EXPECT_EQ(damage::damage_type_lookup(p.context(), "voxelmoor:drown"),
            (DamageTypeDefinition{0.0f, DamageEffects::Drowning}));
  EXPECT_EQ(error_of(damage::damage_type_lookup(p.context(), "voxelmoor:cactus")),
            "damage type definition is unavailable");

  EnchantmentRegistry empty;
  EXPECT_EQ(error_of(damage::damage_type_has_tag(&empty, "voxelmoor:is_fire", "voxelmoor:lava")),
            "damage type tag is missing");
}

// A world whose damage data has every tag the hit asks for, a protection enchantment worth four
// points a level on armour, and fire immunity on boots.
class WorldDamageData : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::DataPackFixture data;
    const auto tag = [&](std::string_view name, std::string_view values) {
      data.file(fmt::format("data/voxelmoor/tags/damage_type/{}.json", name),
                fmt::format(R"({{"values": [{}]}})", values));
    };
    tag("is_fire", R"("voxelmoor:lava")");
    tag("bypasses_armor", R"("voxelmoor:magic")");
    for (const std::string_view empty : {"bypasses_cooldown", "bypasses_effects", "bypasses_resistance",
                                         "bypasses_enchantments", "no_knockback", "is_fall"}) {
      tag(empty, "");
    }
    data.file("data/voxelmoor/enchantment/protection.json", R"({"slots": ["armor"], "effects": {
        "voxelmoor:damage_protection": [{"effect": {"type": "add",
            "value": {"type": "linear", "base": 4, "per_level_above_first": 4}}}]}})");
    data.file("data/voxelmoor/enchantment/fire_ward.json", R"({"slots": ["feet"], "effects": {
        "voxelmoor:damage_immunity": [{"effect": {}, "requirements": {"type": "damage_source_properties",
            "predicate": {"tags": [{"id": "#is_fire", "expected": true}]}}}]}})");
    GameResources resources = data.open();
    Result<EnchantmentRegistry> loaded = enchantment_json::load_all(resources);
    ASSERT_TRUE(loaded) << loaded.error().to_string();
    registry_ = new EnchantmentRegistry(std::move(*loaded));
  }
  static void TearDownTestSuite() {
    delete registry_;
    registry_ = nullptr;
  }
  static Player player() {
    Player p;
    p.data = registry_;
    return p;
  }

 private:
  static inline EnchantmentRegistry* registry_ = nullptr;
};

TEST_F(WorldDamageData, ProtectionIsCappedAtTwenty) {
  struct Case {
    std::string_view boots, chest;
    float left;
  };
  // Unbreakable pieces take no wear, so the hit keeps the cached armour of none and only the
  // protection counts.
  const Case cases[] = {
      {"{'voxelmoor:unbreakable':{}}", "{'voxelmoor:unbreakable':{}}", 10.0f},
      {"{'voxelmoor:unbreakable':{},'voxelmoor:enchantments':{'voxelmoor:protection':1}}",
       "{'voxelmoor:unbreakable':{}}", 8.4f},
      {"{'voxelmoor:unbreakable':{},'voxelmoor:enchantments':{'voxelmoor:protection':2b}}",
       "{'voxelmoor:unbreakable':{},'voxelmoor:enchantments':{'voxelmoor:protection':4L}}", 2.0f},
  };
  for (const Case& c : cases) {
    Player p = player();
    p.inventory.armor[3] = stack("voxelmoor:iron_boots", c.boots);
    p.inventory.armor[1] = stack("voxelmoor:iron_chestplate", c.chest);
    EXPECT_FLOAT_EQ(p.hit(10.0f, "voxelmoor:cactus")->amount, c.left) << c.boots << c.chest;
  }
  // Damage past the armour still meets protection unless the world's tags say otherwise.
  Player magic = player();
  magic.inventory.armor[3] = stack("voxelmoor:iron_boots", "{'voxelmoor:enchantments':{'voxelmoor:protection':5}}");
  EXPECT_FLOAT_EQ(magic.hit(10.0f, "voxelmoor:magic")->amount, 2.0f);
}

TEST_F(WorldDamageData, ImmunityAndUnreadableEnchantments) {
  Player warded = player();
  // Unbreakable, so that the cactus hit wears nothing: wearing an enchanted piece needs the active
  // enchantment registry, which this player has not.
  warded.inventory.armor[3] =
      stack("voxelmoor:iron_boots", "{'voxelmoor:unbreakable':{},'voxelmoor:enchantments':{'voxelmoor:fire_ward':1}}");
  EXPECT_EQ(warded.hit(10.0f, "voxelmoor:lava"), HurtResult{});
  EXPECT_TRUE(warded.hit(10.0f, "voxelmoor:cactus"));

  struct Case {
    std::string_view patch, error;
  };
  const Case cases[] = {
      {"{'voxelmoor:enchantments':3}", "item enchantments are not a compound"},
      {"{'voxelmoor:enchantments':{'voxelmoor:protection':-1}}", "number too small to fit in target type"},
      {"{'voxelmoor:enchantments':{'voxelmoor:protection':'two'}}", "invalid enchantment level"},
      {"{'voxelmoor:enchantments':{'voxelmoor:protection':0}}", "invalid enchantment level"},
  };
  for (const Case& c : cases) {
    Player p = player();
    p.inventory.offhand = stack("voxelmoor:shield", c.patch);
    EXPECT_EQ(error_of(p.hurt(3.0f, "voxelmoor:cactus")), c.error) << c.patch;
    EXPECT_EQ(p.vitals, PlayerVitals{});
    EXPECT_EQ(p.cooldown, HurtCooldown{});
  }
}

TEST(Knockback, StrengthResistanceAndTheGround) {
  Lcg48Random random(3);
  EXPECT_EQ(damage::knockback_vector({1.0, 2.0, 3.0}, true, 1.0, random), (std::array{1.0, 2.0, 3.0}));
  EXPECT_EQ(random.state(), Lcg48Random(3).state());

  Lcg48Random expected(3);
  double dx = 0, dz = 0;
  do {
    const double d1 = expected.next_double(), d2 = expected.next_double();
    const double d3 = expected.next_double(), d4 = expected.next_double();
    dx = (d1 - d2) * 0.01;
    dz = (d3 - d4) * 0.01;
  } while (dx * dx + dz * dz < static_cast<double>(1e-5f));
  const double strength = 0.5 * static_cast<double>(0.4f);
  const double length = std::sqrt(dx * dx + dz * dz);
  const std::array<double, 3> on_ground = damage::knockback_vector({1.0, 0.5, 3.0}, true, 0.5, random);
  EXPECT_EQ(on_ground, (std::array{0.5 - strength * dx / length, 0.4, 1.5 - strength * dz / length}));
  EXPECT_EQ(random.state(), expected.state());
  EXPECT_EQ(damage::knockback_vector({0.0, -0.3, 0.0}, false, 0.0, random)[1], -0.3);
}

// The saved game's side: the tick's entry point with its reaction and death record.
class GameDamage : public ::testing::Test {
 protected:
  GameDamage() : fixture_(testing::chunks_around_origin(0)), game_(testing::game_over(fixture_)) {
    game_.player.position = {0.5, 40.0, 0.5};
    game_.player.values.knockback_resistance = 0.0;
  }
  std::vector<std::string> sounds() {
    std::vector<std::string> out;
    for (const SoundRecord& record : game_.queues.sound_events.take()) out.emplace_back(record.sound.view());
    return out;
  }

  testing::WorldFixture fixture_;
  LoadedGame game_;
};

TEST_F(GameDamage, LethalLavaRecordsTheDeathOnce) {
  game_.survival.health_and_food.health = 3.0f;
  game_.driver.ticks_completed = 41;
  EXPECT_TRUE(bubble_push::damage_player(PlayerHitRecords(game_), 4.0f, "voxelmoor:lava", DeathCause::Lava));
  EXPECT_EQ(game_.survival.health_and_food.health, 0.0f);
  EXPECT_EQ(game_.survival.health_and_food.exhaustion, 0.1f);
  EXPECT_EQ(game_.survival.death.state, DeathState::Dead);
  EXPECT_EQ(game_.survival.death.cause, DeathCause::Lava);
  EXPECT_EQ(game_.survival.death.death_tick, 42u);
  EXPECT_EQ(sounds(), (std::vector<std::string>{"entity.player.hurt_on_fire", "entity.player.death"}));
  EXPECT_EQ(game_.player.motion, (std::array{0.0, 0.0, 0.0}));  // lava knocks nobody back
  const DeathRecord recorded = game_.survival.death;

  game_.player.actions.hurt_cooldown = 0;
  EXPECT_FALSE(bubble_push::damage_player(PlayerHitRecords(game_), 4.0f, "voxelmoor:in_fire", DeathCause::Fire));
  EXPECT_EQ(game_.survival.death, recorded);
  EXPECT_TRUE(sounds().empty());
  EXPECT_TRUE(game_.messages.status.empty());
}

TEST_F(GameDamage, AnUnknownTypeHurtsKnocksBackAndReportsItsDefinition) {
  game_.player.on_ground = 1;
  EXPECT_TRUE(bubble_push::damage_player(PlayerHitRecords(game_), 3.0f, "voxelmoor:cactus", DeathCause::Fire));
  EXPECT_EQ(game_.survival.health_and_food.health, 17.0f);
  EXPECT_EQ(game_.survival.health_and_food.exhaustion, 0.0f);
  EXPECT_EQ(game_.player.motion[1], 0.4);
  EXPECT_NE(game_.player.motion[0], 0.0);
  EXPECT_TRUE(sounds().empty());
  EXPECT_EQ(game_.messages.status,
            std::vector<std::string>{"player damage type: damage type definition is unavailable"});
  EXPECT_EQ(game_.survival.death.state, DeathState::Alive);

  // Within the cooldown nothing knocks back again; without a resistance value nothing can.
  game_.messages.status.clear();
  game_.player.values.knockback_resistance.reset();
  game_.player.actions.hurt_cooldown = 0;
  EXPECT_TRUE(bubble_push::damage_player(PlayerHitRecords(game_), 1.0f, "voxelmoor:cactus", DeathCause::Fire));
  EXPECT_EQ(game_.messages.status.front(), "player knockback resistance is unavailable for voxelmoor:cactus");
}

TEST_F(GameDamage, ANegativeHitRestartsTheCooldownAndSoundsWithoutExhaustion) {
  game_.survival.health_and_food.exhaustion = 1.0f;
  bubble_push::damage_player(PlayerHitRecords(game_), -1.0f, "voxelmoor:hot_floor", DeathCause::HotFloor);
  EXPECT_EQ(game_.player.actions.hurt_cooldown, 20);
  EXPECT_EQ(game_.survival.health_and_food.exhaustion, 1.0f);
  EXPECT_EQ(sounds(), std::vector<std::string>{"entity.player.hurt_on_fire"});
}

TEST_F(GameDamage, BrokenArmourPlaysItsBreakEffects) {
  // The boots have one use left; the helmet takes one point of wear.
  PlayerInventory& inventory = PlayerInventory::make_mut(game_.inventory);
  inventory.armor[3] = stack("voxelmoor:iron_boots", "{'voxelmoor:max_damage':10,'voxelmoor:damage':9}");
  inventory.armor[0] = stack("voxelmoor:iron_helmet");
  EXPECT_TRUE(bubble_push::damage_player(PlayerHitRecords(game_), 2.0f, "voxelmoor:in_fire", DeathCause::Fire));
  EXPECT_FALSE(game_.inventory->armor[3]);
  ASSERT_TRUE(game_.inventory->armor[0]);
  EXPECT_EQ(game_.inventory->armor[0], stack("voxelmoor:iron_helmet", "{'voxelmoor:damage':1}"));
  EXPECT_EQ(game_.queues.particle_bursts.size(), 5u);
  EXPECT_EQ(sounds(), (std::vector<std::string>{"entity.item.break", "entity.player.hurt_on_fire"}));
  EXPECT_EQ(game_.player_phases.armor_key, game_.inventory->revision);
}

TEST_F(GameDamage, AFailedHitIsReportedUnderItsTypeAndChangesNothing) {
  game_.survival.armor_values.reset();
  const Shared<PlayerInventory> before = game_.inventory;
  EXPECT_FALSE(bubble_push::damage_player(PlayerHitRecords(game_), 2.0f, "voxelmoor:campfire", DeathCause::Campfire));
  EXPECT_EQ(game_.messages.status,
            std::vector<std::string>{"player campfire damage: armor attributes are unavailable"});
  EXPECT_EQ(game_.survival.health_and_food.health, 20.0f);
  EXPECT_EQ(game_.player.actions.hurt_cooldown, 0);
  EXPECT_EQ(game_.inventory->revision, before->revision);
  EXPECT_EQ(game_.ticks.damage_inexact, 1);
}

}  // namespace
}  // namespace loam
