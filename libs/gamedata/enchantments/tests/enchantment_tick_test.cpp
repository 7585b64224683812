/*
 * Checks how the tick component of an enchantment is read from JSON and how it turns into sound
 * and particle events. Documents are built as text, parsed against a temporary data pack by
 * `component`, and run by `evaluate` with two generators seeded 11 and 22, one for requirements
 * and one for effects. Counting the steps of each generator shows which draws took place. A twin
 * seeded 22 then replays the effect draws, so the tests pin their order as well as the resulting
 * numbers.
 */
#include "gamedata/enchantments/enchantment_tick.h"

#include <gtest/gtest.h>

#include "enchantment_test_data.h"
#include "gamedata/tags/tests/test_data.h"
#include "testing/data_pack_fixture.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using enchantment_test::enchantment;
using enchantment_test::enchantment_path;
using enchantment_test::json;
using gamedata_test::id;
using gamedata_test::joined;
using gamedata_test::tag_path;
using gamedata_test::values_of;
using testing::DataPackFixture;
using testing::error_of;

// Sampling this takes one step and gives 1.0 * draw + 0.5, so a draw of 0.25 becomes 0.75. The
// tests below repeat that arithmetic by hand.
constexpr std::string_view kUniform = R"({"type": "uniform", "min_inclusive": 0.5, "max_exclusive": 1.5})";
constexpr std::string_view kChance = R"({"type": "random_chance", "chance": 0.5})";

// The arguments are pasted in as raw JSON. A single sound must bring its own quotes, as in
// "\"a\"", while a list, a number or a provider object goes in as it stands. Doubled braces are
// fmt escapes for literal ones.
std::string sound(std::string_view sounds, std::string_view volume = "1", std::string_view pitch = "1") {
  return fmt::format(R"({{"type": "play_sound", "sound": {}, "volume": {}, "pitch": {}}})", sounds, volume, pitch);
}

// All five arguments are JSON text too, so a constant speed is passed as "1" and a JSON string as
// "\"1\"".
std::string particles(std::string_view horizontal, std::string_view vertical, std::string_view horizontal_velocity,
                      std::string_view vertical_velocity, std::string_view speed) {
  return fmt::format(R"({{"type": "spawn_particles", "particle": {{"type": "soul"}},
      "horizontal_position": {}, "vertical_position": {}, "horizontal_velocity": {}, "vertical_velocity": {},
      "speed": {}}})",
                     horizontal, vertical, horizontal_velocity, vertical_velocity, speed);
}

// The entries land inside the list brackets, so several are passed as one comma-separated text,
// and "[]" becomes a list holding a list. The default armor group holds the feet, legs, chest and
// head slots used below, but not the main hand.
std::string enchantment_tick_document(std::string_view entries, std::string_view slots = R"(["armor"])",
                     std::string_view spelling = "voxelmoor:tick") {
  return fmt::format(R"({{"slots": {}, "effects": {{"{}": [{}]}}}})", slots, spelling, entries);
}

// The soul tag is written before the pack is opened so that requirements naming #soul can be
// resolved. EXPECT is used because gtest's ASSERT macros work only in functions returning void;
// after a failed parse the caller gets an empty component. Pack and resources end with this call,
// so later evaluation relies on the tag members kept in `block_tags`.
TickEffects component(std::string_view text) {
  DataPackFixture data;
  data.file(tag_path("block", "soul"), values_of({"soul_sand", "soul_soil"}));
  const GameResources resources = data.open();
  auto parsed = enchantment_json::parse_tick_effects(resources, json(text));
  EXPECT_TRUE(parsed) << error_of(parsed);
  return parsed ? std::move(*parsed) : TickEffects{};
}

