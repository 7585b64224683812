/*
 * Checks how a block state is matched against variant keys and multipart conditions, how model
 * variants are parsed from JSON, and how a seeded generator picks one model index from each
 * weighted group. Match results are turned into text, so one table can list answers and exact
 * error messages side by side. The pick tests feed position seeds into pick_weighted and compare
 * the chosen indices with fixed values and with a plain subtracting loop kept here as the
 * reference.
 */
#include "models/blockstates.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

#include "core/random.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using nlohmann::json;
using testing::error_of;

// "true", "false" or the error.
std::string outcome(const Result<bool>& result) {
  // The outer test asks whether there is a result at all and the inner one reads the bool, so a
  // plain "false" stays distinct from an error.
  return result ? (*result ? "true" : "false") : result.error().to_string();
}

// The key and condition tables both use this state, so any property other than "facing" and "half"
// counts as one the block lacks.
const StateProperties kNorthTop = {{"facing", "north"}, {"half", "top"}};

TEST(BlockstateVariantKey, MatchesEveryPieceAgainstTheState) {
  // A key is split at commas into pieces that must all hold, and "|" separates the accepted values
  // within a piece. Values are compared exactly, so a capital letter or a trailing space is enough
  // to miss.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "true"},
      {"facing=north", "true"},
      {"facing=north|south", "true"},
      {"facing=south|north", "true"},
      {"facing=south", "false"},
      {"facing=north,half=top", "true"},
      {"half=top,facing=north", "true"},
      {"facing=north,half=bottom", "false"},
      {"facing=North", "false"},
      {"facing=north ", "false"},
      // A property the block lacks makes the key match no state.
      {"color=red", "false"},
      {"facing=north,color=red", "false"},
      // Malformed pieces fail even after a piece that does not match.
      {"facing=south,", "invalid blockstate variant facing=south,"},
      {"facing=south,half", "invalid blockstate variant facing=south,half"},
      {"=north", "invalid blockstate variant =north"},
      {"facing=", "invalid blockstate variant facing="},
      {",", "invalid blockstate variant ,"},
  };
  for (const auto& [key, expected] : cases) {
    EXPECT_EQ(outcome(BlockstateVariantKey::matches(key, kNorthTop)), expected) << key;
  }
  // Two keys matching one state, as a document with "facing=north|south" and "" has them.
  EXPECT_EQ(outcome(BlockstateVariantKey::matches("facing=north|south", {{"facing", "south"}})), "true");
  // The trailing comma leaves an empty piece, which is an error even though the piece before it
  // matched.
  EXPECT_EQ(outcome(BlockstateVariantKey::matches("facing=north,", {{"facing", "north"}})),
            "invalid blockstate variant facing=north,");
}

// The default nlohmann json object keeps its keys in a sorted map, so the order in which a
// document writes them has no influence on which false key or error is met first.
TEST(Multipart, ConditionsHoldKeyByKeyInByteOrder) {
  // A brace list whose entries are all pairs starting with a string becomes a JSON object,
  // otherwise an array. So {{"facing", "north"}} under "AND" is an object and gives the "must be
  // an array" error, while two such lists side by side give an array of objects.
  const std::vector<std::pair<json, std::string>> cases = {
      {json::object(), "true"},
      {{{"facing", "north"}}, "true"},
      {{{"facing", "east|north"}}, "true"},
      {{{"facing", "east"}}, "false"},
      {{{"facing", "north"}, {"half", "bottom"}}, "false"},
      {{{"AND", {{{"facing", "north"}}, {{"half", "top"}}}}}, "true"},
      {{{"AND", {{{"facing", "north"}}, {{"half", "bottom"}}}}}, "false"},
      {{{"OR", {{{"facing", "south"}}, {{"half", "top"}}}}}, "true"},
      {{{"OR", {{{"facing", "south"}}, {{"half", "bottom"}}}}}, "false"},
      {{{"OR", json::array()}}, "multipart logical condition cannot be empty"},
      {{{"AND", {{"facing", "north"}}}}, "multipart logical condition must be an array"},
      {{{"OR", {5}}}, "multipart condition must be an object"},
      {json::array(), "multipart condition must be an object"},
      {{{"facing", 2}}, "multipart property condition must be a string"},
      {{{"color", "red"}}, "unresolved block-state property color"},
      // Lower-case logic words are property names.
      {{{"or", "x"}}, "unresolved block-state property or"},
      // The first false key ends the evaluation: "facing" comes before "zone".
      {{{"facing", "south"}, {"zone", "x"}}, "false"},
      {{{"facing", "north"}, {"zone", "x"}}, "unresolved block-state property zone"},
      // "AND" and "OR" sort before lower-case names, so they are evaluated first.
      {{{"OR", {{{"facing", "south"}}}}, {"color", "red"}}, "false"},
      // Every entry of a logical condition is evaluated, so a broken one is reported.
      {{{"AND", {{{"facing", "south"}}, {{"zone", "x"}}}}}, "unresolved block-state property zone"},
      {{{"OR", {{{"facing", "north"}}, {{"zone", 1}}}}}, "multipart property condition must be a string"},
  };
  for (const auto& [condition, expected] : cases) {
    EXPECT_EQ(outcome(Multipart::condition_holds(condition, kNorthTop)), expected) << condition.dump();
  }
}

