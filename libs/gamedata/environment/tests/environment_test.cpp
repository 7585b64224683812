/*
 * Tests easing curves, boolean and sky light tracks, and the attribute readers, mostly through
 * tables of JSON text with the expected result or exact error text. `error_of` gives "<success>"
 * for a good result, so one table can hold both outcomes. The track helpers build tracks through
 * the real parsers, and some tests then change the clock or modifier by hand before evaluating.
 * Many expected values also pin the order in which the readers check their input, so moving a
 * check can change a message here.
 */
#include "gamedata/environment/environment.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "gamedata/environment/easing.h"
#include "gamedata/environment/sky_light.h"
#include "gamedata/tags/tests/test_data.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using gamedata_test::json_of;
using testing::error_of;

// Builds a world with a single clock. The parsed name is dereferenced without a test, so it must
// be a valid id.
ClockStates clocks_at(std::int64_t ticks, std::string_view name = "day") {
  return {{*DimensionId::parse(name), ClockState{.total_ticks = ticks}}};
}

// The cases follow the steps of the parser: the form, the number of controls, their type, their
// size as 32-bit floats, and last the range. Only the x controls must lie within 0 to 1, so the
// final case, with y at -3 and 4, succeeds.
TEST(EasingTest, ParseForms) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"("linear")", "<success>"},
      {R"("constant")", "<success>"},
      {"null", "unsupported easing"},
      {R"("smooth")", "unsupported easing"},
      {"3", "unsupported easing"},
      {R"({"cubic_bezier":5})", "unsupported easing"},
      {R"({"cubic_bezier":[0,0,1]})", "invalid cubic easing controls"},
      {R"({"cubic_bezier":[0,"a",1,1]})", "invalid cubic control"},
      {R"({"cubic_bezier":[0,1e39,1,1]})", "non-finite cubic control"},
      {R"({"cubic_bezier":[1.1,0,1,1]})", "invalid cubic x control"},
      {R"({"cubic_bezier":[0,0,-0.5,1]})", "invalid cubic x control"},
      {R"({"cubic_bezier":[0.2,-3,0.8,4]})", "<success>"},
  };
  for (const auto& [text, expected] : cases) {
    const nlohmann::json ease = json_of(text);
    EXPECT_EQ(error_of(easing::parse(&ease)), expected) << text;
  }
  // A null pointer stands for an absent member and gives the default easing, unlike the JSON null
  // in the table, which is refused.
  EXPECT_EQ(easing::parse(nullptr), Easing{});
  const nlohmann::json constant = json_of(R"("constant")");
  // Constant easing gives 0 even at progress 0.7, which keeps a sampled track on its start value
  // until the next keyframe.
  EXPECT_EQ(easing::apply(*easing::parse(&constant), 0.7f), 0.0f);
}

// The lambda takes the four controls as a JSON array and dereferences the parsed easing, so each
// text passed to it must be valid.
TEST(EasingTest, CubicCurves) {
  const auto cubic = [](std::string_view controls) {
    const nlohmann::json ease = json_of(fmt::format(R"({{"cubic_bezier":{}}})", controls));
    return *easing::parse(&ease);
  };
  const Easing straight = cubic("[0,0,1,1]");
  // The coefficients describe x as a cubic in the curve parameter u: -2u³ + 3u² + 0u. At u = 0.5
  // that is -0.25 + 0.75 = 0.5, and at u = 1 it is 1.
  EXPECT_EQ(straight.ax, -2.0f);  // (3·0 − 3·1) + 1
  EXPECT_EQ(straight.bx, 3.0f);
  EXPECT_EQ(straight.cx, 0.0f);
  // With these controls x and y are the same cubic, so the curve is the identity. The tolerance is
  // there because u is found by an approximate search.
  for (const float p : {0.0f, 0.1f, 0.25f, 0.5f, 0.9f, 1.0f}) EXPECT_NEAR(easing::apply(straight, p), p, 2e-5f) << p;
  const Easing ease_in = cubic("[0.42,0,1,1]");
  // Both ends are compared exactly, since a segment must begin and finish on its keyframes without
  // a rounding error. The midpoint only has to lie below the straight line.
  EXPECT_EQ(easing::apply(ease_in, 0.0f), 0.0f);
  EXPECT_EQ(easing::apply(ease_in, 1.0f), 1.0f);
  EXPECT_LT(easing::apply(ease_in, 0.5f), 0.5f);
  // A y control past 1 overshoots before the end of the segment.
  EXPECT_GT(easing::apply(cubic("[0,1.5,1,1.5]"), 0.8f), 1.0f);
  // A flat start (x′ = 0 at u = 0) falls back to bisection and still finds the curve.
  EXPECT_NEAR(easing::apply(cubic("[0,0,0,1]"), 0.001f), 0.0f, 0.2f);
}

