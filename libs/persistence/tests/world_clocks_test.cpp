/*
 * Tests turning a world clocks document into clock states and writing states back, either as a
 * fresh document or over an existing one. Documents are built in memory as NBT compounds, so no
 * files are involved. Decoding fills in defaults and converts number types, while writing keeps
 * what it does not own; a round trip through both must give the same states. Faults are compared
 * by exact message.
 */
#include "persistence/world_clocks.h"

#include <gtest/gtest.h>

#include <limits>

#include "testing/nbt_builder.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using testing::Compound;
using testing::str;

using testing::error_of;

// The version is taken as a tag, not a number, so a test can also pass one of the wrong integer
// type.
NbtRoot clocks_root(Compound data, NbtTag version = std::int32_t{5023}) {
  return NbtRoot{u"", Compound{{"DataVersion", version}, {"data", data}}};
}

DimensionId id(std::string_view text) { return DimensionId::parse(text).value(); }

// Only total_ticks is required: a clock without the rest gets partial tick 0, rate 1 and not
// paused. Other number types are converted, so 1e30 is clamped to the largest 64-bit value and a
// paused value of 2.0 counts as true.
TEST(WorldClocksDecode, ClocksWithDefaultsAndConversions) {
  auto clocks = world_clocks::decode(clocks_root(Compound{
      {"voxelmoor:day", Compound{{"total_ticks", std::int64_t{24000}}}},
      {"moon", Compound{{"total_ticks", 1e30}, {"rate", 0.5}, {"partial_tick", std::int32_t{0}}, {"paused", 2.0f}}}}));
  ASSERT_TRUE(clocks) << clocks.error().to_string();
  // The key was "voxelmoor:day", but a bare "day" finds it, because parsing an identifier supplies
  // the default namespace.
  EXPECT_EQ(clocks->at(id("day")), (ClockState{24000, 0.0f, 1.0f, false}));
  EXPECT_EQ(clocks->at(id("moon")), (ClockState{std::numeric_limits<std::int64_t>::max(), 0.0f, 0.5f, true}));
}

