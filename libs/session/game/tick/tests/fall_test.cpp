/*
 * Checks what a landing costs the player, at two levels. The first tests call the damage rules
 * directly on a bundle of loose player parts, so distance, block, effects, game rule and
 * enchantment data can be varied one at a time. The later ones run the landing step on a loaded
 * game, where the block arrives as a state id and the hit also changes health, cooldown, sounds
 * and motion. In both, the damage is the distance beyond the safe 3 blocks, changed by the landed
 * block and rounded down.
 */
#include "session/entities/fall.h"

#include <gtest/gtest.h>

#include "gamedata/enchantments/enchantment_registry.h"
#include "session/entities/damage.h"
#include "session/game/player/player_damage.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/tests/game_test_support.h"
#include "session/game/tick/landing.h"
#include "session/game/world/block_rule_calls.h"
#include "session/items/tests/item_test_support.h"
#include "testing/breaking_state.h"
#include "testing/result_text.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

using testing::error_of;

BlockState fall_block(std::string name, PropertyMap properties = {}) {
  return BlockState{std::move(name), std::move(properties)};
}

// Holds the parts of a player that a fall reads or changes, with plain defaults: 3 blocks of safe
// distance, multiplier 1, no enchantment data. State carries over between calls to fall(), so
// health lost in one fall is still lost in the next.
struct Landing {
  AttributeInstance safe{3.0, {}};
  AttributeInstance multiplier{1.0, {}};
  ActiveEffects effects;
  const EnchantmentRegistry* data = nullptr;
  Shared<PlayerInventory> inventory = Shared<PlayerInventory>::make(PlayerInventory::make());
  ArmorCache armor = ArmorCache::make();
  PlayerVitals vitals;
  HurtCooldown cooldown;
  Lcg48Random random{1};
  bool rule = true;
  std::uint8_t mode = 0;

  // Zero armour and toughness are put into the cache up front, so the damage computed from the
  // distance reaches health unreduced.
  Landing() { armor.cached_values = std::pair{0.0, 0.0}; }
  // Puts `stack` into the selected hotbar slot, whose modifiers count for every attribute.
  void hold(ItemStack stack) { PlayerInventory::make_mut(inventory).main[0] = std::move(stack); }
  // Built anew for each call and tied to this object's members: a refresh through it changes
  // `safe` itself, and a later change to `data` or `effects` counts in the next fall.
  PlayerDamageContext context() { return PlayerDamageContext{safe, multiplier, data, effects}; }
  Result<FallDamageResult> fall(double distance, const BlockState* on) {
    return fall::apply_fall_damage(context(), distance, fall::landing_rule(on), inventory, armor, vitals,
                                   static_cast<GameMode>(mode), rule, cooldown, random, nullptr);
  }
};

TEST(FallDamage, TheLandingTable) {
  struct Case {
    std::optional<BlockState> on;
    double distance;
    std::int32_t damage;
    std::string_view type;
  };
  const PropertyMap up_tip{{"thickness", "tip"}, {"vertical_direction", "up"}};
  const PropertyMap down_tip{{"thickness", "tip"}, {"vertical_direction", "down"}};
  // Hay scales the damage: (23 - 3) * 0.2 = 4. A bed halves the distance before the safe part
  // comes off: 8 / 2 - 3 = 1, where scaling afterwards would give 2. An upward dripstone tip adds
  // 2.5 to the distance and doubles the rest, so even one block hurts: (1 + 2.5 - 3) * 2 = 1. No
  // block and an unknown block both count as plain ground.
  const Case cases[] = {
      {fall_block("voxelmoor:stone"), 3.5, 0, ""},
      {fall_block("voxelmoor:stone"), 4.0, 1, "voxelmoor:fall"},
      {std::nullopt, 4.0, 1, "voxelmoor:fall"},
      {fall_block("a:b"), 4.0, 1, "voxelmoor:fall"},
      {fall_block("voxelmoor:hay_block"), 23.0, 4, "voxelmoor:fall"},
      {fall_block("voxelmoor:honey_block"), 23.0, 4, "voxelmoor:fall"},
      {fall_block("voxelmoor:slime_block"), 500.0, 0, ""},
      {fall_block("voxelmoor:powder_snow"), 500.0, 0, ""},
      {fall_block("voxelmoor:red_bed"), 8.0, 1, "voxelmoor:fall"},
      {fall_block("voxelmoor:straw_bed"), 8.0, 5, "voxelmoor:fall"},
      {fall_block("voxelmoor:shelf_mushroom"), 8.0, 1, "voxelmoor:fall"},
      {fall_block("voxelmoor:pointed_dripstone", up_tip), 1.0, 1, "voxelmoor:stalagmite"},
      {fall_block("voxelmoor:pointed_dripstone", down_tip), 4.0, 1, "voxelmoor:fall"},
      {fall_block("voxelmoor:pointed_dripstone", down_tip), 1.0, 0, ""},
  };
  for (const Case& c : cases) {
    Landing l;
    const std::string name = c.on ? c.on->name : "none";
    const Result<FallDamageResult> result = l.fall(c.distance, c.on ? &*c.on : nullptr);
    ASSERT_TRUE(result) << name;
    EXPECT_EQ(result->damage, c.damage) << name << " " << c.distance;
    // A fall without damage names no damage type, which the table writes as an empty text.
    EXPECT_EQ(result->damage_type.value_or(""), c.type) << name;
    EXPECT_EQ(result->hit.has_value(), c.damage > 0) << name;
    EXPECT_EQ(l.vitals.health, 20.0f - static_cast<float>(c.damage)) << name;
  }
}