// Position and velocity differ on each axis, so a mix-up of axes changes the results. The level is
// stored twice, for the effects and for the location that requirements look at, and the two must
// agree. No range is enforced here, which lets tests pass 0 and 256.
TickContext at_level(std::uint32_t level) {
  TickContext context;
  context.x = 10.5;
  context.y = 64;
  context.z = -3.25;
  context.velocity_x = 0.1;
  context.velocity_y = -0.08;
  context.velocity_z = 0.2;
  context.level = level;
  context.location.level = level;
  context.width = 0.6f;
  context.height = 1.8f;
  return context;
}

// Steps taken by the two generators during one evaluation, kept apart because requirements and
// effects must not draw from each other's sequence.
struct Draws {
  std::uint64_t requirements;
  std::uint64_t effects;
};

// The steps each generator took, found by stepping a twin until it meets the state.
std::uint64_t steps_between(std::uint64_t seed, const Lcg48Random& after) {
  Lcg48Random twin(seed);
  // The state is compared before stepping, so an untouched generator gives 0. The limit of 1000
  // keeps a state that is never met from looping on.
  for (std::uint64_t steps = 0; steps < 1000; ++steps) {
    if (twin.state() == after.state()) return steps;
    twin.next(1);
  }
  // No expected count equals this value, so a state that was not found fails the comparison in the
  // test.
  return ~0ULL;
}

// Both generators are created anew for each call, so a result never depends on earlier evaluations
// and a twin with the same seed can replay it. The counts are stored whether or not the evaluation
// succeeds, replacing what `draws` held.
Result<std::vector<TickEvent>> evaluate(const TickEffects& effects, EquipmentSlot slot, const TickContext& context,
                                        Draws* draws = nullptr) {
  Lcg48Random requirements(11);
  Lcg48Random effects_random(22);
  auto events = enchantment_effects::evaluate_tick(effects, slot, context, requirements, effects_random);
  if (draws != nullptr) *draws = {steps_between(11, requirements), steps_between(22, effects_random)};
  return events;
}

TEST(TickEffectsTest, EffectReadingErrors) {
  // Many inputs supply one more field than the case before, which pins the order of the checks: a
  // bare spawn_particles lacks its particle, adding one moves the complaint to the horizontal
  // position, and adding that moves it to the vertical one. Unknown fields share one message at
  // all levels, from the effect itself down to the particle and the velocity source.
  const std::pair<std::string, std::string_view> cases[] = {
      {"1", "tick effect is not an object"},
      {R"({"sound": "a"})", "tick effect type missing"},
      {R"({"type": 3})", "effect type is not an identifier"},
      {R"({"type": "other:play_sound"})", "unsupported tick effect namespace"},
      {R"({"type": "replace_disk"})", "unsupported tick effect replace_disk"},
      {R"({"type": "play_sound", "sound": "a", "volume": 1, "pitch": 1, "x": 1})",
       "unsupported location predicate field"},
      {R"({"type": "play_sound", "volume": 1, "pitch": 1})", "sound missing"},
      {sound("[]"), "empty sound list"},
      {sound(R"(["voxelmoor:a", 3])"), "sound is not an identifier"},
      {sound("3"), "sound is not an identifier"},
      {R"({"type": "play_sound", "sound": "a", "pitch": 1})", "volume missing"},
      {R"({"type": "play_sound", "sound": "a", "volume": 1})", "pitch missing"},
      {sound("\"a\"", R"({"type": "uniform"})"), "minimum is missing"},
      {R"({"type": "spawn_particles"})", "particle missing"},
      {R"({"type": "spawn_particles", "particle": "voxelmoor:soul"})", "particle is not an object"},
      {R"({"type": "spawn_particles", "particle": {"type": "soul", "count": 1}})",
       "unsupported location predicate field"},
      {R"({"type": "spawn_particles", "particle": {}})", "particle type missing"},
      {R"({"type": "spawn_particles", "particle": {"type": 1}})", "particle type is not an identifier"},
      {R"({"type": "spawn_particles", "particle": {"type": "soul"}})", "horizontal position missing"},
      {R"({"type": "spawn_particles", "particle": {"type": "soul"},
          "horizontal_position": {"type": "entity_position"}})",
       "vertical position missing"},
      {particles(R"({"type": "entity_position"})", R"({"type": "entity_position"})", "{}",
                 R"({"movement_scale": 1, "speed": 2})", "1"),
       "unsupported location predicate field"},
      {particles(R"({"type": "entity_position"})", R"({"type": "entity_position"})", "[]", "{}", "1"),
       "particle velocity source is not an object"},
      {particles(R"({"type": "entity_position"})", R"({"type": "entity_position"})", R"({"movement_scale": "1"})", "{}",
                 "1"),
       "expected a number"},
      {particles(R"({"type": "entity_position", "scale": 2})", R"({"type": "entity_position"})", "{}", "{}", "1"),
       "entity position cannot be scaled"},
      {particles(R"({"type": "entity_position"})", R"({"type": "entity_position"})", "{}", "{}", "\"1\""),
       "float provider is not an object"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(error_of(tick_effects::parse(json(text))), expected) << text;
  }
  // Both fields of a velocity source are optional. With neither given the particle gets no
  // velocity, even from a moving entity, since the movement scale is 0.
  const auto empty = tick_effects::parse_velocity_source(json("{}"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->base, FloatProvider::constant(0));
  EXPECT_EQ(empty->movement_scale, 0.0f);
}

