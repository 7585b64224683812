/*
 * Tests the conversion of saved NBT dimension types to JSON, and the choice of where a dimension's
 * type comes from. The first tests call to_json through convert and check which numbers become
 * booleans, which values are refused, and the limits on depth and node count. The last test sets
 * pack documents against a map of saved types and reads the outcome as text through
 * inline_dimension_text_of.
 */
#include "gamedata/dimensions/inline_dimension.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gamedata/tags/tests/test_data.h"
#include "testing/data_pack_fixture.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using gamedata_test::json_of;
using testing::DataPackFixture;
using testing::error_of;

// Entries are appended in order with no check for repeats, so a test can build a compound with the
// same key twice.
NbtTag compound(std::initializer_list<std::pair<std::string_view, NbtTag>> entries) {
  NbtCompound result;
  for (const auto& [name, value] : entries) result.entries.push_back({tarn::from_str(name), value});
  return result;
}

// The node counter starts at zero for every conversion, so the count of one call never uses up the
// limit of the next.
Result<nlohmann::json> convert(const NbtTag& tag) {
  std::uint64_t nodes = 0;
  return inline_dimension::to_json(tag, false, 0, nodes);
}

// The prefix keeps the alternatives apart: an inline document shows its JSON bytes, an identifier
// its text, and whatever remains reads as unspecified.
std::string inline_dimension_text_of(const DimensionTypeSource& source) {
  if (const auto* document = std::get_if<InlineDocument>(&source))
    return "inline " + std::string(document->bytes->begin(), document->bytes->end());
  if (const auto* id = std::get_if<TypeIdentifier>(&source)) return "id " + id->text;
  return "unspecified";
}

TEST(InlineDimensionTest, ConvertsWithBooleanKeys) {
  // Whether a number becomes a boolean depends on its key, not on its tag type. has_skylight and
  // has_ceiling do, with any nonzero value as true, so 2 gives true; natural holds the same byte 1
  // and stays a number. Numbers inside the has_fixed_time list also stay numbers. Under
  // attributes, the argument of gameplay/fast_lava becomes a boolean but that of visual/fog does
  // not, and a direct 0.0 for voxelmoor:gameplay/water_evaporates becomes false.
  const NbtTag type = compound({
      {"has_skylight", std::int8_t{1}},
      {"has_ceiling", std::int8_t{2}},
      {"min_y", std::int32_t{-64}},
      {"natural", std::int8_t{1}},
      {"scale", 0.5f},
      {"name", tarn::from_str("sky")},
      {"bytes", NbtByteArray{-1, 2}},
      {"longs", NbtLongArray{std::numeric_limits<std::int64_t>::min()}},
      {"has_fixed_time", NbtList{TagId::Byte, {std::int8_t{1}, std::int8_t{0}}}},
      {"attributes", compound({
                         {"gameplay/fast_lava", compound({{"argument", std::int8_t{1}}, {"modifier", tarn::from_str("or")}})},
                         {"visual/fog", compound({{"argument", std::int8_t{1}}})},
                         {"voxelmoor:gameplay/water_evaporates", 0.0},
                     })},
      {"min_y", std::int32_t{0}},  // the later entry replaces the earlier
  });
  EXPECT_EQ(*convert(type), json_of(R"({"has_skylight":true,"has_ceiling":true,"min_y":0,"natural":1,"scale":0.5,)"
                                    R"("name":"sky","bytes":[-1,2],"longs":[-9223372036854775808],)"
                                    R"("has_fixed_time":[1,0],"attributes":{"gameplay/fast_lava":)"
                                    R"({"argument":true,"modifier":"or"},"visual/fog":{"argument":1},)"
                                    R"("voxelmoor:gameplay/water_evaporates":false}})"));
  // Keys are written in sorted order without spaces, which the inline texts compared further down
  // rely on.
  EXPECT_EQ(json_write_value(json_of(R"({"b": [1, 2.5], "a": {"c": "x"}})")), R"({"a":{"c":"x"},"b":[1,2.5]})");
}

TEST(InlineDimensionTest, ConversionErrors) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // A high surrogate without its partner is not valid UTF-16, so the string has no UTF-8 form. It
  // is tried both as a value and as a key.
  const TarnString lone{u'a', char16_t{0xD800}};
  // Non-finite numbers are refused with a different message for a boolean key than for an ordinary
  // one.
  const std::pair<NbtTag, std::string_view> cases[] = {
      {compound({{"has_skylight", nan}}), "non-finite dimension boolean"},
      {compound({{"height", inf}}), "non-finite dimension value"},
      {compound({{"name", lone}}), "invalid inline dimension string"},
      {NbtCompound{{NbtEntry{lone, std::int8_t{1}}}}, "invalid inline dimension key"},
  };
  for (const auto& [tag, expected] : cases) EXPECT_EQ(error_of(convert(tag)), expected) << expected;
  // A counter already at its maximum must be reported as an overflow. Wrapping to zero would let
  // the conversion slip under the node limit.
  std::uint64_t full = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(error_of(inline_dimension::to_json(std::int8_t{1}, false, 0, full)), "inline dimension node count overflow");
}