// `extra` is pasted right after the clock, so unless empty it must begin with a comma, as in
// `,"period_ticks":300`. The doubled braces are literal braces to the formatter.
nlohmann::json timeline_of(std::string_view extra = "") {
  return json_of(fmt::format(R"({{"clock":"day"{}}})", extra));
}

// Runs each timeline and track through the boolean and the sky light reader, which take the same
// steps but word their errors differently. A track that is empty can still expect a timeline
// error, because the clock and period are read first.
TEST(AttributeTrackTest, ReadersStepsAndMessages) {
  // `boolean` and `sky` are the expected texts of the two readers. Both are left empty in the case
  // where the error is that of the clock's id.
  struct Case {
    std::string_view timeline;
    std::string_view track;
    std::string_view boolean, sky;
  };
  // Several cases pin limits and order. With a period of 24000 a keyframe at 24000 is accepted and
  // one at 24001 is not; without a period, negative ticks are fine. Two keyframes may share a
  // tick, but three may not. A bad tick is reported before a bad value, and a bad value before a
  // tick outside the period, which is why 24001 with value 1 gives different errors. The cubic
  // easing is refused for booleans only, so the sky light reader goes on to miss the keyframes.
  // The tick 2147483648 is one past the signed 32-bit range.
  const Case cases[] = {
      {R"({})", R"({"keyframes":[{"ticks":0,"value":true}]})", "missing clock", "missing timeline clock"},
      {R"({"clock":"Bad Clock"})", R"({})", "", ""},
      {R"({"clock":"day","period_ticks":0})", R"({})", "period must be positive", "invalid period"},
      {R"({"clock":"day","period_ticks":3000000000})", R"({})", "invalid period", "invalid period"},
      {R"({"clock":"day","period_ticks":20.0})", R"({})", "invalid period", "invalid period"},
      {R"({"clock":"day"})", R"({"modifier":3})", "invalid modifier", "invalid modifier"},
      {R"({"clock":"day"})", R"({"modifier":"Xor"})", "unknown boolean modifier Xor: invalid resource path: Xor",
       "invalid resource path: Xor"},
      {R"({"clock":"day"})", R"({"modifier":"Pow"})", "unknown boolean modifier Pow: invalid resource path: Pow",
       "invalid resource path: Pow"},
      {R"({"clock":"day"})", R"({"modifier":"pow"})", "unknown boolean modifier pow",
       "unsupported sky light modifier pow"},
      {R"({"clock":"day"})", R"({"modifier":"other:add"})", "unknown boolean modifier other:add",
       "unsupported sky light modifier"},
      {R"({"clock":"day"})", R"({"ease":null})", "unsupported keyframe easing", "unsupported easing"},
      {R"({"clock":"day"})", R"({"ease":{"cubic_bezier":[0,0,1,1]}})", "unsupported keyframe easing",
       "missing keyframes"},
      {R"({"clock":"day"})", R"({"keyframes":{}})", "missing keyframes", "missing keyframes"},
      {R"({"clock":"day"})", R"({"keyframes":[]})", "empty keyframes", "empty keyframes"},
      {R"({"clock":"day"})", R"({"keyframes":[{"ticks":1.0,"value":1}]})", "invalid keyframe tick",
       "invalid keyframe tick"},
      {R"({"clock":"day"})", R"({"keyframes":[{"ticks":2147483648,"value":1}]})", "invalid keyframe tick",
       "invalid keyframe tick"},
      {R"({"clock":"day","period_ticks":24000})", R"({"keyframes":[{"ticks":24000,"value":1}]})",
       "invalid keyframe value", "<success>"},
      {R"({"clock":"day","period_ticks":24000})", R"({"keyframes":[{"ticks":24001,"value":1}]})",
       "invalid keyframe value", "keyframe outside period"},
      {R"({"clock":"day","period_ticks":24000})", R"({"keyframes":[{"ticks":-1,"value":true}]})",
       "keyframe outside period", "keyframe outside period"},
      {R"({"clock":"day"})", R"({"keyframes":[{"ticks":-100,"value":false}]})", "<success>", "invalid sky light value"},
      {R"({"clock":"day"})", R"({"keyframes":[{"ticks":5,"value":true},{"ticks":4,"value":true}]})",
       "unordered keyframes", "invalid sky light value"},
      {R"({"clock":"day"})",
       R"({"keyframes":[{"ticks":500,"value":true},{"ticks":500,"value":false},{"ticks":500,"value":true}]})",
       "three identical keyframe ticks", "invalid sky light value"},
      {R"({"clock":"day"})",
       R"({"keyframes":[{"ticks":500,"value":1},{"ticks":500,"value":2},{"ticks":500,"value":3}]})",
       "invalid keyframe value", "three equal keyframe ticks"},
      {R"({"clock":"day"})", R"({"keyframes":[{"ticks":500,"value":1},{"ticks":500,"value":2}]})",
       "invalid keyframe value", "<success>"},
      {R"({"clock":"day"})", R"({"keyframes":[{"ticks":0}]})", "missing keyframe value", "missing keyframe value"},
      {R"({"clock":"day"})", R"({"modifier":"alpha_blend","keyframes":[{"ticks":0,"value":{"value":4,"alpha":1.5}}]})",
       "unknown boolean modifier alpha_blend", "invalid sky light argument"},
      {R"({"clock":"day"})", R"({"modifier":"alpha_blend","keyframes":[{"ticks":0,"value":{"alpha":0.5}}]})",
       "unknown boolean modifier alpha_blend", "missing alpha-blend value"},
      {R"({"clock":"day"})", R"({"modifier":"alpha_blend","keyframes":[{"ticks":0,"value":{"value":1,"alpha":"x"}}]})",
       "unknown boolean modifier alpha_blend", "invalid alpha"},
      {R"({"clock":"day"})", R"({"modifier":"add","keyframes":[{"ticks":0,"value":{"value":1}}]})",
       "unknown boolean modifier add", "invalid sky light value"},
      {R"({"clock":"day"})", R"({"keyframes":[{"ticks":0,"value":1e39}]})", "invalid keyframe value",
       "invalid sky light argument"},
  };
  for (const Case& c : cases) {
    const nlohmann::json timeline = json_of(c.timeline);
    const nlohmann::json track = json_of(c.track);
    const std::string boolean = error_of(environment::parse_bool_track(timeline, track));
    // A new list for each case, so its size shows what this one read appended.
    std::vector<SkyLightTrack> tracks;
    const std::string sky = error_of(sky_light::parse_track(timeline, track, tracks));
    if (c.boolean.empty()) {
      // The clock's own parse error passes through unchanged, the same for both.
      EXPECT_EQ(boolean, sky) << c.timeline;
      // The expected text is taken from the id parser itself, so this case checks that the error
      // is passed on and does not fix its wording.
      EXPECT_EQ(boolean, error_of(ResourceId::parse("Bad Clock")));
      continue;
    }
    EXPECT_EQ(boolean, c.boolean) << c.timeline << " " << c.track;
    EXPECT_EQ(sky, c.sky) << c.timeline << " " << c.track;
    // A failed read must leave the list empty, even when the failure comes as late as the last
    // keyframe.
    EXPECT_EQ(tracks.size(), sky == "<success>" ? 1u : 0u);
  }
}

