/*
 * Checks how location predicates are read from JSON, how entity conditions are flattened into
 * simple terms, and how the resulting tree is evaluated against a context. Most tests parse a
 * predicate with predicate_of() and evaluate it with holds(), which separates a false answer from
 * an evaluation error. The random generator is passed through by reference, so tests can compare
 * its state to see whether a chance was drawn or skipped. Block tags are the exception to this
 * path: they need a resolved map, so their test calls evaluate() directly.
 */
#include "gamedata/enchantments/location_predicate.h"

#include <gtest/gtest.h>

#include "enchantment_test_data.h"
#include "gamedata/tags/tests/test_data.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using enchantment_test::json;
using enchantment_test::nested;
using gamedata_test::id;
using testing::error_of;

// Parses from depth 0. On failure the error is recorded and a default predicate returned, so the
// test continues.
LocationPredicate predicate_of(std::string_view text) {
  auto parsed = location_predicate::parse(json(text), 0);
  EXPECT_TRUE(parsed) << text << ": " << error_of(parsed);
  return parsed ? *parsed : LocationPredicate{};
}

// Wraps an entity condition in the predicate that carries it. Doubled braces are literal braces to
// fmt; the single pair is where the condition goes.
std::string entity(std::string_view predicate) {
  return fmt::format(R"({{"type": "entity_properties", "entity": "this", "predicate": {}}})", predicate);
}

// No tag map is passed, so a predicate that has to look up a block tag fails here instead of
// answering. An error is recorded as a test failure and then returned as false, which means an
// EXPECT_FALSE on the result cannot hide it.
bool holds(const LocationPredicate& predicate, const LocationContext& context, Lcg48Random& random) {
  auto result = location_predicate::evaluate(predicate, context, nullptr, random);
  EXPECT_TRUE(result) << error_of(result);
  return result && *result;
}