TEST(Multipart, NestingIsBounded) {
  // Wraps a plain property condition in the given number of "OR" layers; zero levels would return
  // it bare.
  const auto nested = [](std::size_t levels) {
    json condition = {{"facing", "north"}};
    // json::array states the type outright, since a brace list with one element can also be read
    // as a copy of that element.
    for (std::size_t i = 0; i < levels; ++i) condition = {{"OR", json::array({std::move(condition)})}};
    return condition;
  };
  // The limit is inclusive: exactly kMaxConditionNesting layers still evaluate, and one more is an
  // error.
  EXPECT_EQ(outcome(Multipart::condition_holds(nested(kMaxConditionNesting), kNorthTop)), "true");
  EXPECT_EQ(outcome(Multipart::condition_holds(nested(kMaxConditionNesting + 1), kNorthTop)),
            fmt::format("multipart condition is nested deeper than {} levels", kMaxConditionNesting));
}

TEST(BlockstateVariant, ReadsEachKeyWithItsMessage) {
  // An identifier without a namespace gets "voxelmoor". 2147483647 is the largest weight accepted,
  // and the unequal angles 270 and 90 would reveal x and y being swapped.
  const auto variant = BlockstateVariant::parse(
      json::parse(R"({"model": "block/oak_stairs", "uvlock": true, "weight": 2147483647, "x": 270, "y": 90})"));
  ASSERT_TRUE(variant) << variant.error().to_string();
  EXPECT_EQ(*variant, (BlockstateVariant{{"voxelmoor", "block/oak_stairs"}, 2147483647, 270, 90, true}));
  // Only "model" is required: the missing keys give weight 1, no rotation and no uvlock, and a
  // namespace that is written out is kept.
  EXPECT_EQ(*BlockstateVariant::parse(json{{"model", "loam:block/x"}}),
            (BlockstateVariant{{"loam", "block/x"}, 1, 0, 0, false}));

  // 65626 is 65536 + 90, so cutting it to 16 bits before the check would let it pass as 90. Weight
  // 2147483648 is one past the signed 32-bit maximum. Weight 1.0 is refused as a floating-point
  // JSON number, although its value is whole.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"(5)", "blockstate model must be an object"},
      {R"({})", "blockstate model is missing model identifier"},
      {R"({"model": 5})", "blockstate model is missing model identifier"},
      {R"({"model": "block/a", "uvlock": 1})", "uvlock must be a boolean"},
      {R"({"model": "block/a", "weight": 0})", "model weight must be a positive 32-bit integer"},
      {R"({"model": "block/a", "weight": 2147483648})", "model weight must be a positive 32-bit integer"},
      {R"({"model": "block/a", "weight": 2.5})", "model weight must be a positive integer"},
      {R"({"model": "block/a", "weight": -1})", "model weight must be a positive integer"},
      {R"({"model": "block/a", "weight": 1.0})", "model weight must be a positive integer"},
      {R"({"model": "block/a", "x": 45})", "model rotation must be 0, 90, 180 or 270"},
      {R"({"model": "block/a", "x": 65626})", "model rotation must be 0, 90, 180 or 270"},
      {R"({"model": "block/a", "y": 360})", "model rotation must be 0, 90, 180 or 270"},
      {R"({"model": "block/a", "x": -90})", "model rotation must be a nonnegative integer"},
      {R"({"model": "block/a", "y": "90"})", "model rotation must be a nonnegative integer"},
      // "x" is read before "y".
      {R"({"model": "block/a", "y": 45, "x": 1.5})", "model rotation must be a nonnegative integer"},
      {R"({"model": "Block/A"})", error_of(ResourceId::parse("Block/A"))},
  };
  // Parsing from text gives each number the type a document would give it: unsigned for 45, signed
  // for -90 and floating-point for 1.0.
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(error_of(BlockstateVariant::parse(json::parse(text))), expected) << text;
}