// A bare name and one with the default namespace must lead to the same modifier. The second half
// checks the logic of every modifier against a full truth table.
TEST(AttributeTrackTest, BooleanModifiersWithAndWithoutNamespace) {
  const std::pair<std::string_view, BooleanModifier> names[] = {
      {"override", BooleanModifier::Override},
      {"voxelmoor:and", BooleanModifier::And},
      {"nand", BooleanModifier::Nand},
      {"voxelmoor:or", BooleanModifier::Or},
      {"nor", BooleanModifier::Nor},
      {"xor", BooleanModifier::Xor},
      {"voxelmoor:xnor", BooleanModifier::Xnor},
  };
  for (const auto& [text, modifier] : names) EXPECT_EQ(environment::parse_bool_modifier(text), modifier) << text;
  // running, value → result for each modifier in table order
  const std::array<std::array<bool, 4>, 7> truth{{
      {false, true, false, true},  // override: v
      {false, false, false, true},
      {true, true, true, false},
      {false, true, true, true},
      {true, false, false, false},
      {false, true, true, false},
      {true, false, false, true},
  }};
  // `m` is cast to the enum, so the rows must stay in enumerator order. `i` encodes the inputs,
  // running in the high bit and value in the low one: i = 2 is running true with value false, for
  // which "and" gives false and "or" gives true.
  for (std::size_t m = 0; m < truth.size(); ++m) {
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(environment::apply(static_cast<BooleanModifier>(m), i >= 2, (i & 1) != 0), truth[m][i]) << m << i;
    }
  }
}

