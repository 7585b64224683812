/*
 * Checks the reading of keyframe tracks and their evaluation at given times. Tracks are built from
 * short JSON texts and parsed by the real reader, so the evaluation tests depend on parsing as
 * well. Values are then compared at chosen ticks, with and without a period, under different
 * easings. A table of bad documents pins the exact error messages, and a last test looks up a
 * clock's time.
 */
#include "gamedata/environment/timeline_track.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "gamedata/tags/tests/test_data.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using gamedata_test::json_of;
using testing::error_of;

// A float track of `keyframes` ("[tick, value], ..." pairs) on the day clock.
TimelineTrack float_track(std::string_view keyframes, std::string_view period = "", std::string_view ease = "") {
  // Each pair becomes a keyframe object: "[0,0],[100,1]" turns into
  // {"ticks":0,"value":0},{"ticks":100,"value":1}.
  std::string frames;
  const nlohmann::json pairs = json_of(fmt::format("[{}]", keyframes));
  for (const nlohmann::json& pair : pairs)
    frames += fmt::format("{}{{\"ticks\":{},\"value\":{}}}", frames.empty() ? "" : ",", pair[0].dump(), pair[1].dump());
  const nlohmann::json timeline =
      json_of(period.empty() ? R"({"clock":"day"})" : fmt::format(R"({{"clock":"day","period_ticks":{}}})", period));
  // `ease` lands directly before "keyframes", so a non-empty one must be a whole member with its
  // trailing comma.
  const nlohmann::json track = json_of(fmt::format(R"({{{}"keyframes":[{}]}})", ease, frames));
  // The local variable does not hide the namespace here: a name followed by :: is looked up among
  // namespaces and types only.
  Result<TimelineTrack> parsed = timeline::parse_track(timeline, track, true);
  EXPECT_TRUE(parsed) << error_of(parsed);
  // EXPECT_TRUE records a failure without ending the test, so a value has to be returned in that
  // case too.
  return parsed ? *parsed : TimelineTrack{};
}

// One component is enough, since a float keyframe holds its number in all three.
float at(const TimelineTrack& track, std::int64_t time) { return timeline::evaluate(track, time).x; }

TEST(TimelineTest, EvaluatesSegmentsAndWraps) {
  const TimelineTrack open = float_track("[0,0],[100,1]");
  // Without a period the first value holds before the first keyframe and the last value after the
  // last one.
  EXPECT_EQ(at(open, -50), 0);
  EXPECT_EQ(at(open, 25), 0.25f);
  EXPECT_EQ(at(open, 100), 1);
  EXPECT_EQ(at(open, 500), 1);

  // With a period of 200 the keyframe at 0 also stands at 200, so 150 lies halfway from 1 back to
  // 0. Time 250 wraps to 50, and -50 wraps to 150.
  const TimelineTrack periodic = float_track("[0,0],[100,1]", "200");
  EXPECT_EQ(at(periodic, 150), 0.5f);  // towards the first keyframe moved a period on
  EXPECT_EQ(at(periodic, 250), at(periodic, 50));
  EXPECT_EQ(at(periodic, -50), 0.5f);  // the remainder is never negative

  const TimelineTrack shifted = float_track("[50,1],[150,3]", "200");
  // The keyframe at 150 counts as -50, so tick 10 is 60 of 100 ticks along from 3 to 1: 3 - 2 *
  // 0.6 = 1.8. Tick 175 is a quarter of the way from 150 to 250: 3 - 2 * 0.25 = 2.5.
  EXPECT_FLOAT_EQ(at(shifted, 10), 1.8f);  // from the last keyframe moved a period back
  EXPECT_FLOAT_EQ(at(shifted, 175), 2.5f);

  // Two keyframes on one tick make a jump: tick 99 still approaches 1, while tick 100 already
  // takes the later keyframe's 5.
  const TimelineTrack step = float_track("[0,0],[100,1],[100,5],[200,6]");
  EXPECT_NEAR(at(step, 99), 1, 0.02f);
  EXPECT_EQ(at(step, 100), 5);
  EXPECT_EQ(at(step, 150), 5.5f);

  // Constant easing holds the earlier value through the whole segment and changes only on the next
  // keyframe's tick.
  const TimelineTrack constant = float_track("[0,2],[100,4]", "", R"("ease":"constant",)");
  EXPECT_EQ(at(constant, 1), 2);
  EXPECT_EQ(at(constant, 99), 2);
  EXPECT_EQ(at(constant, 100), 4);

  // Controls (0,0) and (1,1) lie on the diagonal, so the curve returns its input.
  const TimelineTrack identity = float_track("[0,0],[100,1]", "", R"("ease":{"cubic_bezier":[0,0,1,1]},)");
  for (int t = 0; t <= 100; t += 5) EXPECT_NEAR(at(identity, t), t / 100.0f, 1e-4f) << t;
  // These controls mirror each other around (0.5, 0.5), so the halfway point must stay at one
  // half.
  const TimelineTrack ease = float_track("[0,0],[100,1]", "", R"("ease":{"cubic_bezier":[0.42,0,0.58,1]},)");
  EXPECT_NEAR(at(ease, 50), 0.5f, 1e-5f);

  // A lone keyframe gives its value at any time. Here -1000 is a multiple of 40 and wraps to tick
  // 0, ahead of the keyframe.
  const TimelineTrack single = float_track("[30,7]", "40");
  EXPECT_EQ(at(single, -1000), 7);
}