TEST(LocationPredicateTest, ReadingErrors) {
  // The inputs are owned strings because entity() returns a temporary, which a string_view in the
  // table would outlive. The periodic tick must be a positive JSON integer of at most 2147483647,
  // so 2.0 is refused for its form although its value is whole. A speed bound of -0.0 is not below
  // zero and passes.
  const std::pair<std::string, std::string_view> cases[] = {
      {"3", "location predicate is not an object"},
      {"{}", "location predicate type is missing"},
      {R"({"type": 3})", "type is not an identifier"},
      {R"({"type": "other:all_of", "terms": []})", "unsupported location predicate namespace"},
      {R"({"type": "weather"})", "unsupported location predicate weather"},
      {R"({"type": "all_of", "terms": [], "x": 1})", "unsupported location predicate field"},
      {R"({"type": "any_of", "terms": {}})", "predicate terms are missing"},
      {R"({"type": "inverted"})", "missing inverted term"},
      {R"({"type": "random_chance"})", "chance is missing"},
      {R"({"type": "random_chance", "chance": 1e39})", "non-finite location value"},
      {R"({"type": "random_chance", "chance": "0.5"})", "chance is not an object"},
      {R"({"type": "random_chance", "chance": {"amount": 1}})", "chance type is missing"},
      {R"({"type": "random_chance", "chance": {"type": 1, "amount": 1}})", "chance type is not an identifier"},
      {R"({"type": "random_chance", "chance": {"type": "uniform", "amount": 1}})", "unsupported chance provider"},
      {R"({"type": "random_chance", "chance": {"type": "enchantment_level"}})", "chance amount is missing"},
      {R"({"type": "enchantment_active_check", "active": 1})", "active flag is missing"},
      {R"({"type": "entity_properties", "entity": "that", "predicate": {}})", "unsupported entity target"},
      {R"({"type": "entity_properties", "entity": "this"})", "entity predicate is missing"},
      {entity("[]"), "entity predicate is not an object"},
      {entity(R"({"flags": {}})"), "unsupported location predicate field"},
      {entity(R"({"voxelmoor:flags": 1})"), "entity flags is not an object"},
      {entity(R"({"voxelmoor:flags": {"is_flying": 1}})"), "entity flag is not boolean"},
      {entity(R"({"voxelmoor:vehicle": {"x": 1}})"), "unsupported vehicle predicate"},
      {entity(R"({"voxelmoor:movement": 1})"), "entity movement is not an object"},
      {entity(R"({"voxelmoor:movement": {"horizontal_speed": 1}})"), "horizontal speed bounds is not an object"},
      {entity(R"({"voxelmoor:movement": {"horizontal_speed": {"min": 3, "max": 1}}})"),
       "invalid horizontal speed range"},
      {entity(R"({"voxelmoor:movement": {"horizontal_speed": {"min": -1}}})"), "invalid horizontal speed bound"},
      {entity(R"({"voxelmoor:movement": {"horizontal_speed": {"min": "1"}}})"), "invalid horizontal speed"},
      {entity(R"({"voxelmoor:movement": {"horizontal_speed": {"max": -0.0}}})"), testing::kSuccess},
      {entity(R"({"voxelmoor:periodic_tick": 0})"), "invalid periodic tick"},
      {entity(R"({"voxelmoor:periodic_tick": 2.0})"), "invalid periodic tick"},
      {entity(R"({"voxelmoor:periodic_tick": 2147483648})"), "invalid periodic tick"},
      {entity(R"({"voxelmoor:periodic_tick": 2147483647})"), testing::kSuccess},
      {entity(R"({"voxelmoor:movement_affected_by": {}})"), "movement block predicate is missing"},
      {entity(R"({"voxelmoor:movement_affected_by": {"block": 1}})"), "block predicate is not an object"},
      {entity(R"({"voxelmoor:movement_affected_by": {"block": {}}})"), "block set is missing"},
      {entity(R"({"voxelmoor:movement_affected_by": {"block": {"blocks": 1}}})"), "invalid block set"},
      {entity(R"({"voxelmoor:movement_affected_by": {"block": {"blocks": ["ice", 2]}}})"),
       "block is not an identifier"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(error_of(location_predicate::parse(json(text), 0)), expected) << text;
  }
}

TEST(LocationPredicateTest, NestingIsBoundedAtDepth32) {
  const std::string_view open = R"({"type": "inverted", "term": )";
  const std::string_view leaf = R"({"type": "enchantment_active_check", "active": true})";
  // 32 wrappers put the leaf at depth 32, the deepest level accepted; the next check adds one
  // more.
  EXPECT_EQ(error_of(location_predicate::parse(json(nested(open, leaf, "}", 32)), 0)), testing::kSuccess);
  EXPECT_EQ(error_of(location_predicate::parse(json(nested(open, leaf, "}", 33)), 0)),
            "location predicate nesting is too deep");
}

TEST(LocationPredicateTest, EntityPropertiesFoldIntoAnAllOfInFixedOrder) {
  // The members are deliberately out of step with the expected result. Neither the order written
  // here nor alphabetical order gives the sequence below, so the terms must come from a fixed
  // order in the reader. A false flag still makes a term, since it demands that the state be
  // absent.
  const LocationPredicate all = predicate_of(entity(R"({"voxelmoor:periodic_tick": 5,
      "voxelmoor:movement_affected_by": {"block": {"blocks": "#ice"}}, "voxelmoor:vehicle": {},
      "voxelmoor:movement": {"horizontal_speed": {"max": 4}},
      "voxelmoor:flags": {"is_on_ground": true, "is_flying": false}})"));
  using Kind = LocationPredicate::Kind;
  ASSERT_EQ(all.kind, Kind::AllOf);
  std::vector<Kind> kinds;
  for (const LocationPredicate& term : all.terms) kinds.push_back(term.kind);
  EXPECT_EQ(kinds, (std::vector{Kind::Flying, Kind::OnGround, Kind::Passenger, Kind::HorizontalSpeed,
                                Kind::PeriodicTick, Kind::BlockTag}));
  // The leading # selects a tag term and is not part of the stored id; the missing namespace is
  // filled in.
  EXPECT_EQ(all.terms.back().tag, id("ice"));

  // An entity condition without members becomes an all-of without terms, which holds for any
  // context.
  const LocationPredicate empty = predicate_of(entity("{}"));
  EXPECT_EQ(empty.kind, Kind::AllOf);
  EXPECT_TRUE(empty.terms.empty());
  Lcg48Random random(1);
  EXPECT_TRUE(holds(empty, {}, random));
  // A movement object without horizontal_speed adds no term.
  EXPECT_TRUE(predicate_of(entity(R"({"voxelmoor:movement": {}})")).terms.empty());
}

TEST(LocationPredicateTest, RandomChanceAlwaysDrawsOnce) {
  // Chances 0 and 1 have a certain outcome but must still consume a draw. Skipping it would change
  // the results of whatever uses the generator next.
  for (const std::string_view chance : {"0", "1", R"({"type": "enchantment_level", "amount": 0.5})"}) {
    const LocationPredicate predicate =
        predicate_of(fmt::format(R"({{"type": "random_chance", "chance": {}}})", chance));
    Lcg48Random random(99);
    Lcg48Random expected(99);
    // Repeats on the second generator the one draw the predicate should make, giving a fraction
    // from 0 up to but not including 1.
    const float draw = static_cast<float>(expected.next(24)) * 0x1.0p-24f;
    const bool result = holds(predicate, {}, random);
    EXPECT_EQ(random.state(), expected.state()) << chance;
    // The chance must be strictly greater than the draw. A chance of 0 therefore fails even on a
    // draw of 0, and a chance of 1 passes on the largest draw.
    const bool expected_result = chance == "0" ? false : chance == "1" ? true : 0.5f > draw;
    EXPECT_EQ(result, expected_result) << chance;
  }
}

TEST(LocationPredicateTest, AllOfAndAnyOfStopWithoutDrawing) {
  // This term always holds but draws when evaluated, so the generator's state reveals whether it
  // was reached.
  const std::string_view chance = R"({"type": "random_chance", "chance": 1})";
  const LocationPredicate all = predicate_of(fmt::format(
      R"({{"type": "all_of", "terms": [{{"type": "enchantment_active_check", "active": true}}, {}]}})", chance));
  const LocationPredicate any = predicate_of(fmt::format(
      R"({{"type": "any_of", "terms": [{{"type": "enchantment_active_check", "active": false}}, {}]}})", chance));
  // One generator serves both inactive checks, so the unchanged state below covers the two
  // together. The first term already decides each: false ends the all-of, true ends the any-of.
  Lcg48Random random(5);
  const LocationContext inactive{};
  EXPECT_FALSE(holds(all, inactive, random));
  EXPECT_TRUE(holds(any, inactive, random));
  EXPECT_EQ(random.state(), Lcg48Random(5).state());
  LocationContext active;
  active.enchantment_active = true;
  // Now the first term holds and no longer decides the all-of, so the chance is evaluated and the
  // state moves.
  EXPECT_TRUE(holds(all, active, random));
  EXPECT_NE(random.state(), Lcg48Random(5).state());
  // Without terms, any-of is false and all-of is true.
  EXPECT_FALSE(holds(predicate_of(R"({"type": "any_of", "terms": []})"), {}, random));
  EXPECT_TRUE(holds(predicate_of(R"({"type": "all_of", "terms": []})"), {}, random));
}

TEST(LocationPredicateTest, SpeedIsInBlocksPerSecond) {
  const LocationPredicate at_least_two =
      predicate_of(entity(R"({"voxelmoor:movement": {"horizontal_speed": {"min": 2}}})"));
  const LocationPredicate at_most_three =
      predicate_of(entity(R"({"voxelmoor:movement": {"horizontal_speed": {"max": 3}}})"));
  Lcg48Random random(1);
  LocationContext context;
  // Velocity is per tick and is multiplied by 20 ticks per second: 0.15 becomes 3, above the
  // minimum of 2, and 0.05 becomes 1, below it.
  context.velocity_x = 0.15;
  EXPECT_TRUE(holds(at_least_two, context, random));
  context.velocity_x = 0.05;
  EXPECT_FALSE(holds(at_least_two, context, random));
  // The two axes combine as a vector length, so the sign of a component does not matter and a
  // speed at the maximum still passes.
  context.velocity_x = 0.12;
  context.velocity_z = -0.09;  // 2.4 and 1.8: 3 blocks per second
  EXPECT_TRUE(holds(at_most_three, context, random));
  // 2.4 and 2 combine to about 3.12, just over the maximum, though neither axis exceeds it alone.
  context.velocity_z = -0.1;
  EXPECT_FALSE(holds(at_most_three, context, random));
}

TEST(LocationPredicateTest, FlagsTicksAndBlocks) {
  Lcg48Random random(1);
  const LocationPredicate periodic = predicate_of(entity(R"({"voxelmoor:periodic_tick": 20})"));
  // The tick must be a multiple of 20, which includes zero and negative multiples.
  for (const auto& [tick, expected] : {std::pair{0, true}, {20, true}, {-20, true}, {10, false}, {21, false}}) {
    LocationContext context;
    context.tick = tick;
    EXPECT_EQ(holds(periodic, context, random), expected) << tick;
  }
  const LocationPredicate flags =
      predicate_of(entity(R"({"voxelmoor:flags": {"is_flying": true}, "voxelmoor:vehicle": {}})"));
  // This context is reused to the end of the test, so each later check also sees the fields set
  // before it.
  LocationContext context;
  context.flying = true;
  // Flying alone is not enough, because the vehicle member adds a second term that must hold as
  // well.
  EXPECT_FALSE(holds(flags, context, random));
  context.passenger = true;
  EXPECT_TRUE(holds(flags, context, random));
  const LocationPredicate not_on_ground = predicate_of(
      fmt::format(R"({{"type": "inverted", "term": {}}})", entity(R"({"voxelmoor:flags": {"is_on_ground": true}})")));
  // The context never sets the ground flag, so the inner predicate is false and its inversion
  // true.
  EXPECT_TRUE(holds(not_on_ground, context, random));

  // Names in a list may omit the namespace, while the context's block is given with it.
  const LocationPredicate blocks =
      predicate_of(entity(R"({"voxelmoor:movement_affected_by": {"block": {"blocks": ["ice", "voxelmoor:snow"]}}})"));
  context.block = "voxelmoor:snow";
  EXPECT_TRUE(holds(blocks, context, random));
  context.block = "voxelmoor:stone";
  EXPECT_FALSE(holds(blocks, context, random));
}

TEST(LocationPredicateTest, BlockTagsComeFromTheResolvedMap) {
  // Holds when the block is in the ice tag or is not in the sand tag. The second tag sits under an
  // inversion, so collecting tags has to descend through both kinds of node.
  const LocationPredicate tagged =
      predicate_of(fmt::format(R"({{"type": "any_of", "terms": [{}, {{"type": "inverted", "term": {}}}]}})",
                               entity(R"({"voxelmoor:movement_affected_by": {"block": {"blocks": "#ice"}}})"),
                               entity(R"({"voxelmoor:movement_affected_by": {"block": {"blocks": "#other:sand"}}})")));
  std::set<ResourceId> tags;
  location_predicate::collect_tags(tagged, tags);
  EXPECT_EQ(tags, (std::set{id("ice"), id("other:sand")}));

  LocationContext context;
  context.block = "voxelmoor:packed_ice";
  Lcg48Random random(1);
  // A missing tag map is an error rather than a false answer, which the inversion would otherwise
  // turn into true.
  EXPECT_EQ(error_of(location_predicate::evaluate(tagged, context, nullptr, random)), "location block tag unavailable");
  // The ice tag is present but lacks packed_ice, so the first term is false and evaluation moves
  // on to the sand tag, which the map does not have. Listing packed_ice here would let the any-of
  // stop early and miss the error.
  BlockTagMap only_ice = {{id("ice"), {"voxelmoor:blue_ice"}}};
  EXPECT_EQ(error_of(location_predicate::evaluate(tagged, context, &only_ice, random)),
            "location block tag unavailable");
  // A tag that resolved to no blocks still needs its entry; an empty set is different from an
  // absent one.
  const BlockTagMap both = {{id("ice"), {"voxelmoor:packed_ice"}}, {id("other:sand"), {}}};
  EXPECT_EQ(location_predicate::evaluate(tagged, context, &both, random), true);
}

TEST(LocationPredicateTest, SharedFieldReaders) {
  EXPECT_EQ(error_of(location_predicate::read_number(json("true"))), "expected a number");
  EXPECT_EQ(error_of(location_predicate::read_number(json("-1e39"))), "non-finite location value");
  // The largest unsigned 64-bit integer must be read as unsigned; as a signed number it would be
  // -1. As a float it rounds to 2^64.
  EXPECT_EQ(*location_predicate::read_number(json("18446744073709551615")), 18446744073709551615.0f);
  EXPECT_EQ(error_of(location_predicate::read_id(json("[]"), "effect type")), "effect type is not an identifier");
  EXPECT_EQ(location_predicate::display_key(*location_predicate::read_id(json("\"ice\""), "x")), "voxelmoor:ice");
  // Kept in a named variable because get_ptr() returns a pointer into it.
  const auto members = json(R"({"a": 1, "b": 2})");
  EXPECT_EQ(error_of(location_predicate::check_fields(*members.get_ptr<const nlohmann::json::object_t*>(), {"a"})),
            "unsupported location predicate field");
  EXPECT_EQ(error_of(location_predicate::check_fields({}, {})), testing::kSuccess);
}

}  // namespace
}  // namespace loam