TEST(BlockstateEntry, AnObjectOrANonEmptyArray) {
  // A single object gives a list of one, so both forms end up as the same type.
  EXPECT_EQ(BlockstateEntry::parse_models(json{{"model", "block/a"}})->size(), 1u);
  const auto two =
      BlockstateEntry::parse_models(json::parse(R"([{"model": "block/a"}, {"model": "block/b", "weight": 3}])"));
  // These assertions end the test before an error result or a short list could be indexed below.
  ASSERT_TRUE(two);
  ASSERT_EQ(two->size(), 2u);
  EXPECT_EQ((*two)[1].model.path, "block/b");
  EXPECT_EQ((*two)[1].weight, 3u);
  // A bare string is not accepted as shorthand for a model, and an empty array is refused because
  // it would leave nothing to draw from.
  for (const char* text : {"[]", "5", "\"block/a\"", "null"}) {
    EXPECT_EQ(error_of(BlockstateEntry::parse_models(json::parse(text))),
              "blockstate model must be an object or nonempty array")
        << text;
  }
  EXPECT_EQ(error_of(BlockstateEntry::parse_models(json::parse(R"([{"model": "block/a"}, 5])"))),
            "blockstate model must be an object");
  // Entries are parsed in order and the first error wins: weight 0 in the first entry is reported,
  // not the 5 after it.
  EXPECT_EQ(error_of(BlockstateEntry::parse_models(json::parse(R"([{"model": "block/a", "weight": 0}, 5])"))),
            "model weight must be a positive 32-bit integer");
}

// The variants differ only in weight, since the pick tests compare indices. Building them directly
// bypasses BlockstateVariant::parse, which is how zero and oversized weights and empty groups
// reach the checks of the pick itself.
std::vector<BlockstateVariant> group(std::initializer_list<std::uint32_t> weights) {
  std::vector<BlockstateVariant> variants;
  for (std::uint32_t weight : weights) variants.push_back({{"voxelmoor", "block/a"}, weight, 0, 0, false});
  return variants;
}

// A failed pick is recorded without stopping the test, and the list is then returned as the call
// left it.
std::vector<std::size_t> picks(const BlockstateModels& models, std::int64_t seed) {
  std::vector<std::size_t> chosen;
  const auto picked = models.pick_weighted(seed, chosen);
  if (!picked) ADD_FAILURE() << picked.error().to_string();
  return chosen;
}

TEST(PositionSeed, WrapsInTwosComplement) {
  EXPECT_EQ(blockstates::position_seed(0, 0, 0), 0);
  EXPECT_EQ(blockstates::position_seed(1, 64, -3), -62'687'207'132'611);
  // Position 0, 0, 0 has seed 0, so this ties the position seed to the generator: the expected
  // value is its 48-bit state after one 32-bit draw.
  Lcg48Random random(static_cast<std::uint64_t>(blockstates::position_seed(0, 0, 0)));
  random.next(32);
  EXPECT_EQ(random.state(), 0xBB20B4600A74u);
  // Extreme coordinates overflow every product and still give a value.
  EXPECT_NE(blockstates::position_seed(INT32_MIN, INT32_MAX, INT32_MIN), blockstates::position_seed(0, 0, 1));
}