// Running level 3 and argument 7 tell the operand order apart: subtract must give 3 - 7 = -4, not
// 4.
TEST(AttributeTrackTest, FloatModifiers) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(sky_light::apply(FloatModifier::Override, 3, {7, 1}), 7);
  EXPECT_EQ(sky_light::apply(FloatModifier::Add, 3, {7, 1}), 10);
  EXPECT_EQ(sky_light::apply(FloatModifier::Subtract, 3, {7, 1}), -4);
  EXPECT_EQ(sky_light::apply(FloatModifier::Multiply, 3, {7, 1}), 21);
  EXPECT_EQ(sky_light::apply(FloatModifier::Minimum, 3, {7, 1}), 3);
  // NaN is passed in directly because `parse_argument` would refuse it. Both minimum and maximum
  // must then keep the running level.
  EXPECT_EQ(sky_light::apply(FloatModifier::Minimum, 3, {nan, 1}), 3);
  EXPECT_EQ(sky_light::apply(FloatModifier::Maximum, 3, {7, 1}), 7);
  EXPECT_EQ(sky_light::apply(FloatModifier::Maximum, 3, {nan, 1}), 3);
  EXPECT_EQ(sky_light::apply(FloatModifier::AlphaBlend, 15, {5, 0.5f}), 10);
  EXPECT_EQ(sky_light::parse_modifier("voxelmoor:alpha_blend"), FloatModifier::AlphaBlend);
  // A bare number and an object without "alpha" are two spellings of the same argument, with alpha
  // 1.
  EXPECT_EQ(sky_light::parse_argument(FloatModifier::AlphaBlend, json_of("4")), (FloatArgument{4, 1}));
  EXPECT_EQ(sky_light::parse_argument(FloatModifier::AlphaBlend, json_of(R"({"value":4})")), (FloatArgument{4, 1}));
}

// Parses a single track without a modifier. The easing is placed inside quotes, so only named
// easings can be given, not a cubic object. A failed read is recorded as a test failure and yields
// a default track, so the calling test goes on without indexing an empty list.
SkyLightTrack sky_track(std::string_view timeline, std::string_view keyframes, std::string_view ease = "linear") {
  std::vector<SkyLightTrack> tracks;
  const auto read = sky_light::parse_track(
      json_of(timeline), json_of(fmt::format(R"({{"ease":"{}","keyframes":{}}})", ease, keyframes)), tracks);
  EXPECT_TRUE(read) << error_of(read);
  return tracks.empty() ? SkyLightTrack{} : tracks[0];
}

