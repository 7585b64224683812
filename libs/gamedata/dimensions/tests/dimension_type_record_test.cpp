/*
 * Tests the parsing of dimension type documents into DimensionType records, and the lookup of
 * those documents in a data pack. parse_text feeds literal JSON straight to the parser, so
 * defaults, limits and messages are tested without files; the last test goes through GameResources
 * by type name and by dimension name. Messages are compared exactly, which also pins the order in
 * which fields are checked.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "gamedata/dimensions/dimension_type.h"
#include "gamedata/tags/tests/test_data.h"
#include "testing/data_pack_fixture.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using testing::DataPackFixture;
using testing::error_of;

// The span only views the characters of text, with their exact length and no terminator, so the
// text must outlive the call. The cast is needed because the parser takes unsigned bytes.
Result<DimensionType> parse_text(std::string_view text) {
  return dimension_type::parse(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

TEST(DimensionTypeRecordTest, DefaultsAndValues) {
  // Only has_skylight is required. Comparing with a record that sets just this member checks that
  // every other compared field keeps its default.
  const DimensionType plain = *parse_text(R"({"has_skylight":true})");
  EXPECT_EQ(plain, (DimensionType{.has_skylight = true}));
  // Channels are floats from 0 to 1, compared exactly, so the expected value uses the same float
  // division.
  EXPECT_EQ(plain.lighting.block_light_tint, (RgbColor{1.0f, 216 / 255.0f, 140 / 255.0f}));
  EXPECT_EQ(plain.lighting.night_vision_color, (RgbColor{0.6f, 0.6f, 0.6f}));
  EXPECT_EQ(plain.lighting.block_light_intensity, 1.4f);
  // An absent has_ceiling stays empty and is not the same as an explicit false, which is checked
  // further down.
  EXPECT_EQ(plain.has_ceiling, std::nullopt);

  // top_y is derived as min_y + height, here -64 + 384 = 320, and is exclusive of nothing stored
  // in the document itself. A colour may be a "#RRGGBB" string or a packed integer: 255 is
  // 0x0000FF, pure blue. The unknown attribute "other" is ignored whatever its value.
  const DimensionType full = *parse_text(
      R"({"has_skylight":false,"has_ceiling":true,"min_y":-64,"height":384,"cardinal_light":"nether",)"
      R"("attributes":{"voxelmoor:visual/sky_light_color":"#FF0000","voxelmoor:visual/ambient_light_color":255,)"
      R"("voxelmoor:visual/sky_light_factor":0.25,"visual/block_light_tint":"#000000","other":[]}})");
  EXPECT_TRUE(full.bounds_present);
  EXPECT_EQ(full.min_y, -64);
  EXPECT_EQ(full.top_y, 320);
  EXPECT_EQ(full.has_ceiling, true);
  EXPECT_EQ(full.cardinal_light, CardinalLight::Nether);
  EXPECT_EQ(full.lighting.sky_light_color, (RgbColor{1, 0, 0}));
  EXPECT_EQ(full.lighting.ambient_light_color, (RgbColor{0, 0, 1}));
  EXPECT_EQ(full.lighting.sky_light_factor, 0.25f);
  EXPECT_EQ(full.lighting.block_light_tint, DimensionLighting{}.block_light_tint);  // no namespace: not read
  EXPECT_EQ(parse_text(R"({"has_skylight":true,"has_ceiling":false})")->has_ceiling, false);

  // The widest bounds that are accepted: from -2048 up to -2048 + 4096 = 2048. One more section of
  // 16 at either end is refused in the message table.
  const DimensionType widest = *parse_text(R"({"has_skylight":true,"min_y":-2048,"height":4096})");
  EXPECT_EQ(widest.top_y, 2048);
  // The factor may be written as an integer, and 1 is still inside the allowed range.
  EXPECT_EQ(parse_text(R"({"has_skylight":true,"attributes":{"voxelmoor:visual/sky_light_factor":1}})")
                ->lighting.sky_light_factor,
            1.0f);
}

TEST(DimensionTypeRecordTest, MessagesInOrder) {
  // Several rows hold two faults to fix which one is reported first: has_ceiling comes before the
  // bounds, min_y before height, and cardinal_light before attributes. A null min_y counts as
  // present, since otherwise both bounds would be absent and the document valid.
  // 9223372036854775808 does not fit a signed 64-bit integer, while one less does and then
  // overflows when 16 is added. Bounds must be multiples of 16 with a positive height: -2048 +
  // 4112 = 2064 passes the top by one section.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"[1]", "dimension type is missing has_skylight"},
      {R"({"has_skylight":"true"})", "dimension type is missing has_skylight"},
      {R"({"has_skylight":true,"has_ceiling":1,"min_y":3})", "dimension has_ceiling must be a boolean"},
      {R"({"has_skylight":true,"min_y":0})", "dimension min_y and height must both be present"},
      {R"({"has_skylight":true,"min_y":null})", "dimension min_y and height must both be present"},
      {R"({"has_skylight":true,"min_y":16.0,"height":"x"})", "dimension min_y must be an integer"},
      {R"({"has_skylight":true,"min_y":0,"height":"16"})", "dimension height must be an integer"},
      {R"({"has_skylight":true,"min_y":0,"height":9223372036854775808})", "dimension height must be an integer"},
      {R"({"has_skylight":true,"min_y":16,"height":9223372036854775807})", "dimension height overflows"},
      {R"({"has_skylight":true,"min_y":-2048,"height":4112})", "dimension bounds are outside the supported section range"},
      {R"({"has_skylight":true,"min_y":-2064,"height":16})", "dimension bounds are outside the supported section range"},
      {R"({"has_skylight":true,"min_y":8,"height":16})", "dimension bounds are outside the supported section range"},
      {R"({"has_skylight":true,"min_y":0,"height":8})", "dimension bounds are outside the supported section range"},
      {R"({"has_skylight":true,"min_y":0,"height":0})", "dimension bounds are outside the supported section range"},
      {R"({"has_skylight":true,"min_y":0,"height":-16})", "dimension bounds are outside the supported section range"},
      {R"({"has_skylight":true,"cardinal_light":"Nether","attributes":1})", R"(unsupported cardinal lighting "Nether")"},
      {R"({"has_skylight":true,"cardinal_light":1})", "unsupported cardinal lighting 1"},
      {R"({"has_skylight":true,"cardinal_light":{"b":[1,2],"a":null}})", R"(unsupported cardinal lighting {"a":null,"b":[1,2]})"},
      {R"({"has_skylight":true,"attributes":[]})", "dimension attributes must be an object"},
      {R"({"has_skylight":true,"attributes":{"voxelmoor:visual/night_vision_color":"#12345"}})", "color must be #RRGGBB"},
      {R"({"has_skylight":true,"attributes":{"voxelmoor:visual/sky_light_factor":"0.5"}})", "sky light factor must be a number"},
      {R"({"has_skylight":true,"attributes":{"voxelmoor:visual/sky_light_factor":1.5}})", "sky light factor is out of range"},
      {R"({"has_skylight":true,"attributes":{"voxelmoor:visual/sky_light_factor":-0.0001}})", "sky light factor is out of range"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(error_of(parse_text(text)), expected) << text;
  // Only the prefix is compared, because the rest of the message is the detail of the JSON error.
  EXPECT_TRUE(error_of(parse_text("{")).starts_with("invalid dimension type JSON: "));
  // One level over the limit of 512. The brackets are balanced, so depth is the only thing wrong
  // with the text.
  const std::string deep = std::string(513, '[') + std::string(513, ']');
  EXPECT_EQ(error_of(parse_text(deep)), "invalid dimension type JSON: JSON nesting is deeper than 512 levels");
}

TEST(DimensionTypeRecordTest, LoadsByTypeAndDimension) {
  DataPackFixture data;
  data.file("data/voxelmoor/dimension_type/overworld.json", R"({"has_skylight":true,"min_y":-64,"height":384})")
      .file("data/voxelmoor/dimension_type/the_end.json", R"({"has_skylight":false})")
      .file("data/custom/dimension_type/sky.json", R"({"has_skylight":true,"has_ceiling":true})");
  const GameResources resources = data.open();
  // A bare type name is looked up in the voxelmoor namespace, while a namespaced one selects the
  // folder of its own namespace.
  EXPECT_EQ(dimension_type::load(resources, "overworld")->top_y, 320);
  EXPECT_EQ(dimension_type::load(resources, "custom:sky")->has_ceiling, true);
  EXPECT_EQ(error_of(dimension_type::load(resources, "the_nether")),
            "missing data/voxelmoor/dimension_type/the_nether.json");
  EXPECT_EQ(error_of(dimension_type::load(resources, "Bad")), "invalid resource path: Bad");
  // This lookup takes a dimension's name rather than a type's. Having a type file of the same name
  // is not enough: overworld and custom:sky both have one here and are still refused, and the
  // message repeats the name just as it was passed.
  EXPECT_EQ(dimension_type::dimension_type_for_id(resources, "voxelmoor:the_end")->has_skylight, false);
  EXPECT_EQ(error_of(dimension_type::dimension_type_for_id(resources, "overworld")),
            "dimension-to-type mapping is not implemented for overworld");
  EXPECT_EQ(error_of(dimension_type::dimension_type_for_id(resources, "custom:sky")),
            "dimension-to-type mapping is not implemented for custom:sky");
}

}  // namespace
}  // namespace loam
