/*
 * Evaluates the conditions of location enchantments and the environment rules of a place, mostly
 * without a game. The first tests build predicates and effects by hand and pass them in with a
 * context and a random. The disk test reads blocks and entities through a DiskApplication over a
 * real fixture, and the last two combine base values, clocks, weather and biome rules. Throughout,
 * a condition that is not met is a plain false, while missing or unusable data is an error with
 * its own text, and the tests keep the two apart.
 */
#include "session/items/location_predicates.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "session/game/player/location_effect_application.h"
#include "session/game/state/loaded_game.h"
#include "testing/block_game_fixture.h"

namespace loam {
namespace {

// Sets only the kind, so each test shows the one field it depends on and leaves the rest at their
// defaults.
LocationPredicate of_kind(LocationPredicate::Kind kind) {
  LocationPredicate predicate;
  predicate.kind = kind;
  return predicate;
}

// Tests whether there is a value, not what it is: a result holding false still reads "ok". That
// makes it fit for error texts only.
std::string location_predicates_message(const auto& result) {
  return result ? std::string("ok") : result.error().to_string();
}

TEST(LocationPredicates, EmptyGroupsAndChances) {
  Lcg48Random random = Lcg48Random::from_state(99);
  const LocationContext context;
  // An empty AllOf holds and an empty AnyOf does not, and neither may touch the random, which
  // still has its starting state of 99 afterwards.
  EXPECT_EQ(location_predicates::evaluate(of_kind(LocationPredicate::Kind::AllOf), context, nullptr, random), true);
  EXPECT_EQ(location_predicates::evaluate(of_kind(LocationPredicate::Kind::AnyOf), context, nullptr, random), false);
  EXPECT_EQ(random.state(), 99u);

  // Chances of 0 and 1 are certain, but each still takes one draw. Skipping it would shift the
  // later values of a random that other code shares.
  for (const float chance : {0.0f, 1.0f}) {
    LocationPredicate predicate = of_kind(LocationPredicate::Kind::RandomChance);
    predicate.chance = chance;
    Lcg48Random r = Lcg48Random::from_state(99);
    Lcg48Random expected = Lcg48Random::from_state(99);
    expected.next_float();
    EXPECT_EQ(location_predicates::evaluate(predicate, context, nullptr, r), chance == 1.0f);
    EXPECT_EQ(r.state(), expected.state()) << chance;
  }

  // A missing bound is not checked. The default context counts as slower than 0.5, so it passes a
  // maximum of 1 and fails once the minimum is set.
  LocationPredicate speed = of_kind(LocationPredicate::Kind::HorizontalSpeed);
  speed.max_speed = 1.0;
  EXPECT_EQ(location_predicates::evaluate(speed, context, nullptr, random), true);
  speed.min_speed = 0.5;
  EXPECT_EQ(location_predicates::evaluate(speed, context, nullptr, random), false);

  LocationPredicate tag = of_kind(LocationPredicate::Kind::BlockTag);
  tag.tag = ResourceId{"voxelmoor", "ice"};
  // The tags are passed as null here. That is an error and not false, since a block cannot be
  // ruled out of a tag that could not be read.
  EXPECT_EQ(location_predicates_message(location_predicates::evaluate(tag, context, nullptr, random)),
            "location block tag unavailable");
}

LocationEffects speed_effect(std::vector<std::string> groups) {
  LocationEffects effects;
  effects.definition.slot_groups = std::move(groups);
  ConditionalLocationEffect effect;
  effect.effect.kind = LocationEffect::Kind::Attribute;
  effect.effect.attribute = ResourceId{"voxelmoor", "movement_speed"};
  effect.effect.id = ResourceId{"x", "speed"};
  effect.effect.amount = LevelBasedValue::constant(0.5f);
  effects.effects.push_back(std::move(effect));
  return effects;
}

TEST(LocationPredicates, EffectSlotsAndLevels) {
  Lcg48Random random(1);
  LocationContext context;
  context.level = 1;
  const LocationEffects hand = speed_effect({"hand"});
  // The arguments after the effects are the index of the effect and the slot. Slot 2 is the feet,
  // which the group "hand" does not cover, so the answer is inactive without outcomes and not an
  // error.
  const auto feet = location_predicates::evaluate_effect(hand, 0, 2, context, random);
  ASSERT_TRUE(feet);
  EXPECT_FALSE(feet->active);
  EXPECT_TRUE(feet->outcomes.empty());
  const auto main = location_predicates::evaluate_effect(hand, 0, 0, context, random);
  ASSERT_TRUE(main);
  EXPECT_TRUE(main->active);
  ASSERT_EQ(main->outcomes.size(), 1u);
  // The slot name is added to the modifier id, so the same enchantment in two slots gives two
  // modifiers that do not replace each other.
  EXPECT_EQ(std::get<AttributeModifierAction>(main->outcomes[0]).modifier_id, (ResourceId{"x", "speed/mainhand"}));

  const LocationEffects any = speed_effect({"any"});
  for (std::uint8_t slot = 0; slot < 6; ++slot) {
    EXPECT_TRUE(location_predicates::evaluate_effect(any, 0, slot, context, random)->active) << int(slot);
  }
  // Staying active gives no outcome for an attribute.
  context.enchantment_active = true;
  EXPECT_TRUE(location_predicates::evaluate_effect(any, 0, 2, context, random)->outcomes.empty());

  // 0 and 256 lie just outside the accepted levels. Index 7 and slot 9 are invalid too, so the
  // text also shows that the level is checked first.
  for (const std::uint32_t level : {0u, 256u}) {
    context.level = level;
    EXPECT_EQ(location_predicates_message(location_predicates::evaluate_effect(any, 7, 9, context, random)),
              "invalid enchantment level");
  }
  context.level = 1;
  // There is one effect, at index 0, so index 1 is already past the end.
  EXPECT_EQ(location_predicates_message(location_predicates::evaluate_effect(any, 1, 0, context, random)),
            "unknown location effect");
}

// The offset comes before the ids here, as the tests below vary it more often.
DiskPredicate disk(DiskPredicate::Kind kind, IVec3 offset = {}, IdTextSet ids = {}) {
  DiskPredicate predicate;
  predicate.kind = kind;
  predicate.offset = offset;
  predicate.ids = Shared<IdTextSet>::make(std::move(ids));
  return predicate;
}

TEST(LocationPredicates, DiskPredicates) {
  // The fixture's stone up to y 31 with the player standing on it at (0.5, 32, 0.5).
  testing::BlockGameFixture fixture;
  LoadedGame& game = fixture.game();
  // With no saved entities left open in the loaded chunks, the obstruction test can give an answer
  // instead of an error.
  for (const auto& [pos, chunk] : game.world.world->chunks)
    game.residency.entity_slots.emplace(pos, EntitySlot::absent());
  game.player.position = {0.5, 32.0, 0.5};
  const DiskApplication application(game);
  const auto eval = [&](const DiskPredicate& predicate, const IVec3& cell) {
    return location_predicates::eval_disk_predicate(predicate, application, cell);
  };
  const IVec3 cell{5, 32, -7};
  EXPECT_EQ(eval(disk(DiskPredicate::Kind::AllOf), cell), true);
  EXPECT_EQ(eval(disk(DiskPredicate::Kind::AnyOf), cell), false);

  // The block test reads the offset cell: the stone below and beside, not the air of the cell.
  EXPECT_EQ(eval(disk(DiskPredicate::Kind::MatchingBlocks, {1, -1, 2}, {"voxelmoor:stone"}), cell), true);
  EXPECT_EQ(eval(disk(DiskPredicate::Kind::MatchingBlocks, {}, {"voxelmoor:stone"}), cell), false);
  // The obstruction test ignores its offset: the player's own cell stays obstructed.
  EXPECT_EQ(eval(disk(DiskPredicate::Kind::Unobstructed, {3, 3, 3}), IVec3{0, 32, 0}), false);
  EXPECT_EQ(eval(disk(DiskPredicate::Kind::Unobstructed), cell), true);

  // 2147483000 + 1000 is above the largest 32 bit value, 2147483647. The sum must be checked
  // before the cell is read, or it would wrap round to some other place.
  EXPECT_EQ(location_predicates_message(
                eval(disk(DiskPredicate::Kind::MatchingFluids, {0, 1000, 0}), IVec3{5, 2147483000, -7})),
            "predicate y overflow");
  DiskPredicate all = disk(DiskPredicate::Kind::AllOf);
  // The empty AllOf holds, so the group has to go on to its second term. There -2147483645 - 10
  // falls below the smallest 32 bit value, and the error comes out of the group unchanged.
  all.terms = {disk(DiskPredicate::Kind::AllOf), disk(DiskPredicate::Kind::MatchingBlocks, {-10, 0, 0})};
  EXPECT_EQ(location_predicates_message(eval(all, IVec3{-2147483645, 0, 0})), "predicate x overflow");
  // Air holds no fluid of an empty list.
  DiskPredicate negated = disk(DiskPredicate::Kind::Not);
  negated.terms = {disk(DiskPredicate::Kind::MatchingFluids)};
  EXPECT_EQ(eval(negated, cell), true);
}

ResourceId day_clock() { return ResourceId{"voxelmoor", "day"}; }

RespawnEnvironment sky(float base) {
  RespawnEnvironment environment;
  environment.sky_light = SkyLightLevel{base, {}};
  return environment;
}

TEST(LocationPredicates, SkyDarkness) {
  const ClockStates clocks;
  const WeatherSample dry = std::pair{0.0f, 0.0f};
  // The limit for darkness lies above 11 and at or below 12, so 12 is bright enough in dry
  // weather.
  EXPECT_EQ(location_predicates::environment(sky(11.0f), clocks, dry), true);
  EXPECT_EQ(location_predicates::environment(sky(12.0f), clocks, dry), false);
  // Rain pulls the light towards 4: 12 + (8 * 0.3125) * 1 = 9.5.
  EXPECT_EQ(location_predicates::environment(sky(12.0f), clocks, std::pair{1.0f, 0.0f}), true);

  RespawnEnvironment fixed = sky(0.0f);
  // A fixed time is never dark, although the base light of 0 would be. It is decided before the
  // weather is looked at, so the missing sample is no error.
  fixed.fixed_time = true;
  EXPECT_EQ(location_predicates::environment(fixed, clocks, std::nullopt), false);

  EXPECT_EQ(location_predicates_message(location_predicates::environment(RespawnEnvironment{}, clocks, dry)),
            "sky light environment is unavailable");
  EXPECT_EQ(location_predicates_message(location_predicates::environment(sky(12.0f), clocks, std::nullopt)),
            "weather is unavailable");
  RespawnEnvironment tracked = sky(15.0f);
  SkyLightTrack track;
  track.clock = day_clock();
  // A single keyframe holds at each time of the clock, so the track gives 4 whenever the clock can
  // be read. This turns the bright base of 15 into darkness.
  track.keyframes = {Keyframe<FloatArgument>{0, FloatArgument{4.0f, 1.0f}}};
  tracked.sky_light->tracks.push_back(track);
  EXPECT_EQ(location_predicates_message(location_predicates::environment(tracked, clocks, dry)),
            "sky light clock or weather is unavailable");
  ClockStates with_day;
  with_day[DimensionId{"voxelmoor", "day"}] = ClockState{};
  EXPECT_EQ(location_predicates::environment(tracked, with_day, dry), true);
  // A rain value that is not a number is caught as an error. In a comparison it would give false
  // and pass for daylight.
  EXPECT_EQ(location_predicates_message(location_predicates::environment(sky(12.0f), clocks, std::pair{NAN, 0.0f})),
            "sky light clock or weather is unavailable");
}

TEST(LocationPredicates, RespawnRules) {
  RespawnEnvironment environment;
  // Empty rules leave the defaults in force, which the plains checks below spell out for both
  // kinds of bed and the anchor.
  environment.biome_rules[ResourceId{"voxelmoor", "plains"}] = RespawnRules{};
  RespawnRules desert;
  desert.straw_bed_rule = BedRule{BedRuleCondition::Always, BedRuleCondition::Always, true, false};
  desert.respawn_anchor_works = BooleanModification{BooleanModifier::Nor, false};
  environment.biome_rules[ResourceId{"voxelmoor", "desert"}] = desert;

  // A name without a namespace is taken as voxelmoor, as the error text for "forest" further down
  // shows.
  const auto plains = location_predicates::respawn_rules_at(environment, "plains", {});
  ASSERT_TRUE(plains) << location_predicates_message(plains);
  EXPECT_EQ(plains->bed_rule, (BedRule{BedRuleCondition::WhenDark, BedRuleCondition::Always, false, false}));
  EXPECT_EQ(plains->straw_bed_rule, (BedRule{BedRuleCondition::WhenDark, BedRuleCondition::Never, false, true}));
  EXPECT_FALSE(plains->respawn_anchor_works);

  const auto at_desert = location_predicates::respawn_rules_at(environment, "voxelmoor:desert", {});
  ASSERT_TRUE(at_desert);
  EXPECT_EQ(at_desert->straw_bed_rule, *desert.straw_bed_rule);
  EXPECT_TRUE(at_desert->respawn_anchor_works);  // nor(false, false)

  EXPECT_EQ(location_predicates_message(location_predicates::respawn_rules_at(environment, "forest", {})),
            "unknown biome voxelmoor:forest");

  RespawnTrack track;
  track.clock = day_clock();
  RespawnRules night;
  night.respawn_anchor_works = BooleanModification{BooleanModifier::Xor, true};
  track.keyframes = {Keyframe<RespawnRules>{0, night}};
  // Tracks apply on top of the biome rules wherever the player is, so even plains, which sets no
  // rules, now needs the clock.
  environment.respawn_tracks = {track, track};
  EXPECT_EQ(location_predicates_message(location_predicates::respawn_rules_at(environment, "plains", {})),
            "missing clock voxelmoor:day");
  ClockStates clocks;
  clocks[DimensionId{"voxelmoor", "day"}] = ClockState{};
  // Two xors with true cancel out.
  EXPECT_EQ(location_predicates::respawn_rules_at(environment, "plains", clocks)->respawn_anchor_works, false);
  // With one track the default false becomes true. Together with the case before, this shows that
  // tracks are applied one after the other, each on the result of the last.
  environment.respawn_tracks = {track};
  EXPECT_EQ(location_predicates::respawn_rules_at(environment, "plains", clocks)->respawn_anchor_works, true);
}

}  // namespace
}  // namespace loam