// Covers sampling with and without a period, the wrap between the last and first keyframe, doubled
// ticks, constant easing and a single keyframe.
TEST(AttributeTrackTest, SkyLightSampling) {
  const std::string_view keyframes = R"([{"ticks":0,"value":0},{"ticks":1000,"value":10}])";
  const SkyLightTrack once = sky_track(R"({"clock":"day"})", keyframes);
  // Without a period the time is held at the ends: -5 gives the first value and 5000 the last.
  // Tick 500 lies halfway and gives 5.
  for (const auto& [time, value] : {std::pair<std::int64_t, float>{-5, 0}, {500, 5}, {1000, 10}, {5000, 10}})
    EXPECT_EQ(sky_light::sample(once, time).value, value) << time;
  // With a period of 2000 the track runs back from 10 at 1000 to 0 at 2000, so 1500 gives 5. The
  // times 2500 and -500 wrap to 500 and 1500, which also give 5.
  const SkyLightTrack periodic = sky_track(R"({"clock":"day","period_ticks":2000})", keyframes);
  for (const auto& [time, value] :
       {std::pair<std::int64_t, float>{1500, 5}, {2500, 5}, {-500, 5}, {0, 0}, {2000, 0}, {1000, 10}})
    EXPECT_EQ(sky_light::sample(periodic, time).value, value) << time;
  // Before the first keyframe of a periodic track the segment comes from the last one, a period back.
  const SkyLightTrack late =
      sky_track(R"({"clock":"day","period_ticks":100})", R"([{"ticks":20,"value":0},{"ticks":60,"value":8}])");
  // Tick 0 is 40 of the 60 ticks into the wrapped segment, so a third of the 8 is left.
  EXPECT_FLOAT_EQ(sky_light::sample(late, 0).value, 8.0f / 3.0f);  // from 8 at -40 to 0 at 20
  EXPECT_EQ(sky_light::sample(late, 90).value, 4);                 // from 8 at 60 to 0 at 120
  // -10 is one period before 90 and so must give the same value, which checks the wrap for
  // negative times.
  EXPECT_EQ(sky_light::sample(late, -10).value, 4);
  // Two keyframes at tick 100 make a jump: the first ends the segment before it and the second
  // starts the one after.
  const SkyLightTrack step =
      sky_track(R"({"clock":"day"})",
                R"([{"ticks":0,"value":1},{"ticks":100,"value":2},{"ticks":100,"value":30},{"ticks":200,"value":40}])");
  // At 99 the level is 1 + 0.99 = 1.99, still heading for 2. From 100 on it starts at 30 and
  // reaches 30 + 10 * 0.5 = 35 at 150.
  EXPECT_NEAR(sky_light::sample(step, 99).value, 2, 0.02f);
  EXPECT_EQ(sky_light::sample(step, 100).value, 30);
  EXPECT_EQ(sky_light::sample(step, 150).value, 35);
  const SkyLightTrack alpha =
      sky_track(R"({"clock":"day"})", R"([{"ticks":0,"value":0},{"ticks":10,"value":10}])", "constant");
  // Linear easing would give 5 here; constant easing holds the start value.
  EXPECT_EQ(sky_light::sample(alpha, 5).value, 0);
  const SkyLightTrack single = sky_track(R"({"clock":"day","period_ticks":10})", R"([{"ticks":3,"value":6}])");
  // With one keyframe there is nothing to move between, so even a time many periods before zero
  // gives its value.
  EXPECT_EQ(sky_light::sample(single, -1234567).value, 6);
}

// The boolean counterpart of `sky_track`. `extra` goes to `timeline_of` and needs its leading
// comma; a failed read is recorded and gives a default track.
BoolTrack bool_track(std::string_view extra, std::string_view keyframes, std::string_view ease = "linear") {
  auto read = environment::parse_bool_track(timeline_of(extra),
                                            json_of(fmt::format(R"({{"ease":"{}","keyframes":{}}})", ease, keyframes)));
  EXPECT_TRUE(read) << error_of(read);
  return read ? *read : BoolTrack{};
}

