/*
 * Pins down how saved NBT is turned into typed values: UUIDs, numbers, vectors, effects, lock data
 * and component keys, plus the helpers that turn absent values into errors. Most tests are tables
 * of SNBT text with an expected value or an exact error message. The recurring distinction is
 * between a field that is missing, which often yields a default or an empty success, and one that
 * is present but malformed, which the stricter readers report.
 */
#include "session/residency/nbt_read.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "session/residency/nbt_uuid.h"
#include "session/residency/session_error.h"
#include "testing/nbt_builder.h"
#include "testing/result_text.h"
#include "testing/snbt_text.h"

namespace loam {
namespace {

using testing::Compound;
using testing::error_of;
using testing::snbt;

// The SNBT of one value, wrapped in a compound under "v".
NbtTag value_of(const std::string& text) { return *snbt("{v:" + text + "}").compound_get("v"); }

// An int array and a list of ints are equally valid. The element kind is checked before the count,
// so four longs fail as the wrong kind, and so does an untyped empty list.
TEST(NbtUuid, Forms) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{Owner:[I;1,2,3,4]}", testing::kSuccess},
      {"{Owner:[1,2,3,4]}", testing::kSuccess},
      {"{Owner:[1L,2L,3L,4L]}", "invalid Owner UUID: UUID must be a sequence of four integers"},
      {"{Owner:[]}", "invalid Owner UUID: UUID must be a sequence of four integers"},
      {"{Owner:'x'}", "invalid Owner UUID: UUID must be a sequence of four integers"},
      {"{Owner:[I;1,2,3]}", "invalid Owner UUID: UUID must contain exactly four integers"},
      {"{Owner:[1,2,3,4,5]}", "invalid Owner UUID: UUID must contain exactly four integers"},
  };
  for (const auto& [text, expected] : cases) {
    const auto uuid = nbt_uuid::read(snbt(text), "Owner");
    EXPECT_EQ(error_of(uuid), expected) << text;
    if (uuid) {
      EXPECT_EQ(*uuid, (SavedUuid{1, 2, 3, 4})) << text;
    }
  }
  // A missing field is a success without a value, so callers can tell it apart from a malformed
  // one.
  EXPECT_EQ(nbt_uuid::read(snbt("{}"), "Owner"), std::nullopt);
  // An empty Int list is a list of the right kind with the wrong count.
  const NbtTag empty_ints = Compound{{"Owner", testing::list(TagId::Int, {})}};
  EXPECT_EQ(error_of(nbt_uuid::read(empty_ints, "Owner")),
            "invalid Owner UUID: UUID must contain exactly four integers");
}

TEST(NbtRead, NumericConversions) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  struct Case {
    std::string tag;
    // Conversion goes through a 32-bit integer and keeps the low 16 bits: 70000 - 65536 = 4464. A
    // tag that is not a number gives the fallback 7.
    std::int16_t short_value;
    // Whole numbers wrap, so 4294967297, which is 2^32 + 1, becomes 1. Fractions round down and
    // values out of range stop at the limits.
    std::optional<std::int32_t> int_value;
    // Holds the low eight bits of the int value, unsigned: -300 + 512 = 212, and 70000 leaves 112.
    std::optional<std::uint8_t> byte_value;
    // This reader truncates toward zero where the others round down, so -1.5 gives -1 here and -2
    // there. It also reports a wrong type as an error instead of falling back.
    std::string int_or_default;  // the result as text, or the error
  };
  // For 1e20 the int stops at its maximum, whose low bits are all ones, hence -1 as a short and
  // 255 as a byte. The minimum has zeros there, hence 0 for both.
  const std::vector<Case> cases = {
      {"-3b", -3, -3, 253, "-3"},
      {"-300s", -300, -300, 212, "-300"},
      {"70000", 4464, 70000, 112, "70000"},
      {"4294967297L", 1, 1, 1, "1"},
      {"-1.5d", -2, -2, 254, "-1"},
      {"2.7f", 2, 2, 2, "2"},
      {"1e20d", -1, kMax, 255, std::to_string(kMax)},
      {"-1e20d", 0, kMin, 0, std::to_string(kMin)},
      {"'x'", 7, std::nullopt, std::nullopt, "invalid v"},
      {"[I;1]", 7, std::nullopt, std::nullopt, "invalid v"},
  };
  for (const Case& c : cases) {
    const NbtTag tag = value_of(c.tag);
    EXPECT_EQ(nbt_read::short_or_default(&tag, 7), c.short_value) << c.tag;
    EXPECT_EQ(nbt_read::as_int(tag), c.int_value) << c.tag;
    EXPECT_EQ(nbt_read::as_int_second(tag), c.int_value) << c.tag;
    EXPECT_EQ(nbt_read::as_byte(tag), c.byte_value) << c.tag;
    const auto read = nbt_read::int_or_default(snbt("{v:" + c.tag + "}"), "v", 9);
    EXPECT_EQ(read ? std::to_string(*read) : read.error().to_string(), c.int_or_default) << c.tag;
  }
  const NbtTag nan{std::numeric_limits<double>::quiet_NaN()};
  // NaN becomes zero and is not treated as a missing number.
  EXPECT_EQ(nbt_read::as_int(nan), 0);
  // A null tag stands for an absent field and selects the fallback.
  EXPECT_EQ(nbt_read::short_or_default(nullptr, 7), 7);
  EXPECT_EQ(nbt_read::int_or_default(snbt("{}"), "v", 9), 9);
}