TEST(FallDamage, NothingForTheUnhurtableOrWithoutAFall) {
  const BlockState stone = fall_block("voxelmoor:stone");
  // Both modes have to give the fully empty result, without even a damage type, unlike the
  // switched-off game rule in the next test.
  for (const std::uint8_t mode : {1, 3}) {
    Landing l;
    l.mode = mode;
    EXPECT_EQ(l.fall(30.0, &stone), FallDamageResult{});
  }
  Landing dead;
  dead.vitals.health = 0.0f;
  EXPECT_EQ(dead.fall(30.0, &stone), FallDamageResult{});
  Landing still;
  EXPECT_EQ(still.fall(-4.0, &stone), FallDamageResult{});
}

TEST(FallDamage, TheRuleOffComputesButDoesNotHurt) {
  const BlockState stone = fall_block("voxelmoor:stone");
  Landing l;
  l.rule = false;
  // Sharing the inventory here makes a write during the fall visible: it would copy, and the two
  // handles would no longer be the same.
  const Shared<PlayerInventory> before = l.inventory;
  const Result<FallDamageResult> result = l.fall(10.0, &stone);
  // The 7 points (10 - 3) and their type are still reported, but there is no hit.
  EXPECT_EQ(result, (FallDamageResult{std::nullopt, "voxelmoor:fall", 7}));
  EXPECT_EQ(l.vitals.health, 20.0f);
  EXPECT_EQ(l.cooldown, HurtCooldown{});
  EXPECT_TRUE(Shared<PlayerInventory>::same(before, l.inventory));
}

TEST(FallDamage, JumpBoostRaisesTheSafeDistance) {
  const BlockState stone = fall_block("voxelmoor:stone");
  Landing l;
  // Amplifier 1 is Jump Boost II, and each level adds one block: 3 + 2 = 5. A fall of 5.5 then
  // leaves half a point, rounded down to 0, and 6 leaves 1.
  l.effects.slot(EffectSlotId::JumpBoost).effect = StatusEffect{100, 1, {}, {}};
  fall::refresh_jump_boost_modifier(l.context());
  EXPECT_EQ(l.safe.value(-1024.0, 1024.0), 5.0);
  EXPECT_EQ(l.fall(5.5, &stone)->damage, 0);
  EXPECT_EQ(l.fall(6.0, &stone)->damage, 1);
  // Refreshing again replaces the modifier rather than adding a second.
  fall::refresh_jump_boost_modifier(l.context());
  EXPECT_EQ(l.safe.modifiers.size(), 1u);
  l.effects.slot(EffectSlotId::JumpBoost).effect.reset();
  fall::refresh_jump_boost_modifier(l.context());
  EXPECT_TRUE(l.safe.modifiers.empty());
}