TEST(TickEffectsTest, ComponentChecks) {
  DataPackFixture data;
  // This tag names a tag that does not exist, so resolving it has to fail. Only the bad_tag
  // enchantment refers to it.
  data.file(tag_path("block", "broken"), values_of({"#absent"}));
  // Joins `count` equal entries, with a comma before each one but the first.
  auto list = [](std::size_t count) {
    std::string entries;
    for (std::size_t i = 0; i < count; ++i)
      entries += fmt::format("{}{{\"effect\": {}}}", i ? "," : "", sound("\"a\""));
    return entries;
  };
  data.file(enchantment_path("full"), enchantment_tick_document(list(256)));
  // Entry 257 is a bare number. Getting the message about the count rather than the one about a
  // non-object shows that the size is checked before that entry is read.
  data.file(enchantment_path("over"), enchantment_tick_document(list(256) + ", 1"));
  // Both keys name the same component once the namespace is filled in, so they clash even though
  // both lists are empty.
  data.file(enchantment_path("two"), R"({"slots": [], "effects": {"tick": [], ":tick": []}})");
  data.file(enchantment_path("not_list"), R"({"slots": [], "effects": {"tick": {}}})");
  data.file(enchantment_path("no_effect"), enchantment_tick_document(R"({"requirements": {"type": "all_of", "terms": []}})"));
  data.file(enchantment_path("extra"), enchantment_tick_document(fmt::format(R"({{"effect": {}, "x": 1}})", sound("\"a\""))));
  data.file(enchantment_path("not_object"), enchantment_tick_document("[]"));
  // The JSON is well formed, but its requirement uses the broken tag. Block tags are resolved
  // while the component is read, so the failure appears here and not at the first tick. Only the
  // failure is checked, not its wording.
  data.file(enchantment_path("bad_tag"),
            enchantment_tick_document(fmt::format(R"({{"effect": {}, "requirements": {{"type": "entity_properties", "entity": "this",
                "predicate": {{"voxelmoor:movement_affected_by": {{"block": {{"blocks": "#broken"}}}}}}}}}})",
                                 sound("\"a\""))));
  // Opened once, after all documents are written; the reads below share it.
  const GameResources resources = data.open();
  auto read = [&](std::string_view path) {
    return enchantment_json::parse_tick_effects(resources, enchantment(resources, path));
  };
  const auto full = read("full");
  ASSERT_TRUE(full) << error_of(full);
  EXPECT_EQ(full->effects.size(), 256u);  // equal tick effects may repeat
  EXPECT_EQ(error_of(read("over")), "too many tick effects");
  EXPECT_EQ(error_of(read("two")), "duplicate tick effect component");
  EXPECT_EQ(error_of(read("not_list")), "tick effects are not a list");
  EXPECT_EQ(error_of(read("no_effect")), "tick effect missing");
  EXPECT_EQ(error_of(read("extra")), "unsupported location predicate field");
  EXPECT_EQ(error_of(read("not_object")), "conditional tick effect is not an object");
  EXPECT_FALSE(read("bad_tag"));
}