TEST(PickWeighted, ChoosesTheSameModelsForAPositionEveryTime) {
  const std::int64_t origin = blockstates::position_seed(0, 0, 0);
  const std::int64_t elsewhere = blockstates::position_seed(1, 64, -3);
  // The flag after the groups is false for a variants entry and true for multipart.
  EXPECT_EQ(picks({{group({1, 1})}, false}, origin), std::vector<std::size_t>{1});
  // Weights {1, 2, 3} share out the draws 0 to 5: 0 selects index 0, 1 and 2 select index 1, and 3
  // to 5 select index 2.
  EXPECT_EQ(picks({{group({1, 2, 3})}, false}, origin), std::vector<std::size_t>{0});
  EXPECT_EQ(picks({{group({1, 1})}, false}, elsewhere), std::vector<std::size_t>{1});
  EXPECT_EQ(picks({{group({1, 2, 3})}, false}, elsewhere), std::vector<std::size_t>{2});
  // The {1, 1} group gives 1 at this position as a variants entry but 0 as a part, because parts
  // are drawn after reseeding with a long taken from the position's generator.
  const BlockstateModels parts{{group({1, 1}), group({1, 1, 1})}, true};
  EXPECT_EQ(picks(parts, elsewhere), (std::vector<std::size_t>{0, 1}));
  // The repeated call shows that a pick leaves nothing behind that would shift the next one.
  EXPECT_EQ(picks(parts, elsewhere), (std::vector<std::size_t>{0, 1}));

  // Each part draws from the same reseeded sequence, so equal parts agree at every position.
  for (std::int32_t x = -40; x < 40; ++x) {
    // The outer groups have equal weights with a different one between them. If draws ran on from
    // part to part, the third would use a later step than the first and could differ from it.
    const auto chosen =
        picks({{group({1, 1}), group({5, 2}), group({1, 1})}, true}, blockstates::position_seed(x, 7, x * 3));
    ASSERT_EQ(chosen.size(), 3u);
    EXPECT_EQ(chosen[0], chosen[2]) << x;
  }
  // A group of one still draws: the next group of a variants entry would see the step.
  EXPECT_EQ(picks({{group({4})}, false}, elsewhere), std::vector<std::size_t>{0});
  // Having no groups is a success with no choices, unlike a group without variants, which is an
  // error.
  EXPECT_TRUE(picks({{}, true}, elsewhere).empty());
}

// The choice as the rule states it: subtract each weight from the draw; the first to turn it negative.
std::vector<std::size_t> subtracting_picks(const BlockstateModels& models, std::int64_t seed) {
  Lcg48Random random(static_cast<std::uint64_t>(seed));
  // The long is drawn only for multipart; taking it for a variants entry too would advance the
  // generator and change that entry's draws.
  const auto part_seed = static_cast<std::uint64_t>(models.multipart() ? random.next_long() : 0);
  std::vector<std::size_t> chosen;
  for (const auto& variants : models.groups()) {
    if (models.multipart()) random.set_seed(part_seed);
    // The sum is not checked here, so callers pass nonempty groups of positive weights whose total
    // fits a signed 32-bit integer.
    std::int32_t total = 0;
    for (const auto& variant : variants) total += static_cast<std::int32_t>(variant.weight);
    // The draw lies in 0 to total - 1, so the loop below ends inside the group. With weights {10,
    // 5, 3, 1} and a draw of 12, subtracting 10 leaves 2 and subtracting 5 leaves -3, which
    // selects index 1.
    std::int32_t r = random.next_int(total);
    std::size_t index = 0;
    while ((r -= static_cast<std::int32_t>(variants[index].weight)) >= 0) ++index;
    chosen.push_back(index);
  }
  return chosen;
}