// A boolean has no values in between, so the start value holds until the next keyframe is reached.
// At these ticks linear and constant easing must agree.
TEST(AttributeTrackTest, BooleanSampling) {
  for (const std::string_view ease : {"linear", "constant"}) {
    const BoolTrack track = bool_track("", R"([{"ticks":0,"value":false},{"ticks":100,"value":true}])", ease);
    EXPECT_FALSE(environment::sample_bool_track(track, 99)) << ease;
    EXPECT_TRUE(environment::sample_bool_track(track, 100)) << ease;
  }
  // At the doubled tick the second value wins, so 100 is true while 99 is still false. Tick 400
  // wraps to 100 with the period of 300.
  const BoolTrack doubled = bool_track(
      R"(,"period_ticks":300)",
      R"([{"ticks":0,"value":false},{"ticks":100,"value":false},{"ticks":100,"value":true},{"ticks":200,"value":false}])");
  EXPECT_FALSE(environment::sample_bool_track(doubled, 99));
  EXPECT_TRUE(environment::sample_bool_track(doubled, 100));
  EXPECT_TRUE(environment::sample_bool_track(doubled, 400));
  EXPECT_FALSE(environment::sample_bool_track(doubled, 200));
  // Progress that rounds to 1 in 32-bit floats already switches a linear track, never a constant one.
  const std::string_view wide = R"([{"ticks":-2147483648,"value":false},{"ticks":2147483647,"value":true}])";
  // The keyframes lie 4294967295 ticks apart and the time is one tick before the end. A 32-bit
  // float holds 24 significant bits, too few to tell that progress from 1.
  EXPECT_TRUE(environment::sample_bool_track(bool_track("", wide), 2147483646));
  EXPECT_FALSE(environment::sample_bool_track(bool_track("", wide, "constant"), 2147483646));
}

// Modifiers act on a base of false: "and" with true gives false, "nand" with false gives true, and
// "xnor" with true gives false.
TEST(EnvironmentAttributeTest, ReadBoolAttribute) {
  // Keys of another namespace are ignored, but a key that is no valid id fails the whole read even
  // when the wanted attribute is fine. The bare and the prefixed spelling name the same attribute,
  // so giving both is a duplicate even with equal values.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({})", "false"},
      {R"({"gameplay/fast_lava":true})", "true"},
      {R"({"voxelmoor:gameplay/fast_lava":{"modifier":"and","argument":true}})", "false"},
      {R"({"gameplay/fast_lava":{"modifier":"nand","argument":false}})", "true"},
      {R"({"gameplay/fast_lava":{"modifier":"nor","argument":false}})", "true"},
      {R"({"gameplay/fast_lava":{"modifier":"xnor","argument":true}})", "false"},
      {R"({"gameplay/fast_lava":{"modifier":"or","argument":true}})", "true"},
      {R"({"gameplay/fast_lava":true,"voxelmoor:gameplay/fast_lava":true})",
       "duplicate environment attribute gameplay/fast_lava"},
      {R"({"other:gameplay/fast_lava":true,"gameplay/fast_lava":false})", "false"},
      {R"({"Bad Name":1,"gameplay/fast_lava":true})", "bad"},
      {R"({"gameplay/fast_lava":1})", "missing boolean modifier"},
      {R"({"gameplay/fast_lava":{"modifier":"and"}})", "invalid boolean modifier argument"},
      {R"({"gameplay/fast_lava":{"modifier":"Xor","argument":true}})",
       "unknown boolean modifier Xor: invalid resource path: Xor"},
      {R"([])", "environment attributes must be an object"},
  };
  for (const auto& [text, expected] : cases) {
    const auto value = environment::read_bool_attribute(json_of(text), "gameplay/fast_lava");
    const std::string got = value ? (*value ? "true" : "false") : value.error().to_string();
    // "bad" is a marker and not a message: the expected text then comes from the id parser, so its
    // wording is not repeated here.
    if (expected == "bad") {
      EXPECT_EQ(got, error_of(ResourceId::parse("Bad Name"))) << text;
    } else {
      EXPECT_EQ(got, expected) << text;
    }
  }
}