TEST(TickEffectsTest, SpellingsAndRequirementTags) {
  // A missing namespace and an empty one both stand for voxelmoor, so the three keys must select
  // the same component.
  for (std::string_view spelling : {"voxelmoor:tick", "tick", ":tick"}) {
    const TickEffects effects = component(enchantment_tick_document(fmt::format(R"({{"effect": {}, "requirements":
        {{"type": "entity_properties", "entity": "this", "predicate":
        {{"voxelmoor:movement_affected_by": {{"block": {{"blocks": "#soul"}}}}}}}}}})",
                                                               sound("\"a\"")),
                                                   R"(["feet"])", spelling));
    ASSERT_EQ(effects.effects.size(), 1u) << spelling;
    // The map is keyed by the tag's id without the leading #, and holds the members already
    // expanded.
    EXPECT_EQ(joined(effects.block_tags.at(id("soul"))), "voxelmoor:soul_sand voxelmoor:soul_soil");
  }
}

TEST(TickEvaluationTest, LevelAndSlotAreCheckedBeforeAnyDraw) {
  // The tag is not in the component's map, so evaluating the requirement would fail.
  TickEffects effects = component(
      enchantment_tick_document(fmt::format(R"({{"effect": {}, "requirements": {}}})", sound("\"a\"", kUniform, kUniform), kChance)));
  // Replaces the parsed chance with a tag lookup that is bound to fail. Whether that error appears
  // tells if the requirement was reached at all.
  LocationPredicate unresolved;
  unresolved.kind = LocationPredicate::Kind::BlockTag;
  unresolved.tag = id("missing");
  effects.effects[0].requirements = unresolved;
  Draws draws{};
  // Levels 1 to 255 are accepted. 0 and 256 stop at the level check, while 255 passes it and goes
  // on to the failing tag lookup.
  EXPECT_EQ(error_of(evaluate(effects, EquipmentSlot::Feet, at_level(0))), "invalid enchantment level");
  EXPECT_EQ(error_of(evaluate(effects, EquipmentSlot::Feet, at_level(256))), "invalid enchantment level");
  EXPECT_EQ(error_of(evaluate(effects, EquipmentSlot::Feet, at_level(255))), "location block tag unavailable");

  // Parsed again to get back the random chance, so that a requirement evaluated by mistake would
  // show up as a step.
  effects = component(
      enchantment_tick_document(fmt::format(R"({{"effect": {}, "requirements": {}}})", sound("\"a\"", kUniform, kUniform), kChance)));
  // The main hand is outside the armor group. That is no error: the result is an empty list, and
  // neither the chance nor the volume and pitch are drawn.
  const auto none = evaluate(effects, EquipmentSlot::Mainhand, at_level(1), &draws);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(draws.requirements, 0u);
  EXPECT_EQ(draws.effects, 0u);
}