TEST(FallDamage, WorldDataAddsEquipmentAndImmunity) {
  const BlockState stone = fall_block("voxelmoor:stone");
  EnchantmentRegistry data;
  // The fall belongs to the is_fall tag only. The other tags are present but empty, so none of the
  // bypass rules applies to it.
  data.damage_type_tags[ResourceId{"voxelmoor", "is_fall"}] = IdTextSet{"voxelmoor:fall"};
  for (const std::string_view tag : {"bypasses_armor", "bypasses_cooldown", "bypasses_effects", "bypasses_resistance",
                                     "bypasses_enchantments", "is_fire"}) {
    data.damage_type_tags[ResourceId{"voxelmoor", std::string(tag)}] = IdTextSet{};
  }
  Landing l;
  // Only the address is kept, so the changes made to `data` below take effect in the following
  // falls without setting it again.
  l.data = &data;
  // A held stick that adds 1 to the fall damage multiplier doubles the damage.
  l.hold(testing::checked_stack("voxelmoor:stick",
                                testing::snbt("{'voxelmoor:attribute_modifiers':[{type:'fall_damage_multiplier',"
                                              "id:'x:heavy',amount:1.0d,operation:'add_value'}]}")));
  // (4 - 3) * (1 + 1) = 2, which brings health to 18. The three falls after it must leave it
  // there, as the last check shows.
  EXPECT_EQ(l.fall(4.0, &stone)->damage, 2);

  data.fall_damage_immune = IdTextSet{"voxelmoor:player"};
  EXPECT_EQ(l.fall(40.0, &stone), FallDamageResult{});
  // The tag itself now holds an error. The fall has to pass it on with its prefix and not treat
  // the player as either immune or vulnerable.
  data.fall_damage_immune = std::unexpected(std::string("cycle"));
  EXPECT_EQ(error_of(l.fall(40.0, &stone)), "invalid entity fall immunity tag: cycle");

  // An empty tag ends the immunity, so that the next fall gets as far as the broken item.
  data.fall_damage_immune = IdTextSet{};
  l.hold(testing::checked_stack("voxelmoor:stick", testing::snbt("{'voxelmoor:attribute_modifiers':3}")));
  EXPECT_EQ(error_of(l.fall(40.0, &stone)), "item attribute modifiers are not a list");
  EXPECT_EQ(l.vitals.health, 18.0f);
}

