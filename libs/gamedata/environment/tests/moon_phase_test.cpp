/*
 * Exercises how moon phases and respawn rules for beds and anchors are read from JSON and then
 * evaluated at a clock time. Text goes through json_of into a parser, and the outcome is compared
 * either as a message from error_of or as a parsed value. Tracks that parse are then looked up at
 * chosen ticks, which pins down wrapping, holding beyond the end keyframes and stepping between
 * them. Several rows in the error tables break more than one rule, so the message they expect also
 * fixes the order of the parser's checks.
 */
#include "gamedata/environment/moon_phase.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "gamedata/environment/respawn_rules.h"
#include "gamedata/tags/tests/test_data.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using gamedata_test::json_of;
using testing::error_of;

// The clock name has to match the "clock" entry in the timeline JSON, or a track finds no time to
// sample.
ClockStates moon_phase_clocks_at(std::int64_t ticks) { return {{*DimensionId::parse("day"), ClockState{.total_ticks = ticks}}}; }

// Doubled braces are fmt escapes, so keyframes is spliced in as raw array text. A failed parse is
// recorded by EXPECT_TRUE and an empty track is returned, which lets the calling test run on
// without dereferencing an error.
MoonPhaseTrack moon_track(std::string_view timeline, std::string_view keyframes) {
  auto read = moon_phase::parse_track(json_of(timeline), json_of(fmt::format(R"({{"keyframes":{}}})", keyframes)));
  EXPECT_TRUE(read) << error_of(read);
  return read ? *read : MoonPhaseTrack{};
}

TEST(MoonPhaseTest, NamesValuesAndTrackMessages) {
  // The expected text is a phase number or an error message. Names are case-sensitive, the
  // voxelmoor prefix on a modifier is optional, and a bare 3 is reported as lacking a modifier,
  // not as a bad phase.
  const std::pair<std::string_view, std::string_view> values[] = {
      {R"("new_moon")", "4"},
      {R"("New_Moon")", "unknown moon phase"},
      {"3", "missing moon phase modifier"},
      {R"({"modifier":"override","argument":"new_moon"})", "4"},
      {R"({"modifier":"voxelmoor:override","argument":"waxing_gibbous"})", "7"},
      {R"({"modifier":"add","argument":"new_moon"})", "unsupported moon phase modifier"},
      {R"({"modifier":"override"})", "missing moon phase argument"},
      {R"({"modifier":"override","argument":3})", "invalid moon phase"},
  };
  for (const auto& [text, expected] : values) {
    const auto phase = moon_phase::parse_value(json_of(text));
    EXPECT_EQ(phase ? fmt::format("{}", static_cast<int>(*phase)) : phase.error().to_string(), expected) << text;
  }
  // Read directly as a name, the same 3 gets a different message from the one parse_value gives.
  EXPECT_EQ(error_of(moon_phase::parse_name(json_of("3"))), "invalid moon phase");

  // A zero period, an unsupported modifier and a null ease are each reported ahead of the missing
  // keyframes. Changing the order of those checks changes the messages here.
  const std::tuple<std::string_view, std::string_view, std::string_view> tracks[] = {
      {R"({})", R"({})", "missing moon phase clock"},
      {R"({"clock":"day","period_ticks":0})", R"({})", "invalid period"},
      {R"({"clock":"day"})", R"({"modifier":"add"})", "unsupported moon phase modifier"},
      {R"({"clock":"day"})", R"({"modifier":"override","ease":null})", "unsupported easing"},
      {R"({"clock":"day"})", R"({})", "missing moon phase keyframes"},
      {R"({"clock":"day"})", R"({"keyframes":[]})", "empty moon phase keyframes"},
      {R"({"clock":"day"})", R"({"keyframes":[{"ticks":1,"value":"x"},{"ticks":1,"value":"x"}]})",
       "unknown moon phase"},
      {R"({"clock":"day"})",
       R"({"keyframes":[{"ticks":1,"value":"new_moon"},{"ticks":1,"value":"new_moon"},{"ticks":1,"value":"new_moon"}]})",
       "three equal keyframe ticks"},
  };
  for (const auto& [timeline, track, expected] : tracks)
    EXPECT_EQ(error_of(moon_phase::parse_track(json_of(timeline), json_of(track))), expected) << track;
}