TEST(TickEvaluationTest, SoundsByLevelAndSilence) {
  // Feet belongs to both slot groups, and a chance of 1 holds for any draw, so one event is
  // expected for each evaluation.
  const TickEffects effects =
      component(enchantment_tick_document(fmt::format(R"({{"effect": {}, "requirements": {{"type": "random_chance", "chance": 1}}}})",
                                     sound(R"(["a", "b"])", kUniform, kUniform)),
                         R"(["feet", "any"])"));
  // The level picks the sound, counting from 1 and stopping at the last: level 1 gives a, level 2
  // gives b, and level 5 stays at b because the list has two entries.
  for (const auto& [level, expected] : {std::pair{1u, "voxelmoor:a"}, {2u, "voxelmoor:b"}, {5u, "voxelmoor:b"}}) {
    Draws draws{};
    const auto events = evaluate(effects, EquipmentSlot::Feet, at_level(level), &draws);
    ASSERT_TRUE(events) << error_of(events);
    ASSERT_EQ(events->size(), 1u);  // evaluated once though two groups hold the slot
    const auto& played = std::get<TickSoundEvent>((*events)[0]);
    EXPECT_EQ(played.sound->to_string(), expected);
    // A chance of 1 still takes its step; skipping it as a sure success would shift later draws.
    EXPECT_EQ(draws.requirements, 1u);
    EXPECT_EQ(draws.effects, 2u);
    // Volume is drawn before pitch. The formula is kept in float, as range * draw + minimum,
    // because the values are compared exactly and other rounding would fail.
    Lcg48Random twin(22);
    const float volume = 1.0f * twin.next_float() + 0.5f;
    const float pitch = 1.0f * twin.next_float() + 0.5f;
    EXPECT_EQ(played.volume, volume);
    EXPECT_EQ(played.pitch, pitch);
  }
  // Silence is looked at after the requirement: the chance still takes one step, but volume and
  // pitch are not drawn and no event is produced.
  TickContext silent = at_level(1);
  silent.silent = true;
  Draws draws{};
  const auto events = evaluate(effects, EquipmentSlot::Feet, silent, &draws);
  ASSERT_TRUE(events);
  EXPECT_TRUE(events->empty());
  EXPECT_EQ(draws.requirements, 1u);
  EXPECT_EQ(draws.effects, 0u);
}

TEST(TickEvaluationTest, ParticleDrawsInTheGamesOrder) {
  // One horizontal source serves both x and z, each with its own draw. The vertical source is
  // fixed to the entity and needs none.
  const std::string box = R"({"type": "in_bounding_box", "offset": 0.25, "scale": 2})";
  const std::string at_entity = R"({"type": "entity_position", "offset": -0.5})";
  // The base is sampled separately for x and z, then half of the entity's own velocity on that
  // axis is added.
  const std::string uniform_base = fmt::format(R"({{"base": {}, "movement_scale": 0.5}})", kUniform);
  const TickEffects effects = component(enchantment_tick_document(fmt::format(
      R"({{"effect": {}}})",
      particles(box, at_entity, uniform_base, R"({"base": 0.125, "movement_scale": 2})", std::string(kUniform)))));
  const TickContext context = at_level(1);
  Draws draws{};
  const auto events = evaluate(effects, EquipmentSlot::Chest, context, &draws);
  ASSERT_TRUE(events) << error_of(events);
  ASSERT_EQ(events->size(), 1u);
  EXPECT_EQ(draws.effects, 7u);  // x and z take two steps each, y none; bx, bz and the speed one each

  // The replay must keep this order: both positions, then both velocities, then the speed. Each
  // double uses two steps and each float one, which makes 2 + 2 + 1 + 1 + 1 = 7.
  Lcg48Random twin(22);
  const double dx = twin.next_double();
  const double dz = twin.next_double();
  const float bx = 1.0f * twin.next_float() + 0.5f;
  const float bz = 0.5f + 1.0f * twin.next_float();
  const float speed = 1.0f * twin.next_float() + 0.5f;
  const auto& particle = std::get<TickParticleEvent>((*events)[0]);
  EXPECT_EQ(particle.particle->to_string(), "voxelmoor:soul");
  // The box is 2 * 0.6 = 1.2 wide and centred on the entity, then moved by 0.25, so x lies between
  // 10.15 and 11.35. The size is multiplied in float and only then widened, which the exact
  // comparison depends on.
  EXPECT_EQ(particle.x, 10.5 + static_cast<double>(2.0f * 0.6f) * (dx - 0.5) + 0.25);
  EXPECT_EQ(particle.y, 64.0 - 0.5);
  EXPECT_EQ(particle.z, -3.25 + static_cast<double>(2.0f * 0.6f) * (dz - 0.5) + 0.25);
  EXPECT_EQ(particle.velocity_x, static_cast<double>(bx) + 0.1 * 0.5);
  // The base is a constant, so nothing is drawn: 0.125 + 2 * -0.08 = -0.035.
  EXPECT_EQ(particle.velocity_y, 0.125 + 2.0 * -0.08);
  EXPECT_EQ(particle.velocity_z, static_cast<double>(bz) + 0.5 * 0.2);
  EXPECT_EQ(particle.speed, speed);
}

