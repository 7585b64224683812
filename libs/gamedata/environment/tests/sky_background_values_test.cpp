/*
 * Pins down how sky colours, float and colour modifiers, and fog distances are parsed from JSON
 * and applied to an input. Message tables run through expect_messages, while the arithmetic tests
 * parse or build a modifier, apply it and compare floats exactly. The lookup tests then cover
 * finding attributes by name, where the voxelmoor prefix may be left out, and gathering fog
 * distances into groups. Absent attributes are a normal outcome, kept distinct from duplicates and
 * malformed values.
 */
#include "gamedata/environment/sky_background_values.h"

#include <gtest/gtest.h>

#include "gamedata/tags/tests/test_data.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using gamedata_test::json_of;
using testing::error_of;

// Both views refer to string literals in the tables, so no text is copied or needs to be kept
// alive.
struct ParseCase {
  std::string_view json;
  std::string_view expected;  // "<success>" or the message
};

// A template because the parsers return different result types; error_of reduces each to text,
// with "<success>" standing for a parsed value. The JSON text is printed on a mismatch to identify
// the row.
template <typename Parse>
void expect_messages(std::span<const ParseCase> cases, Parse&& parse) {
  for (const auto& [text, expected] : cases) EXPECT_EQ(error_of(parse(json_of(text))), expected) << text;
}