TEST(MoonPhaseTest, PhaseAtBiomesAndClocks) {
  MoonPhaseAttribute plain;
  plain.base = 4;
  EXPECT_EQ(moon_phase::phase_at(plain, std::nullopt, {}), 4);
  EXPECT_EQ(moon_phase::phase_at(plain, "plains", {}), 4);

  // With biome_sets_phase on, base 2 is no longer a general fallback: it is reached through a
  // kBiomeUsesBase entry. An absent biome, or one not in the map, gives kNoPhase.
  MoonPhaseAttribute by_biome;
  by_biome.base = 2;
  by_biome.biome_sets_phase = true;
  EXPECT_EQ(moon_phase::phase_at(by_biome, "plains", {}), moon_phase::kNoPhase);  // an empty map
  by_biome.by_biome = {{"plains", moon_phase::kBiomeUsesBase}, {"desert", 6}, {"void", moon_phase::kBiomeHasNoPhase}};
  EXPECT_EQ(moon_phase::phase_at(by_biome, std::nullopt, {}), moon_phase::kNoPhase);
  EXPECT_EQ(moon_phase::phase_at(by_biome, "plains", {}), 2);
  EXPECT_EQ(moon_phase::phase_at(by_biome, "desert", {}), 6);
  EXPECT_EQ(moon_phase::phase_at(by_biome, "void", {}), moon_phase::kNoPhase);
  EXPECT_EQ(moon_phase::phase_at(by_biome, "forest", {}), moon_phase::kNoPhase);

  const std::string_view keyframes = R"([{"ticks":0,"value":"full_moon"},{"ticks":12000,"value":"new_moon"}])";
  MoonPhaseAttribute periodic;
  periodic.base = 7;
  periodic.tracks = {moon_track(R"({"clock":"day","period_ticks":24000})", keyframes)};
  // Base 7 never shows because the track overrides it. Tick 24000 wraps to 0, and -1 wraps to
  // 23999, which is past the 12000 key and so gives 4. The C++ remainder of -1 is still -1, so
  // negative times need a floored wrap.
  for (const auto& [time, phase] :
       {std::pair<std::int64_t, int>{11999, 0}, {12000, 4}, {23999, 4}, {24000, 0}, {-1, 4}})
    EXPECT_EQ(moon_phase::phase_at(periodic, std::nullopt, moon_phase_clocks_at(time)), phase) << time;
  MoonPhaseAttribute once;
  once.tracks = {moon_track(R"({"clock":"day"})", keyframes)};
  // Without a period nothing wraps: 30000 holds the last keyframe's phase, where a 24000 period
  // would give tick 6000 and phase 0. Times before the first keyframe hold the first one.
  EXPECT_EQ(moon_phase::phase_at(once, std::nullopt, moon_phase_clocks_at(30000)), 4);
  EXPECT_EQ(moon_phase::phase_at(once, std::nullopt, moon_phase_clocks_at(-5)), 0);
  // A track whose clock is not in the supplied map yields kNoPhase.
  EXPECT_EQ(moon_phase::phase_at(once, std::nullopt, {}), moon_phase::kNoPhase);

  // The last track decides.
  MoonPhaseAttribute two = periodic;
  two.tracks.push_back(moon_track(R"({"clock":"day"})", R"([{"ticks":0,"value":"first_quarter"}])"));
  // At tick 100 the periodic track alone would give 0, so 6 can come only from the track added
  // last.
  EXPECT_EQ(moon_phase::phase_at(two, std::nullopt, moon_phase_clocks_at(100)), 6);

  // An ease that reaches 1 before the segment ends switches early.
  MoonPhaseAttribute eased = once;
  eased.tracks[0].ease =
      Easing{.kind = Easing::Kind::CubicBezier, .ax = -2, .bx = 3, .cx = 0, .ay = -2, .by = 1.5f, .cy = 1.5f};
  // Tick 8000 is 0.667 of the way to the key at 12000. The x curve reaches that near t = 0.613,
  // where y is about 1.02, so the next phase already applies. At tick 1000 y is only about 0.30
  // and the first phase stays.
  EXPECT_EQ(moon_phase::phase_at(eased, std::nullopt, moon_phase_clocks_at(8000)), 4);
  EXPECT_EQ(moon_phase::phase_at(eased, std::nullopt, moon_phase_clocks_at(1000)), 0);
}

TEST(MoonPhaseTest, TextureIds) {
  const std::array<std::uint8_t, 8> indexes{0, 1, 2, 3, 4, 5, 6, 7};
  const auto ids = moon_phase::texture_ids(indexes);
  ASSERT_TRUE(ids);
  ASSERT_EQ(ids->size(), 8u);
  EXPECT_EQ(ids->front().to_string(), "voxelmoor:environment/celestial/moon/full_moon");
  EXPECT_EQ(ids->back().to_string(), "voxelmoor:environment/celestial/moon/waxing_gibbous");
  // kNoPhase has no texture, and one such index fails the whole call, so a caller has to handle it
  // before asking for ids.
  const std::array<std::uint8_t, 1> beyond{moon_phase::kNoPhase};
  EXPECT_FALSE(moon_phase::texture_ids(beyond));
}