TEST(TickEvaluationTest, ConstantParticlesDrawNothingAndVerticalBoxesDrawTwice) {
  // With a fixed position the offset is simply added on each axis: 10.5, 64 and -3.25 become 11.5,
  // 65 and -2.25.
  const std::string at_entity = R"({"type": "entity_position", "offset": 1})";
  const TickEffects still =
      component(enchantment_tick_document(fmt::format(R"({{"effect": {}}})", particles(at_entity, at_entity, "{}", "{}", "0.5"))));
  Draws draws{};
  const auto events = evaluate(still, EquipmentSlot::Head, at_level(1), &draws);
  ASSERT_TRUE(events);
  const auto& particle = std::get<TickParticleEvent>((*events)[0]);
  EXPECT_EQ(draws.effects, 0u);
  EXPECT_EQ(particle.x, 11.5);
  EXPECT_EQ(particle.y, 65.0);
  EXPECT_EQ(particle.z, -2.25);
  EXPECT_EQ(particle.velocity_x, 0.0);
  EXPECT_EQ(particle.velocity_y, 0.0);
  EXPECT_EQ(particle.speed, 0.5f);

  const TickEffects vertical = component(enchantment_tick_document(
      fmt::format(R"({{"effect": {}}})", particles(at_entity, R"({"type": "in_bounding_box"})", "{}", "{}", "0.5"))));
  const auto tall = evaluate(vertical, EquipmentSlot::Head, at_level(1), &draws);
  ASSERT_TRUE(tall);
  // Only y is drawn here, and one double takes two steps.
  EXPECT_EQ(draws.effects, 2u);
  Lcg48Random twin(22);
  const double dy = twin.next_double();
  // Unlike the horizontal box, the vertical one is centred at half the entity's height, since y is
  // at its feet: 64 + 0.9 as the centre and a height of 1.8 give a range from 64 to 65.8. Scale
  // defaults to 1 and offset to 0.
  EXPECT_EQ(std::get<TickParticleEvent>((*tall)[0]).y,
            (64.0 + static_cast<double>(0.5f * 1.8f)) + static_cast<double>(1.0f * 1.8f) * (dy - 0.5));
}

TEST(TickEvaluationTest, AnErrorDropsTheEventsGathered) {
  // The first entry has no requirement and yields an event by itself, so there is something to
  // lose when the second one fails.
  TickEffects effects = component(enchantment_tick_document(fmt::format(R"({{"effect": {}}}, {{"effect": {}, "requirements": {}}})",
                                                       sound("\"a\""), sound("\"b\""), kChance)));
  // Only the kind changes; no tag of this component was ever resolved, so the lookup must fail.
  // The caller then receives the error alone, without the first sound.
  effects.effects[1].requirements->kind = LocationPredicate::Kind::BlockTag;
  EXPECT_EQ(error_of(evaluate(effects, EquipmentSlot::Legs, at_level(1))), "location block tag unavailable");
}

}  // namespace
}  // namespace loam