TEST(PickWeighted, AgreesWithSubtractingTheWeightsForSmallAndLargeGroups) {
  // Groups up to eight models and beyond, as the pick takes them by different routes.
  const BlockstateModels variants{{group({10, 5, 3, 1})}, false};
  // In the last group only the draw 1000000, out of 1001000 possible ones, selects index 1, so the
  // edges between weights matter there.
  const BlockstateModels parts{{group({1}), group({1, 1}), group({3, 1}), group({7, 1, 1, 2, 9, 1, 1, 4}),
                                group({2, 7, 1, 5, 1, 1, 3, 8, 2, 6, 1}), group({1000000, 1, 999})},
                               true};
  // Every group size up to nine, as the pick counts one, four, eight or all lanes by size.
  const BlockstateModels sizes{{group({3}), group({1, 1}), group({2, 5, 1}), group({1, 2, 3, 4}),
                                group({4, 1, 1, 1, 2}), group({1, 6, 1, 2, 2, 1}), group({2, 2, 9, 1, 1, 3, 1}),
                                group({3, 1, 4, 1, 5, 9, 2, 6}), group({2, 7, 1, 8, 2, 8, 1, 8, 2})},
                               true};
  const BlockstateModels large{{group({1, 2, 3, 4, 5, 6, 7, 8, 9})}, false};
  for (std::int32_t x = -30; x < 30; ++x) {
    for (std::int32_t z = -30; z < 30; z += 7) {
      // 60 values of x and 9 of z give 540 seeds, with y running from -214 to 81.
      const std::int64_t seed = blockstates::position_seed(x, x * 5 - 64, z);
      for (const BlockstateModels* models : {&variants, &parts, &sizes, &large}) {
        ASSERT_EQ(picks(*models, seed), subtracting_picks(*models, seed)) << x << " " << z;
      }
    }
  }
}

TEST(PickWeighted, WeightsAreCheckedWithOrWithoutADrawAndTheBufferReused) {
  // Groups are checked in order, so the last row reports the overflow in its second group and not
  // the empty third one. The rows with nine weights put the offending weight last, behind eight
  // good ones.
  const std::vector<std::pair<BlockstateModels, std::string>> cases = {
      {{{group({2147483647, 1})}, false}, "total model weight exceeds 32-bit range"},
      {{{group({1, 0})}, false}, "model weight must be positive"},
      {{{group({1, 2147483648u})}, false}, "model weight exceeds 32-bit range"},
      {{{group({})}, false}, "weighted model group is empty"},
      {{{group({1}), group({})}, true}, "weighted model group is empty"},
      {{{group({1, 2, 3, 4, 5, 6, 7, 8, 0})}, false}, "model weight must be positive"},
      {{{group({1, 2, 3, 4, 5, 6, 7, 8, 2147483647})}, false}, "total model weight exceeds 32-bit range"},
      {{{group({1, 1}), group({1, 2147483647}), group({})}, true}, "total model weight exceeds 32-bit range"},
  };
  std::vector<std::size_t> chosen;
  for (const auto& [models, expected] : cases) {
    // The draw and the check without a draw must agree on the message, so either one can be relied
    // on to reject a group.
    EXPECT_EQ(error_of(models.pick_weighted(0, chosen)), expected) << expected;
    EXPECT_EQ(error_of(models.check_drawable()), expected) << expected;
  }
  // Groups that can be drawn from pass the check, as every pick of them succeeds.
  for (const BlockstateModels& models :
       {BlockstateModels{{group({1})}, false}, BlockstateModels{{group({2147483646, 1})}, false},
        BlockstateModels{{group({1, 2, 3, 4, 5, 6, 7, 8, 9}), group({4})}, true}}) {
    // 2147483646 + 1 is exactly the signed 32-bit maximum, so that total is still accepted.
    EXPECT_TRUE(models.check_drawable());
    for (const std::int64_t seed : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{123456789}})
      EXPECT_TRUE(models.pick_weighted(seed, chosen));
  }

  // Four stale entries show that a pick replaces the contents: two groups leave a size of 2, not
  // 6. The unchanged capacity shows that the buffer was not swapped for a smaller or larger one.
  chosen.assign({7, 7, 7, 7});
  const std::size_t capacity = chosen.capacity();
  ASSERT_TRUE((BlockstateModels{{group({1, 1}), group({3})}, true}.pick_weighted(5, chosen)));
  EXPECT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen.capacity(), capacity);
}

}  // namespace
}  // namespace loam