TEST(SkyBackgroundValuesTest, ParserMessages) {
  // Strings need a # and nine characters in total, and a plus sign may take the place of one digit
  // while a minus may not. Integers cover the signed and unsigned 32-bit ranges together, from
  // -2147483648 to 4294967295. The value 9223372036854775808 is 2^63, beyond a signed 64-bit
  // integer, and is called invalid instead of out of range.
  const ParseCase argb[] = {
      {R"("#FF000000")", "<success>"},
      {R"("#ff00aa00")", "<success>"},
      {R"("#+FFFFFFF")", "<success>"},
      {R"("#-FFFFFFF")", "invalid ARGB color"},
      {R"("#FFF")", "color must be #AARRGGBB"},
      {R"("FF0000000")", "color must be #AARRGGBB"},
      {R"("#FF00000G")", "invalid ARGB color"},
      {"-1", "<success>"},
      {"-2147483648", "<success>"},
      {"4294967295", "<success>"},
      {"-2147483649", "ARGB color out of range"},
      {"4294967296", "ARGB color out of range"},
      {"9223372036854775808", "invalid ARGB color"},
      {"1.0", "invalid ARGB color"},
      {"true", "invalid ARGB color"},
  };
  expect_messages(argb, [](const nlohmann::json& v) { return sky_background::parse_argb(v); });

  // The largest integer is 16777215, or 0xFFFFFF. Unlike ARGB, a negative integer is refused here,
  // with the same message as a wrong type.
  const ParseCase rgb[] = {
      {"16777215", "<success>"},
      {"16777216", "RGB color is out of range"},
      {"-1", "RGB color must be a string or integer"},
      {"0.5", "RGB color must be a string or integer"},
      {"[]", "RGB color must be a string or integer"},
      {R"("#12345")", "color must be #RRGGBB"},
      {R"("#12345G")", "invalid RGB color"},
      {R"("#+12345")", "<success>"},
  };
  expect_messages(rgb, [](const nlohmann::json& v) { return preview_lighting::parse_rgb(v); });

  // 1e39 fits a double but exceeds the float maximum of about 3.4e38, so finiteness has to be
  // judged after narrowing to float. An unknown name in the default namespace is echoed in the
  // message as written; one from another namespace is not.
  const ParseCase floats[] = {
      {"5", "<success>"},
      {"-5", "<success>"},
      {"1e39", "non-finite float argument"},
      {R"("5")", "missing float modifier"},
      {R"({"argument":2})", "missing float modifier"},
      {R"({"modifier":3,"argument":2})", "missing float modifier"},
      {R"({"modifier":"other:add","argument":2})", "unsupported float modifier"},
      {R"({"modifier":"divide","argument":2})", "unsupported float modifier divide"},
      {R"({"modifier":"voxelmoor:divide","argument":2})", "unsupported float modifier voxelmoor:divide"},
      {R"({"modifier":"add"})", "missing float argument"},
      {R"({"modifier":"add","argument":"2"})", "invalid float argument"},
      {R"({"modifier":"add","argument":1e39})", "non-finite float argument"},
      {R"({"modifier":"Bad Name","argument":2})", "invalid resource path: Bad Name"},
  };
  expect_messages(floats, [](const nlohmann::json& v) { return sky_background::parse_modifier(v); });

  // The modifier decides the argument's format: add wants #RRGGBB, multiply wants #AARRGGBB, and
  // blend_to_gray wants an object. A missing argument is reported before an unsupported divide. A
  // brightness of 1.5 is rejected before the missing factor is noticed.
  const ParseCase colors[] = {
      {R"("#FF102030")", "<success>"},
      {"1.5", "invalid ARGB color"},
      {R"({"argument":"#FF000000"})", "missing color modifier"},
      {R"({"modifier":"other:add","argument":"#FFFFFF"})", "unsupported color modifier"},
      {R"({"modifier":"divide"})", "missing color argument"},
      {R"({"modifier":"divide","argument":"#FFFFFF"})", "unsupported color modifier"},
      {R"({"modifier":"add","argument":"#FFFFFFFF"})", "color must be #RRGGBB"},
      {R"({"modifier":"multiply","argument":"#FFFFFF"})", "color must be #AARRGGBB"},
      {R"({"modifier":"blend_to_gray","argument":5})", "missing gray parameter"},
      {R"({"modifier":"blend_to_gray","argument":{"brightness":1}})", "missing gray parameter"},
      {R"({"modifier":"blend_to_gray","argument":{"brightness":1.5}})", "invalid gray parameter"},
      {R"({"modifier":"blend_to_gray","argument":{"brightness":1,"factor":-0.1}})", "invalid gray parameter"},
      {R"({"modifier":"blend_to_gray","argument":{"brightness":1,"factor":1}})", "<success>"},
  };
  expect_messages(colors, [](const nlohmann::json& v) { return sky_background::parse_color_modifier(v); });
}

TEST(SkyBackgroundValuesTest, ColourValues) {
  EXPECT_EQ(sky_background::parse_argb(json_of(R"("#FF000000")")), (ArgbColor{0, 0, 0, 1}));
  EXPECT_EQ(sky_background::parse_argb(json_of(R"("#00ffFFff")")), (ArgbColor{1, 1, 1, 0}));
  EXPECT_EQ(sky_background::parse_argb(json_of("-1")), (ArgbColor{1, 1, 1, 1}));
  // The plus sign uses up one of the eight places, leaving seven digits, so the top digit of alpha
  // is 0 and alpha becomes 15/255.
  EXPECT_EQ(sky_background::parse_argb(json_of(R"("#+FFFFFFF")")), sky_background::unpack_argb(0x0FFFFFFF));
  // Text order is alpha, red, green, blue, but ArgbColor lists alpha last: 80 is the alpha of
  // 128/255, and 40, 20 and 10 give 64, 32 and 16.
  EXPECT_EQ(sky_background::parse_argb(json_of(R"("#80402010")")),
            (ArgbColor{64 / 255.0f, 32 / 255.0f, 16 / 255.0f, 128 / 255.0f}));
  EXPECT_EQ(preview_lighting::parse_rgb(json_of("16711680")), (RgbColor{1, 0, 0}));
  EXPECT_EQ(preview_lighting::parse_rgb(json_of(R"("#00ff80")")), (RgbColor{0, 1, 128 / 255.0f}));
}

TEST(SkyBackgroundValuesTest, FloatArithmetic) {
  // Dereferences the result unchecked, so the text passed in must be a modifier that parses.
  const auto modifier = [](std::string_view text) { return *sky_background::parse_modifier(json_of(text)); };
  EXPECT_EQ(modifier("5"), (FloatModification{FloatModifier::Override, 5}));
  EXPECT_EQ(modifier(R"({"modifier":"voxelmoor:add","argument":2})").apply(3), 5);
  // The argument is taken from the input, 3 - 2 = 1, not the other way round.
  EXPECT_EQ(modifier(R"({"modifier":"subtract","argument":2})").apply(3), 1);
  EXPECT_EQ(modifier(R"({"modifier":"multiply","argument":2})").apply(3), 6);
  EXPECT_EQ(modifier(R"({"modifier":"minimum","argument":2})").apply(3), 2);
  EXPECT_EQ(modifier(R"({"modifier":"minimum","argument":4})").apply(3), 3);
  EXPECT_EQ(modifier(R"({"modifier":"maximum","argument":4})").apply(3), 4);
  EXPECT_EQ(modifier(R"({"modifier":"maximum","argument":2})").apply(3), 3);
  EXPECT_EQ(modifier(R"({"modifier":"override","argument":2})").apply(3), 2);
}

TEST(SkyBackgroundValuesTest, ColourArithmetic) {
  const auto apply = [](std::string_view modifier, ArgbColor input) {
    return sky_background::apply_color_modifier(*sky_background::parse_color_modifier(json_of(modifier)), input);
  };
  // An alpha of 0.8 differs from both 0 and 1, which shows whether an operation keeps or replaces
  // it.
  const ArgbColor input{0.2f, 0.4f, 0.6f, 0.8f};
  // Channels are clamped: red 0.2 + 1 stops at 1, and the subtraction below stops at 0. The
  // argument has no alpha, so 0.8 is kept.
  EXPECT_EQ(apply(R"({"modifier":"add","argument":"#FFFFFF"})", input), (ArgbColor{1, 1, 1, 0.8f}));
  EXPECT_EQ(apply(R"({"modifier":"subtract","argument":"#FFFFFF"})", input), (ArgbColor{0, 0, 0, 0.8f}));
  EXPECT_EQ(apply(R"({"modifier":"multiply","argument":"#FFFFFFFF"})", input), input);
  // A bare colour acts as an override and replaces alpha as well.
  EXPECT_EQ(apply(R"("#FF00FF00")", input), (ArgbColor{0, 1, 0, 1}));
  EXPECT_EQ(apply(R"({"modifier":"alpha_blend","argument":"#00FFFFFF"})", input), input);
  EXPECT_EQ(apply(R"({"modifier":"alpha_blend","argument":"#FF00FF00"})", input), (ArgbColor{0, 1, 0, 1}));
  // -16777216 is 0xFF000000 as a signed 32-bit integer: opaque black.
  const ArgbColor blended = apply(R"({"modifier":"alpha_blend","argument":-16777216})", {1, 1, 1, 1});
  EXPECT_EQ(blended, (ArgbColor{0, 0, 0, 1}));
  const ArgbColor half = sky_background::apply_color_modifier(
      {.kind = ColorModifier::Kind::AlphaBlend, .color = {0, 0, 0, 0.5f}}, {1, 0.5f, 0, 1});
  // Half-opaque black keeps half of what lies beneath: red 1 * 0.5 = 0.5 and green 0.5 * 0.5 =
  // 0.25. An opaque input stays opaque.
  EXPECT_EQ(half, (ArgbColor{0.5f, 0.25f, 0, 1}));

  const auto gray = [&](float brightness, float factor, ArgbColor colour) {
    return sky_background::apply_color_modifier(
        {.kind = ColorModifier::Kind::BlendToGray, .brightness = brightness, .factor = factor}, colour);
  };
  EXPECT_EQ(gray(1, 0, input), input);
  // Factor 0 leaves the colour alone and factor 1 replaces it with its gray, here 0.3 * 1 from
  // red. Alpha is not blended.
  EXPECT_EQ(gray(1, 1, {1, 0, 0, 0.5f}), (ArgbColor{0.3f, 0.3f, 0.3f, 0.5f}));
  // The red and green terms are summed first, in 32-bit floats.
  const float R = 0.7f, G = 0.9f, B = 0.3f;
  // 0.21 + 0.531 gives 0.741, and blue adds 0.033 for about 0.774. Another grouping could round
  // differently and fail the exact comparison.
  const float red_green = 0.3f * R + 0.59f * G;
  const float expected = red_green + 0.11f * B;
  EXPECT_EQ(gray(1, 1, {R, G, B, 1}).r, expected);
}

TEST(SkyBackgroundValuesTest, AttributeLookup) {
  const nlohmann::json duplicated = json_of(R"({"visual/sky_color":1,"voxelmoor:visual/sky_color":2})");
  // The two lookups word the same duplicate differently, so their messages are not
  // interchangeable.
  EXPECT_EQ(error_of(sky_background::parse_attribute_map(&duplicated, "visual/sky_color")),
            "duplicate attribute visual/sky_color");
  EXPECT_EQ(error_of(sky_background::parse_rgb_attribute(duplicated, "visual/sky_color")),
            "duplicate visual/sky_color attribute");

  const nlohmann::json attributes =
      json_of(R"({"other:visual/sun_angle":1,"visual/sun_angle":{"modifier":"add","argument":3},)"
              R"("visual/fog_color":{"modifier":"multiply","argument":"#808080"}})");
  // The result has two layers: the outer dereference assumes success, and the inner pointer is
  // null when the attribute is absent. The other:visual/sun_angle key is a separate attribute, so
  // it neither matches nor counts as a duplicate.
  const nlohmann::json* found = *sky_background::parse_attribute_map(&attributes, "visual/sun_angle");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ((*found)["argument"], 3);
  EXPECT_EQ(*sky_background::parse_attribute_map(&attributes, "visual/moon_angle"), nullptr);
  // A null map means no attributes were given and is not an error.
  EXPECT_EQ(*sky_background::parse_attribute_map(nullptr, "visual/sun_angle"), nullptr);
  const nlohmann::json list = json_of("[]");
  EXPECT_EQ(error_of(sky_background::parse_attribute_map(&list, "x")), "invalid attributes");
  EXPECT_EQ(error_of(sky_background::parse_rgb_attribute(list, "x")), "invalid environment attributes");

  const RgbModifier fog = *sky_background::parse_rgb_attribute(attributes, "visual/fog_color");
  EXPECT_EQ(fog.mode, RgbModifier::Mode::Multiply);
  // 80 in hex is 128, so each channel is scaled by 128/255.
  EXPECT_EQ(fog.apply({1, 0.5f, 0}), (RgbColor{128 / 255.0f, 0.5f * (128 / 255.0f), 0}));
  const RgbModifier absent = *sky_background::parse_rgb_attribute(attributes, "visual/sky_color");
  // An absent attribute yields a modifier that returns its input unchanged, so the result can be
  // applied without a check.
  EXPECT_EQ(absent.apply({0.1f, 0.2f, 0.3f}), (RgbColor{0.1f, 0.2f, 0.3f}));

  const ParseCase rgb_values[] = {
      {R"({"c":"#FF0000"})", "<success>"},
      {R"({"c":255})", "<success>"},
      {R"({"c":{"argument":1}})", "missing color modifier"},
      {R"({"c":{"modifier":"other:multiply","argument":1}})", "unsupported color modifier"},
      {R"({"c":{"modifier":"add","argument":1}})", "unsupported color modifier add"},
      {R"({"c":{"modifier":"voxelmoor:override"}})", "missing color argument"},
      {R"({"c":{"modifier":"override","argument":-1}})", "RGB color must be a string or integer"},
      // Every key must be an identifier, the ones not asked for too.
      {R"({"c":1,"Not An Id":1})", "invalid resource path: Not An Id"},
  };
  expect_messages(rgb_values, [](const nlohmann::json& v) { return sky_background::parse_rgb_attribute(v, "c"); });
  const nlohmann::json bad_key = json_of(R"({"c":1,"Not An Id":1})");
  // The plain map lookup is as strict about unrelated keys as the RGB one.
  EXPECT_FALSE(sky_background::parse_attribute_map(&bad_key, "c"));
}

TEST(SkyBackgroundValuesTest, FogDistanceGroups) {
  const nlohmann::json attributes =
      json_of(R"({"visual/fog_start_distance":4,"visual/sky_fog_end_distance":{"modifier":"add","argument":16},)"
              R"("visual/water_fog_end_distance":9})");
  const FogDistances fog = *sky_background::parse_fog_distances(&attributes);
  EXPECT_EQ(fog.start, (FloatModification{FloatModifier::Override, 4}));
  // The water_fog_end_distance of 9 must not leak into the ordinary fog group, whose own end was
  // not given. Such gaps stay nullopt, so they differ from a distance of 0.
  EXPECT_EQ(fog.end, std::nullopt);
  EXPECT_EQ(fog.sky_end, (FloatModification{FloatModifier::Add, 16}));
  const FogDistances water = *sky_background::parse_water_fog_distances(&attributes);
  EXPECT_EQ(water, (FogDistances{.end = FloatModification{FloatModifier::Override, 9}}));
  EXPECT_EQ(*sky_background::parse_fog_distances(nullptr), FogDistances{});

  // The fog_end_distance pair causes the error. The two water keys name different attributes, as
  // one lacks the visual/ path.
  const nlohmann::json twice = json_of(R"({"visual/fog_end_distance":1,"voxelmoor:visual/fog_end_distance":2,)"
                                       R"("water_fog_start_distance":1,"visual/water_fog_start_distance":2})");
  EXPECT_EQ(error_of(sky_background::parse_fog_distances(&twice)), "duplicate fog distance");
  const nlohmann::json water_twice =
      json_of(R"({"visual/water_fog_start_distance":1,"voxelmoor:visual/water_fog_start_distance":2})");
  EXPECT_EQ(error_of(sky_background::parse_water_fog_distances(&water_twice)), "duplicate water fog distance");
  const nlohmann::json bad = json_of(R"({"visual/fog_end_distance":"far"})");
  // Errors from the float parser come through unchanged.
  EXPECT_EQ(error_of(sky_background::parse_fog_distances(&bad)), "missing float modifier");
  const nlohmann::json text = json_of(R"("fog")");
  EXPECT_EQ(error_of(sky_background::parse_water_fog_distances(&text)), "invalid environment attributes");
}

}  // namespace
}  // namespace loam