// Checks the fold of boolean tracks over a base, and that a missing clock gives no result instead
// of the base.
TEST(EnvironmentAttributeTest, BoolAttributeAt) {
  BooleanAttribute attribute{.base = false, .tracks = {bool_track("", R"([{"ticks":0,"value":true}])")}};
  // The track is parsed with the clock "day" and then moved to one that the world does not have.
  attribute.tracks[0].clock = *ResourceId::parse("missing");
  EXPECT_EQ(environment::bool_attribute_at(attribute, clocks_at(0)), std::nullopt);
  EXPECT_EQ(environment::bool_attribute_at(attribute, {}), std::nullopt);
  // Without tracks no clock is needed, so an empty world still gives the base.
  EXPECT_EQ(environment::bool_attribute_at(BooleanAttribute{.base = true, .tracks = {}}, {}), true);
  BooleanAttribute anded{.base = true, .tracks = {bool_track("", R"([{"ticks":0,"value":false}])")}};
  anded.tracks[0].modifier = BooleanModifier::And;
  EXPECT_EQ(environment::bool_attribute_at(anded, clocks_at(50)), false);
  // The fold runs in track order: true and false gives false, then false xor true gives true. In
  // the reverse order the result would be false, so this also pins the order.
  anded.tracks.push_back(bool_track("", R"([{"ticks":0,"value":true}])"));
  anded.tracks[1].modifier = BooleanModifier::Xor;
  EXPECT_EQ(environment::bool_attribute_at(anded, clocks_at(50)), true);
}

// Modifiers in the table act on the default 15: the minimum with 20 stays 15, and alpha blend
// towards 5 at 0.5 gives 15 - 10 * 0.5 = 10.
TEST(SkyLightTest, BaseLevelAndLevelAt) {
  // The text "7" is no number and has no "modifier" member, so it is reported as a missing
  // modifier. The value 1e39 becomes infinite as a float and fails the argument check.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({})", "15"},
      {R"({"gameplay/sky_light_level":{"modifier":"subtract","argument":4}})", "11"},
      {R"({"gameplay/sky_light_level":{"modifier":"minimum","argument":20}})", "15"},
      {R"({"voxelmoor:gameplay/sky_light_level":7})", "7"},
      {R"({"gameplay/sky_light_level":{"modifier":"alpha_blend","argument":{"value":5,"alpha":0.5}}})", "10"},
      {R"({"gameplay/sky_light_level":1,"voxelmoor:gameplay/sky_light_level":2})", "duplicate sky light level"},
      {R"({"gameplay/sky_light_level":{"argument":4}})", "missing float modifier"},
      {R"({"gameplay/sky_light_level":{"modifier":"add"}})", "missing float argument"},
      {R"({"gameplay/sky_light_level":{"modifier":"pow","argument":1}})", "unsupported sky light modifier pow"},
      {R"({"gameplay/sky_light_level":"7"})", "missing float modifier"},
      {R"({"gameplay/sky_light_level":1e39})", "invalid sky light argument"},
      {R"([])", "invalid environment attributes"},
  };
  for (const auto& [text, expected] : cases) {
    const nlohmann::json attributes = json_of(text);
    const auto level = sky_light::read_base_level(&attributes);
    // Levels are compared as text so that values and errors fit in one column; a whole float
    // prints without a decimal point, as "15".
    EXPECT_EQ(level ? fmt::format("{}", *level) : level.error().to_string(), expected) << text;
  }
  // A null pointer means a dimension without attributes and gives the default, whereas the JSON
  // array in the table is an error.
  EXPECT_EQ(sky_light::read_base_level(nullptr), 15.0f);

  SkyLightLevel level{
      .base = 15, .tracks = {sky_track(R"({"clock":"day"})", R"([{"ticks":0,"value":0},{"ticks":10,"value":10}])")}};
  // Set by hand because `sky_track` writes no modifier into its JSON. At tick 5 the track samples
  // 5, so the level is 15 - 5 = 10.
  level.tracks[0].modifier = FloatModifier::Subtract;
  EXPECT_EQ(sky_light::level_at(level, clocks_at(5)), 10.0f);
  // The world has only the clock "night" while the track runs on "day", so there is no level at
  // all, not the base of 15.
  EXPECT_EQ(sky_light::level_at(level, clocks_at(5, "night")), std::nullopt);
}

}  // namespace
}  // namespace loam