// Sounds go by material group and not by block name: hay sounds like grass, ice like glass, and an
// ore follows the stone it sits in. A block without a known group gives no sound at all.
TEST(FallSound, BySoundGroup) {
  struct Case {
    std::string_view block;
    std::optional<std::string> sound;
  };
  const Case cases[] = {
      {"voxelmoor:stripped_cherry_log", "block.cherry_wood.fall"},
      {"voxelmoor:deepslate_iron_ore", "block.deepslate.fall"},
      {"voxelmoor:ice", "block.glass.fall"},
      {"voxelmoor:warped_planks", "block.nether_wood.fall"},
      {"voxelmoor:crimson_stem", "block.stem.fall"},
      {"voxelmoor:oak_planks", "block.wood.fall"},
      {"voxelmoor:nether_quartz_ore", "block.nether_ore.fall"},
      {"voxelmoor:coal_ore", "block.stone.fall"},
      {"voxelmoor:hay_block", "block.grass.fall"},
      {"voxelmoor:unknown_block", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(fall_sound_for_block(c.block), c.sound) << c.block;
}

// The landing step applies the result to the game: 9 - 3 = 6 points leave health at 14 and start
// the cooldown at 20. The queue then holds the hurt sound alone, so the block's fall sound is not
// queued by this call.
TEST(FallDamage, TheLandingStepHurtsReactsAndSounds) {
  testing::WorldFixture fixture(testing::chunks_around_origin(0));
  LoadedGame game = testing::game_over(fixture);
  game.player.position = {0.5, 40.0, 0.5};
  const BlockStateId stone = intern_block_state(StateTables(game), fall_block("voxelmoor:stone"));
  const Result<FallDamageResult> result = fall::land(PlayerHitRecords(game), 9.0, stone);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->damage, 6);
  EXPECT_EQ(game.survival.health_and_food.health, 14.0f);
  EXPECT_EQ(game.player.actions.hurt_cooldown, 20);
  ASSERT_EQ(game.queues.sound_events.size(), 1u);
  EXPECT_EQ(game.queues.sound_events[0].sound.view(), "entity.player.hurt");

  // A creative player takes nothing and the landing step has no damage to sound.
  game.player.game_mode = GameMode::Creative;
  EXPECT_EQ(fall::land(PlayerHitRecords(game), 30.0, stone)->damage, 0);
}

// The saved game reads the landing table from the traits kept with the landed block's id.
TEST(FallDamage, TheLandingStepReadsTheLandedBlockById) {
  testing::WorldFixture fixture(testing::chunks_around_origin(0));
  const PropertyMap up_tip{{"thickness", "tip"}, {"vertical_direction", "up"}};
  struct Case {
    std::optional<BlockState> on;  // none: an id the world never handed out
    std::int32_t damage;
    std::string_view type;
  };
  // All rows fall 9 blocks: hay gives 6 * 0.2 = 1.2, the bed 4.5 - 3 = 1.5, both rounded down to
  // 1, and the dripstone (9 + 2.5 - 3) * 2 = 17, which still leaves the player alive.
  const Case cases[] = {
      {fall_block("voxelmoor:stone"), 6, "voxelmoor:fall"},
      {fall_block("voxelmoor:hay_block"), 1, "voxelmoor:fall"},
      {fall_block("voxelmoor:slime_block"), 0, ""},
      {fall_block("voxelmoor:red_bed"), 1, "voxelmoor:fall"},
      {fall_block("voxelmoor:pointed_dripstone", up_tip), 17, "voxelmoor:stalagmite"},
      {std::nullopt, 6, "voxelmoor:fall"},
  };
  for (const Case& c : cases) {
    // A new game for each row, because health and the hurt cooldown of one landing would affect
    // the next.
    LoadedGame game = testing::game_over(fixture);
    game.player.position = {0.5, 40.0, 0.5};
    // An id that was never handed out has no traits to read and has to behave like plain ground,
    // with the same 6 points as stone.
    const BlockStateId on = c.on ? intern_block_state(StateTables(game), *c.on) : 0xFFFFFFF0u;
    const std::string name = c.on ? c.on->name : "none";
    const Result<FallDamageResult> result = fall::land(PlayerHitRecords(game), 9.0, on);
    ASSERT_TRUE(result) << name;
    EXPECT_EQ(result->damage, c.damage) << name;
    EXPECT_EQ(result->damage_type.value_or(""), c.type) << name;
  }
}

// The landing step's fall damage reacts to its own hit: with damage data whose "no_knockback" tag
// leaves falls out, the landing knocks the player back, once; the built-in tag spares falls.
TEST(FallDamage, TheLandingKnocksBackOnceWhereTheDamageDataAllowsIt) {
  for (const bool world_data : {false, true}) {
    testing::WorldFixture fixture(testing::chunks_around_origin(0));
    WorldTables tables;
    if (world_data) {
      EnchantmentRegistry data;
      for (const std::string_view tag : {"bypasses_armor", "bypasses_cooldown", "bypasses_effects",
                                         "bypasses_resistance", "bypasses_enchantments", "is_fire", "no_knockback"}) {
        // An empty no_knockback tag is the point of this data: falls are not in it, so the hit may
        // push the player.
        data.damage_type_tags[ResourceId{"voxelmoor", std::string(tag)}] = IdTextSet{};
      }
      data.damage_type_tags[ResourceId{"voxelmoor", "is_fall"}] = IdTextSet{"voxelmoor:fall"};
      data.damage_types.emplace(ResourceId{"voxelmoor", "fall"}, DamageTypeDefinition{0.0f, DamageEffects::Hurt});
      tables.enchantments = Shared<EnchantmentRegistry>::make(std::move(data));
    }
    LoadedGame game = testing::game_over(fixture, std::move(tables));
    game.player.position = {0.5, 40.0, 0.5};
    game.player.on_ground = 1;
    // The refresh that would fill this value does not run in this test, so it is set here to match
    // the 0.0 passed to knockback_vector below.
    game.player.values.knockback_resistance = 0.0;
    // A copy, so that working out the expected push does not use up the game's own draws. It has
    // to be taken before the landing, and so does the motion passed on the next line.
    Lcg48Random random = game.randoms.effects_random;
    const std::array<double, 3> knocked = damage::knockback_vector(game.player.motion, true, 0.0, random);
    const BlockStateId stone = intern_block_state(StateTables(game), fall_block("voxelmoor:stone"));
    const Result<FallDamageOutcome> landed = landing::apply_fall_damage(PlayerHitRecords(game), 9.0, stone);
    ASSERT_TRUE(landed) << landed.error().to_string();
    EXPECT_EQ(landed->damage, 6) << world_data;
    EXPECT_TRUE(game.messages.status.empty()) << game.messages.status.front();
    // Without the data the player's motion has to stay zero.
    const std::array<double, 3> expected = world_data ? knocked : std::array<double, 3>{};
    EXPECT_EQ(game.player.motion, expected) << world_data;
    if (world_data) {
      // Equal states show that exactly one knockback was drawn; a second one would have moved the
      // game's generator further than the copy.
      EXPECT_EQ(game.randoms.effects_random.state(), random.state());
    }
  }
}

}  // namespace
}  // namespace loam