TEST(RespawnRulesTest, Attributes) {
  // A malformed bare rule gets the general "invalid bed rule", while the same fault inside an
  // override argument names the field. Plain and voxelmoor-prefixed keys are distinct to JSON but
  // name one attribute, hence the duplicate errors.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"gameplay/bed_rule":{"can_set_spawn":"always"}})", "invalid bed rule"},
      {R"({"gameplay/bed_rule":{"modifier":"override","argument":{"can_set_spawn":"always"}}})",
       "invalid or missing bed rule can_sleep"},
      {R"({"gameplay/bed_rule":{"modifier":1}})", "invalid bed rule modifier"},
      {R"({"gameplay/bed_rule":{"modifier":"and","argument":{}}})", "unsupported bed rule modifier"},
      {R"({"gameplay/bed_rule":{"modifier":"override"}})", "missing bed rule argument"},
      {R"({"gameplay/bed_rule":{"can_sleep":"never","can_set_spawn":"when_dark","destroy_on_use":1}})",
       "invalid bed rule"},
      {R"({"gameplay/straw_bed_rule":{"can_sleep":"never","can_set_spawn":5}})", "invalid bed rule"},
      {R"({"gameplay/bed_rule":{"can_sleep":"always","can_set_spawn":"always"},)"
       R"("voxelmoor:gameplay/bed_rule":{"can_sleep":"always","can_set_spawn":"always"}})",
       "duplicate environment attribute voxelmoor:gameplay/bed_rule"},
      {R"({"gameplay/respawn_anchor_works":{"modifier":"nor"}})", "invalid boolean modifier argument"},
      {R"({"gameplay/respawn_anchor_works":true,"voxelmoor:gameplay/respawn_anchor_works":false})",
       "duplicate environment attribute voxelmoor:gameplay/respawn_anchor_works"},
      {"[]", "environment attributes must be an object"},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(error_of(respawn_rules::parse_attributes(json_of(text))), expected) << text;

  // Called directly, parse_bed_rule names the bad field that parse_attributes folds into "invalid
  // bed rule" above.
  EXPECT_EQ(error_of(respawn_rules::parse_bed_rule(
                json_of(R"({"can_sleep":"never","can_set_spawn":"when_dark","destroy_on_use":1})"))),
            "invalid destroy_on_use");
  EXPECT_EQ(error_of(respawn_rules::parse_bed_rule(json_of("[]"))), "bed rule must be an object");
  const auto rules = respawn_rules::parse_attributes(
      json_of(R"({"gameplay/bed_rule":{"can_sleep":"when_dark","can_set_spawn":"never","destroy_on_leave":true},)"
              R"("gameplay/respawn_anchor_works":{"modifier":"xor","argument":true}})"));
  ASSERT_TRUE(rules) << error_of(rules);
  // The third member is the omitted destroy_on_use, which defaults to false. An attribute that is
  // absent altogether stays nullopt, so it can be told apart from one set to defaults.
  EXPECT_EQ(rules->bed_rule, (BedRule{BedRuleCondition::WhenDark, BedRuleCondition::Never, false, true}));
  EXPECT_EQ(rules->straw_bed_rule, std::nullopt);
  EXPECT_EQ(rules->respawn_anchor_works, (BooleanModification{BooleanModifier::Xor, true}));
}

TEST(RespawnRulesTest, Tracks) {
  const nlohmann::json timeline = json_of(R"({"clock":"day","period_ticks":100})");
  const auto bed_and = respawn_rules::parse_track(
      timeline,
      json_of(R"({"modifier":"and","keyframes":[{"ticks":0,"value":{"can_sleep":"never","can_set_spawn":"never"}}]})"),
      "gameplay/bed_rule");
  EXPECT_EQ(error_of(bed_and), "unsupported bed rule modifier");
  // The ease is read before the modifier.
  EXPECT_EQ(error_of(respawn_rules::parse_track(timeline, json_of(R"({"modifier":3,"ease":null})"), "x")),
            "unsupported easing");
  // The period is checked before the attribute name "x" and before the absent keyframes.
  EXPECT_EQ(error_of(respawn_rules::parse_track(json_of(R"({"clock":"day","period_ticks":0})"), json_of("{}"), "x")),
            "timeline period must be positive");
  EXPECT_EQ(error_of(respawn_rules::parse_track(timeline, json_of(R"({"modifier":3})"), "x")),
            "invalid track modifier");

  const auto anchor = respawn_rules::parse_track(
      timeline, json_of(R"({"modifier":"or","keyframes":[{"ticks":0,"value":false},{"ticks":50,"value":true}]})"),
      "gameplay/respawn_anchor_works");
  ASSERT_TRUE(anchor) << error_of(anchor);
  EXPECT_EQ(anchor->modifier, "or");
  // The two samples straddle the key at 50: 49 still holds false, and 150 wraps to 50, where true
  // begins. Each sample carries the track's modifier along with the value.
  EXPECT_EQ(respawn_rules::sample(*anchor, 49).respawn_anchor_works, (BooleanModification{BooleanModifier::Or, false}));
  EXPECT_EQ(respawn_rules::sample(*anchor, 150).respawn_anchor_works, (BooleanModification{BooleanModifier::Or, true}));

  const auto bed = respawn_rules::parse_track(
      timeline, json_of(R"({"keyframes":[{"ticks":10,"value":{"can_sleep":"never","can_set_spawn":"never"}}]})"),
      "voxelmoor:gameplay/bed_rule");
  ASSERT_TRUE(bed) << error_of(bed);
  EXPECT_EQ(bed->modifier, "override");
  // Tick 0 lies before the sole keyframe at 10, yet its value still applies.
  EXPECT_EQ(respawn_rules::sample(*bed, 0).bed_rule->can_sleep, BedRuleCondition::Never);
}

}  // namespace
}  // namespace loam