TEST(TimelineTest, ReadsColourTracksAndModifiers) {
  const nlohmann::json timeline = json_of(R"({"clock":"voxelmoor:moon","period_ticks":24000})");
  const nlohmann::json track = json_of(
      R"({"modifier":"voxelmoor:multiply","keyframes":[{"ticks":0,"value":"#FF0000"},{"ticks":10,"value":255}]})");
  const TimelineTrack colours = *timeline::parse_track(timeline, track, false);
  // An id without a namespace falls under voxelmoor, so the two spellings are equal.
  EXPECT_EQ(colours.clock, gamedata_test::id("moon"));
  EXPECT_EQ(colours.period, 24000);
  EXPECT_EQ(colours.modifier, TrackModifier::Multiply);
  EXPECT_FALSE(colours.float_values);
  // The integer 255 is 0x0000FF, pure blue. Halfway from red, red and blue are both one half.
  EXPECT_EQ(timeline::evaluate(colours, 5), (Vec3{0.5f, 0, 0.5f}));

  const nlohmann::json plain = json_of(R"({"modifier":"multiply","keyframes":[{"ticks":0,"value":1}]})");
  EXPECT_EQ(timeline::parse_track(timeline, plain, true)->modifier, TrackModifier::Multiply);
}

TEST(TimelineTest, ReaderMessages) {
  struct Case {
    std::string_view timeline;
    std::string_view track;
    // The exact message, or "<success>" when the track must be accepted.
    std::string_view expected;
  };
  constexpr std::string_view kDay = R"({"clock":"day"})";
  constexpr std::string_view kOne = R"({"keyframes":[{"ticks":0,"value":1}]})";
  // The modifier and easing cases have empty keyframes, which are an error themselves, so they
  // also fix that both are read first. Ticks must be JSON integers: 1.0 is refused, and 2147483648
  // is one above the signed 32-bit maximum. A tick equal to the period is accepted, one beyond it
  // is not. Only the x controls of a curve are limited to 0 to 1. The number 1e39 is finite as a
  // double but exceeds the float range.
  const Case cases[] = {
      {"{}", kOne, "missing clock"},
      {R"({"clock":"Day"})", kOne, "invalid resource path: Day"},
      {R"({"clock":"day","period_ticks":0})", kOne, "invalid period"},
      {R"({"clock":"day","period_ticks":-5})", kOne, "invalid period"},
      {R"({"clock":"day","period_ticks":2.5})", kOne, "invalid period"},
      {R"({"clock":"day","period_ticks":3000000000})", kOne, "invalid period"},
      {R"({"clock":"day","period_ticks":"5"})", kOne, "invalid period"},
      {kDay, R"({"modifier":1,"keyframes":[]})", "invalid sky light modifier"},
      {kDay, R"({"modifier":"add","keyframes":[]})", "unsupported sky light modifier"},
      {kDay, R"({"modifier":"other:multiply","keyframes":[]})", "unsupported sky light modifier"},
      {kDay, R"({"ease":3,"keyframes":[]})", "unsupported easing"},
      {kDay, R"({"ease":"cubic","keyframes":[]})", "unsupported easing"},
      {kDay, R"({"ease":{"cubic_bezier":[0,0,1]},"keyframes":[]})", "invalid cubic easing controls"},
      {kDay, R"({"ease":{"cubic_bezier":[1.5,0,1,1]},"keyframes":[]})", "invalid cubic x control"},
      {kDay, R"({"ease":{"cubic_bezier":[0.5,1.5,1,1]},"keyframes":[{"ticks":0,"value":1}]})", "<success>"},
      {kDay, "{}", "missing keyframes"},
      {kDay, R"({"keyframes":[]})", "empty keyframes"},
      {kDay, R"({"keyframes":[{"ticks":1.0,"value":1}]})", "invalid keyframe tick"},
      {kDay, R"({"keyframes":[{"value":1}]})", "invalid keyframe tick"},
      {kDay, R"({"keyframes":[5]})", "invalid keyframe tick"},
      {kDay, R"({"keyframes":[{"ticks":2147483648,"value":1}]})", "invalid keyframe tick"},
      {R"({"clock":"day","period_ticks":10})", R"({"keyframes":[{"ticks":10,"value":1}]})", "<success>"},
      {R"({"clock":"day","period_ticks":10})", R"({"keyframes":[{"ticks":11,"value":1}]})", "keyframe outside period"},
      {R"({"clock":"day","period_ticks":10})", R"({"keyframes":[{"ticks":-1,"value":1}]})", "keyframe outside period"},
      {kDay, R"({"keyframes":[{"ticks":10,"value":1},{"ticks":5,"value":1}]})", "unordered keyframes"},
      {kDay, R"({"keyframes":[{"ticks":7,"value":1},{"ticks":7,"value":1},{"ticks":7,"value":1}]})",
       "three equal keyframe ticks"},
      {kDay, R"({"keyframes":[{"ticks":0}]})", "missing keyframe value"},
      {kDay, R"({"keyframes":[{"ticks":0,"value":"1"}]})", "invalid sky factor"},
      {kDay, R"({"keyframes":[{"ticks":0,"value":1e39}]})", "non-finite sky keyframe"},
  };
  for (const auto& [timeline, track, expected] : cases) {
    EXPECT_EQ(error_of(timeline::parse_track(json_of(timeline), json_of(track), true)), expected) << track;
  }
  const nlohmann::json colour = json_of(R"({"keyframes":[{"ticks":0,"value":-1}]})");
  EXPECT_EQ(error_of(timeline::parse_track(json_of(kDay), colour, false)), "RGB color must be a string or integer");
}

TEST(TimelineTest, ClockTime) {
  // A negative total is returned as it stands, and the same path under another namespace is a
  // different clock.
  const ClockStates clocks{{*DimensionId::parse("voxelmoor:day"), ClockState{.total_ticks = -42}}};
  EXPECT_EQ(timeline::clock_time(clocks, gamedata_test::id("day")), -42);
  EXPECT_EQ(timeline::clock_time(clocks, gamedata_test::id("other:day")), std::nullopt);
}

}  // namespace
}  // namespace loam