// Typed arrays and lists both work and elements are widened to double. At least three are needed;
// a fourth is ignored in the result.
TEST(NbtRead, Vec3) {
  const std::vector<std::pair<std::string, std::optional<std::array<double, 3>>>> cases = {
      {"[1.5d,2.0d,3.0d]", std::array<double, 3>{1.5, 2, 3}},
      {"[1.5d,2.0d,3.0d,4.0d]", std::array<double, 3>{1.5, 2, 3}},
      {"[L;1L,2L,3L,4L]", std::array<double, 3>{1, 2, 3}},
      {"[B;-1b,2b,3b]", std::array<double, 3>{-1, 2, 3}},
      {"[I;1,2,3]", std::array<double, 3>{1, 2, 3}},
      {"[1.0d,2.0d]", std::nullopt},
      {"[I;1,2]", std::nullopt},
      {"['a','b','c']", std::nullopt},
      {"5", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(nbt_read::vec3(value_of(text)), expected) << text;
  // Every element must be numeric, not only the first three.
  const NbtTag mixed{NbtList{
      TagId::Int, {NbtTag(std::int32_t{1}), NbtTag(std::int32_t{2}), NbtTag(std::int32_t{3}), testing::str("x")}}};
  EXPECT_EQ(nbt_read::vec3(mixed), std::nullopt);
}

TEST(NbtRead, UniqueChild) {
  const NbtTag twice = Compound{{"Motion", value_of("[0.0d,0.0d,0.0d]")},
                                {"Motion", value_of("[1.0d,0.0d,0.0d]")},
                                {"Pos", value_of("[2.0d,0.0d,0.0d]")}};
  // Duplicates are an error just for the name asked for, so Pos can still be read from the same
  // compound.
  EXPECT_EQ(error_of(nbt_read::unique_child(twice, "Motion")), "duplicate Motion fields cannot be saved safely");
  const auto pos = nbt_read::unique_child(twice, "Pos");
  // Two checks are needed: the result may hold an error, and a successful result may hold a null
  // pointer when the child is absent, as Rotation shows below.
  ASSERT_TRUE(pos && *pos);
  EXPECT_EQ(**pos, value_of("[2.0d,0.0d,0.0d]"));
  EXPECT_EQ(nbt_read::unique_child(twice, "Rotation"), nullptr);
  EXPECT_EQ(error_of(nbt_read::unique_child(value_of("1"), "Pos")), "Pos parent is not a compound");
}

// Wraps a base effect in the given number of outer ones, built from the inside out. With hidden =
// 2 the result is an outer effect holding an outer effect holding the base one.
NbtTag nested_effects(std::size_t hidden) {
  NbtTag effect = snbt("{amplifier:1,duration:100}");
  for (std::size_t i = 0; i < hidden; ++i) {
    NbtTag outer = snbt("{amplifier:2,duration:50}");
    // The inner effect is moved into its wrapper first; the next line then reuses the variable for
    // the wrapper.
    std::get<NbtCompound>(outer.value).entries.push_back({tarn::from_str("hidden_effect"), std::move(effect)});
    effect = std::move(outer);
  }
  return effect;
}

TEST(NbtRead, EffectInstance) {
  // The limit counts hidden effects below the outermost: 256 are accepted and 257 are refused.
  const auto deepest = nbt_read::effect_instance(nested_effects(256), 0);
  ASSERT_TRUE(deepest) << deepest.error().to_string();
  std::size_t depth = 0;
  for (const SavedEffectInstance* e = &*deepest; e->hidden; e = e->hidden.get()) ++depth;
  EXPECT_EQ(depth, 256u);
  EXPECT_EQ(error_of(nbt_read::effect_instance(nested_effects(257), 0)), "status effect nesting is too deep");

  // Copying has to carry the hidden chain along, here at its greatest permitted depth.
  const auto copy = *deepest;
  EXPECT_EQ(copy, *deepest);

  struct Case {
    std::string text;
    std::string error;
    // The defaults from here on are what an empty compound reads as, so a row spells out just the
    // fields up to the last one that differs.
    std::uint8_t amplifier = 0;
    std::int32_t duration = 0;
    bool ambient = false, particles = true, icon = true;
  };
  // Amplifiers keep their low byte, so 300 becomes 300 - 256 = 44. An absent show_icon follows
  // show_particles, which is why hiding particles also hides the icon unless the icon is set
  // itself. An error inside a hidden effect fails the whole read.
  const std::vector<Case> cases = {
      {"{}", testing::kSuccess},
      {"{amplifier:300,duration:-1,ambient:2b}", testing::kSuccess, 44, -1, true},
      {"{show_particles:0b}", testing::kSuccess, 0, 0, false, false, false},
      {"{show_particles:0b,show_icon:1b}", testing::kSuccess, 0, 0, false, false, true},
      {"{amplifier:'x'}", "invalid amplifier"},
      {"{show_icon:[]}", "invalid show_icon"},
      {"{hidden_effect:5}", "status effect is not a compound"},
      {"{hidden_effect:{duration:'x'}}", "invalid duration"},
  };
  for (const Case& c : cases) {
    const auto effect = nbt_read::effect_instance(snbt(c.text), 0);
    EXPECT_EQ(error_of(effect), c.error) << c.text;
    if (!effect) continue;
    EXPECT_EQ(effect->amplifier, c.amplifier) << c.text;
    EXPECT_EQ(effect->duration, c.duration) << c.text;
    EXPECT_EQ(effect->ambient, c.ambient) << c.text;
    EXPECT_EQ(effect->show_particles, c.particles) << c.text;
    EXPECT_EQ(effect->show_icon, c.icon) << c.text;
  }
  EXPECT_EQ(error_of(nbt_read::effect_instance(value_of("1"), 0)), "status effect is not a compound");
}

// Doubles are judged after rounding to float. 1.0000000596046448 is 1 + 2^-24, halfway to the next
// float, and rounds to 1; the next double up does not. Likewise -2^-150 rounds to negative zero
// and passes, while one step further rounds to a negative float. Integers are accepted by value,
// so 1 passes and 2 fails.
TEST(NbtRead, UnitFraction) {
  const std::vector<std::pair<NbtTag, bool>> cases = {
      {NbtTag(1.00000001), true},
      {NbtTag(1.001), false},
      {NbtTag(1.0000000596046448), true},
      {NbtTag(std::nextafter(1.0000000596046448, 2.0)), false},
      {NbtTag(-7.006492321624085e-46), true},
      {NbtTag(std::nextafter(-7.006492321624085e-46, -1.0)), false},
      {NbtTag(-0.0), true},
      {NbtTag(-0.0f), true},
      {NbtTag(std::nextafter(0.0f, -1.0f)), false},
      {NbtTag(std::numeric_limits<double>::quiet_NaN()), false},
      {NbtTag(std::int8_t{1}), true},
      {NbtTag(std::int64_t{2}), false},
      {NbtTag(0.5f), true},
      {testing::str("0.5"), false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(nbt_read::is_unit_fraction(cases[i].first), cases[i].second) << i;
}

TEST(NbtRead, LockPieces) {
  // Lock data may contain nothing but the custom data component under its full name: the short key
  // "custom_data" is refused like a foreign component. Duplicates are caught at both levels.
  const std::vector<std::pair<NbtTag, std::string>> faults = {
      {value_of("1"), "block entity or item is not a compound"},
      {Compound{{"components", snbt("{}")}, {"components", snbt("{}")}}, "duplicate components fields"},
      {snbt("{components:5}"), "invalid lock components"},
      {snbt("{components:{'voxelmoor:custom_name':'x'}}"), "unsupported lock components"},
      {snbt("{components:{custom_data:{}}}"), "unsupported lock components"},
      {Compound{{"components", Compound{{"voxelmoor:custom_data", snbt("{}")}, {"voxelmoor:custom_data", snbt("{}")}}}},
       "duplicate voxelmoor:custom_data fields"},
  };
  for (const auto& [tag, message] : faults) EXPECT_EQ(error_of(nbt_read::lock_custom_data(tag, "components")), message);
  // A missing field and an empty compound both mean that there is no lock data, which is a null
  // pointer and not an error.
  EXPECT_EQ(nbt_read::lock_custom_data(snbt("{}"), "components"), nullptr);
  EXPECT_EQ(nbt_read::lock_custom_data(snbt("{predicates:{}}"), "predicates"), nullptr);
  const NbtTag lock = snbt("{predicates:{'voxelmoor:custom_data':{a:1}}}");
  const auto found = nbt_read::lock_custom_data(lock, "predicates");
  ASSERT_TRUE(found && *found);
  EXPECT_EQ(**found, snbt("{a:1}"));

  // Text is parsed as SNBT into a value that the result has to keep itself, since no such tag
  // exists in the input.
  const auto parsed = nbt_read::custom_data_predicate(testing::str("{a:1}"));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->get(), snbt("{a:1}"));
  const NbtTag compound = snbt("{b:2}");
  const auto borrowed = nbt_read::custom_data_predicate(compound);
  ASSERT_TRUE(borrowed);
  // Comparing addresses shows that a compound is borrowed, not copied, so it must outlive the
  // result.
  EXPECT_EQ(&borrowed->get(), &compound);
  EXPECT_FALSE(nbt_read::custom_data_predicate(testing::str("{a:")));
  EXPECT_EQ(error_of(nbt_read::custom_data_predicate(value_of("1"))), "invalid custom data predicate");
}

TEST(NbtRead, PushComponent) {
  NbtEntries entries;
  nbt_read::push_component(entries, "voxelmoor:custom_data", NbtTag(std::int32_t{1}));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(tarn::eq_str(entries[0].name, "voxelmoor:custom_data"));
  // A key that is no valid identifier ends the process. The death test runs the call in a child
  // process, so the entries here are untouched.
  EXPECT_DEATH(nbt_read::push_component(entries, "Not Valid", NbtTag()), "valid component identifier");
}

TEST(SessionError, AbsentValuesBecomeErrors) {
  const int value = 3;
  EXPECT_EQ(*session_error::require_some(&value, "m").value(), 3);
  // The cast gives the null a pointee type, which a bare nullptr lacks.
  EXPECT_EQ(error_of(session_error::require_some(static_cast<const int*>(nullptr), "no value")), "no value");
  EXPECT_EQ(error_of(session_error::require_flag(std::optional<int>{}, "no flag")), "no flag");
  EXPECT_EQ(session_error::require_pair(std::optional<std::pair<int, int>>{{1, 2}}, "m"), (std::pair{1, 2}));
  EXPECT_EQ(error_of(session_error::require_active_item_tags(static_cast<const int*>(nullptr))),
            "active item tags are unavailable");
  // The name passed in is appended to the message to show which neighbor failed.
  EXPECT_EQ(error_of(session_error::require_fence_support(std::optional<int>{}, "glass pane")),
            "unsupported fence neighbor support: glass pane");
}

}  // namespace
}  // namespace loam