TEST(InlineDimensionTest, DepthAndNodeBounds) {
  // Wraps an empty compound in the given number of outer ones, so nested(128) has 129 compounds in
  // all. Its innermost one sits at depth 128 when the outermost is at 0, and that is the deepest
  // accepted.
  const auto nested = [](int levels) {
    NbtTag tag = NbtCompound{};
    for (int i = 0; i < levels; ++i) tag = compound({{"a", tag}});
    return tag;
  };
  EXPECT_TRUE(convert(nested(128)));
  EXPECT_EQ(error_of(convert(nested(129))), "inline dimension type is too deeply nested");

  // The list itself and its elements: exactly the limit, then one more.
  NbtList list{TagId::Byte, std::vector<NbtTag>(999'999, NbtTag(std::int8_t{1}))};
  EXPECT_TRUE(convert(list));
  // The list counted 1 + 999,999 = 1,000,000 nodes; this element makes it 1,000,001.
  list.elements.emplace_back(std::int8_t{1});
  EXPECT_EQ(error_of(convert(list)), "inline dimension type has too many values");
  // Array elements are no nodes.
  EXPECT_TRUE(convert(NbtIntArray(2'000'000, 7)));
}

TEST(InlineDimensionTest, SourcesOfTheType) {
  DataPackFixture data;
  data.file("data/voxelmoor/dimension/the_nether.json", R"({"type":"the_nether","generator":{}})")
      .file("data/custom/dimension/inline.json", R"({"type":{"min_y":0,"has_skylight":true},"generator":{"x":1}})")
      .file("data/custom/dimension/no_generator.json", R"({"type":5})")
      .file("data/custom/dimension/text_generator.json", R"({"type":5,"generator":"flat"})")
      .file("data/custom/dimension/number.json", R"({"type":5,"generator":{}})")
      .file("data/custom/dimension/untyped.json", R"({"generator":{}})")
      .file("data/custom/dimension/bad_id.json", R"({"type":"Nope","generator":{}})")
      .file("data/custom/dimension/broken.json", R"({"type":)");
  // Opening succeeds even though broken.json is not valid JSON; the fault appears only when that
  // dimension is asked for.
  const GameResources resources = data.open();
  const auto id = [](std::string_view text) { return *DimensionId::parse(text); };
  // A saved type is either a tag to convert or the identifier of a named type. The the_nether
  // entry deliberately disagrees with the pack, and the list and NaN entries must fail only when
  // their own dimension is requested.
  std::map<DimensionId, SavedDimensionType> saved;
  saved.emplace(id("the_nether"), compound({{"has_skylight", std::int8_t{0}}}));
  saved.emplace(id("overworld"), compound({{"has_skylight", std::int8_t{1}}, {"min_y", std::int32_t{-64}}}));
  saved.emplace(id("the_end"), id("custom:end_type"));
  saved.emplace(id("custom:listed"), NbtList{});
  saved.emplace(id("custom:nan"), compound({{"has_skylight", std::numeric_limits<float>::quiet_NaN()}}));

  // Passing false for with_saved hands over a null map, which is a valid way to say that nothing
  // was saved.
  const auto source = [&](std::string_view dimension, bool with_saved = true) {
    Result<DimensionTypeSource> result =
        dimension_preset::inline_dimension_type(resources, id(dimension), with_saved ? &saved : nullptr);
    return result ? inline_dimension_text_of(*result) : result.error().to_string();
  };
  EXPECT_EQ(source("the_nether"), "id voxelmoor:the_nether");  // the pack's document decides alone
  EXPECT_EQ(source("custom:inline"), R"(inline {"has_skylight":true,"min_y":0})");
  EXPECT_EQ(source("overworld"), R"(inline {"has_skylight":true,"min_y":-64})");
  // Without a pack document or a saved entry the result is a success that names no type, not an
  // error.
  EXPECT_EQ(source("overworld", false), "unspecified");
  EXPECT_EQ(source("custom:elsewhere"), "unspecified");
  EXPECT_EQ(source("the_end"), "id custom:end_type");
  EXPECT_EQ(source("custom:listed"), "inline dimension type must be a compound");
  EXPECT_EQ(source("custom:nan"), "non-finite dimension boolean");
  // The generator is checked before the type: the type of 5 in this document would be an error
  // too, but the missing generator is reported. A generator that is a string counts as missing.
  EXPECT_EQ(source("custom:no_generator"), "dimension data/custom/dimension/no_generator.json has no generator");
  EXPECT_EQ(source("custom:text_generator"), "dimension data/custom/dimension/text_generator.json has no generator");
  EXPECT_EQ(source("custom:number"), "inline dimension type must be an object");
  EXPECT_EQ(source("custom:untyped"), "dimension type is missing in data/custom/dimension/untyped.json");
  EXPECT_EQ(source("custom:bad_id"), "invalid resource path: Nope");
  EXPECT_TRUE(source("custom:broken").starts_with("invalid dimension definition data/custom/dimension/broken.json: "));
}

}  // namespace
}  // namespace loam