TEST(WorldClocksDecode, Faults) {
  struct Case {
    NbtRoot root;
    std::string_view message;
  };
  // A 16-bit 5023 is refused although its value is right, so the version's type matters too.
  // "voxelmoor:day" and "day" are one clock once parsed, which makes them duplicates, and the
  // message names the second key as it was written.
  const Case cases[] = {
      {clocks_root(Compound{}, std::int16_t{5023}), "world clocks document is missing integer DataVersion"},
      {clocks_root(Compound{}, std::int32_t{1}), "unsupported world clocks DataVersion 1; expected 5023"},
      {NbtRoot{u"", Compound{{"DataVersion", std::int32_t{5023}}, {"data", std::int32_t{0}}}},
       "world clocks data must be a compound"},
      {clocks_root(Compound{{"day", Compound{{"total_ticks", 1}, {"rate", std::int32_t{0}}}}}),
       "clock day rate must be positive"},
      {clocks_root(Compound{{"day", Compound{{"total_ticks", 1}, {"rate", str("fast")}}}}), "invalid clock rate"},
      {clocks_root(Compound{{"day", Compound{{"total_ticks", 1}, {"partial_tick", str("")}}}}), "invalid partial_tick"},
      {clocks_root(Compound{{"day", Compound{{"total_ticks", 1}, {"paused", str("")}}}}), "invalid clock paused state"},
      {clocks_root(Compound{{"day", Compound{{"rate", 1.0f}}}}), "clock day is missing total_ticks"},
      {clocks_root(Compound{{"day", std::int32_t{1}}}), "clock day must be a compound"},
      {clocks_root(Compound{{"voxelmoor:day", Compound{{"total_ticks", 1}}}, {"day", Compound{{"total_ticks", 2}}}}),
       "duplicate clock day"},
      {clocks_root(Compound{{"Day", Compound{{"total_ticks", 1}}}}),
       "invalid clock identifier: invalid dimension path"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(world_clocks::decode(c.root)), c.message);
}

TEST(WorldClocksWriter, FreshDocumentAndOrder) {
  auto empty = world_clocks::document_from_states({});
  ASSERT_TRUE(empty) << empty.error().to_string();
  EXPECT_EQ(empty->name, u"");
  EXPECT_EQ(empty->tag, (Compound{{"DataVersion", std::int32_t{5023}}, {"data", Compound{}}}.build()));
  EXPECT_TRUE(world_clocks::decode(*empty)->empty());

  const ClockStates states = {{id("b:night"), {5, 0.25f, 2.0f, true}}, {id("a:day"), {7, 0.0f, 1.0f, false}}};
  auto written = world_clocks::document_from_states(states);
  ASSERT_TRUE(written) << written.error().to_string();
  // This reference points into written, which must stay alive and unchanged while entries is used.
  const auto& entries = written->tag.compound_get("data")->compound()->entries;
  ASSERT_EQ(entries.size(), 2u);
  // The states were listed with "b:night" first, so the written order follows the identifier and
  // not the listing.
  EXPECT_EQ(entries[0].name, u"a:day");
  EXPECT_EQ(world_clocks::decode(*written).value(), states);
  // A rate of zero is refused when writing as well, so the writer cannot produce a document that
  // decoding would reject for it.
  EXPECT_EQ(error_of(world_clocks::document_from_states({{id("day"), {0, 0.0f, 0.0f, false}}})),
            "clock rate must be positive");
}

TEST(WorldClocksWriter, KeepsOtherFieldsAndMovesTheClockToTheEnd) {
  const NbtRoot original = clocks_root(Compound{
      {"voxelmoor:day", Compound{{"x", str("keep")}, {"paused", std::int8_t{1}}, {"total_ticks", std::int64_t{1}}}},
      {"voxelmoor:moon", Compound{{"total_ticks", std::int64_t{2}}}}});
  // This copy is what proves that applying states returns a new document and leaves its input
  // alone.
  const NbtRoot before = original;
  auto applied = world_clocks::apply_states(original, {{id("day"), {99, 0.5f, 3.0f, false}}});
  ASSERT_TRUE(applied) << applied.error().to_string();
  EXPECT_EQ(original, before);

  const NbtCompound& data = *applied->tag.compound_get("data")->compound();
  ASSERT_EQ(data.entries.size(), 2u);
  EXPECT_EQ(data.entries[1].name, u"voxelmoor:day");
  // The unknown field "x" survives, while the old paused and total_ticks are dropped and the four
  // state fields are written after it. The ticks go from 1 to 99 and paused from 1 to 0.
  EXPECT_EQ(data.entries[1].value, (Compound{{"x", str("keep")},
                                             {"total_ticks", std::int64_t{99}},
                                             {"partial_tick", 0.5f},
                                             {"rate", 3.0f},
                                             {"paused", std::int8_t{0}}}
                                        .build()));
}

TEST(WorldClocksWriter, Faults) {
  // No state is applied here, so the repeated field is found by checking the document itself, not
  // by replacing a clock.
  const NbtRoot twice = clocks_root(
      Compound{{"day", Compound{{"total_ticks", 1}, {"paused", std::int8_t{0}}, {"paused", std::int8_t{1}}}}});
  EXPECT_EQ(error_of(world_clocks::apply_states(twice, {})), "duplicate world clock paused");

  // A clock named by its path alone is not the entry a state writes, so both end up in the document.
  const NbtRoot short_name = clocks_root(Compound{{"day", Compound{{"total_ticks", 1}}}});
  EXPECT_EQ(error_of(world_clocks::apply_states(short_name, {{id("day"), {}}})), "duplicate clock voxelmoor:day");

  // With two data compounds there is no single place to write the clocks, so the document is
  // refused even when there are none to write.
  NbtRoot two_data{u"", Compound{{"DataVersion", std::int32_t{5023}}, {"data", Compound{}}, {"data", Compound{}}}};
  EXPECT_EQ(error_of(world_clocks::apply_states(two_data, {})), "duplicate world clocks data");
}

}  // namespace
}  // namespace loam
