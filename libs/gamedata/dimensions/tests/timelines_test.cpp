/*
 * Tests the readers for timelines, time markers, world clocks and a dimension type's default
 * clock. Timeline documents are read by two separate loaders, one for clocks and periods and one
 * for markers; errors_of runs both over the same document to show which faults each of them
 * notices. The remaining tests cover clashes between files, files hidden by a pack filter, and the
 * clock lookups. A result without an error reads as "<success>" through error_of.
 */
#include "gamedata/environment/timelines.h"

#include <gtest/gtest.h>

#include "gamedata/dimensions/dimension_type.h"
#include "gamedata/environment/world_clocks.h"
#include "gamedata/tags/tests/test_data.h"
#include "testing/data_pack_fixture.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using gamedata_test::id;
using testing::DataPackFixture;
using testing::error_of;

// Gives the pack path of a timeline in the voxelmoor namespace; the path argument also becomes the
// path of its identifier.
std::string timeline(std::string_view path) { return fmt::format("data/voxelmoor/timeline/{}.json", path); }

// The first error of both timeline readers over one document.
std::pair<std::string, std::string> errors_of(std::string_view document) {
  DataPackFixture data;
  data.file(timeline("t"), document);
  const GameResources resources = data.open();
  // Each loader returns its own result, so a failure in the first does not hide what the second
  // reports.
  return {error_of(timelines::load_definitions(resources)), error_of(time_markers::load(resources))};
}

TEST(TimelinesTest, ClocksPeriodsAndMarkers) {
  DataPackFixture data;
  // The line break falls between JSON tokens and is plain whitespace to the parser. A marker may
  // be a bare tick number or an object with ticks, and 23999 is the last tick allowed in a period
  // of 24000.
  data.file(timeline("day"), R"({"clock":"overworld","period_ticks":24000,"time_markers":{"noon":6000,
            "voxelmoor:dusk":{"ticks":12000,"show_in_commands":true},"last":23999}})");
  // No period is given, so there is no period to bound the marker, and the largest 32-bit value is
  // accepted.
  data.file(timeline("moon"), R"({"clock":"moon","time_markers":{"noon":2147483647},"tracks":{}})");
  data.file(timeline("plain"), R"({"clock":"overworld"})");
  const GameResources resources = data.open();
  auto definitions = timelines::load_definitions(resources);
  ASSERT_TRUE(definitions) << definitions.error().to_string();
  // A timeline without a period is stored with an empty optional rather than a default length.
  EXPECT_EQ(*definitions, (TimelineMap{{id("day"), {id("overworld"), 24000}},
                                       {id("moon"), {id("moon"), std::nullopt}},
                                       {id("plain"), {id("overworld"), std::nullopt}}}));
  auto markers = time_markers::load(resources);
  ASSERT_TRUE(markers) << markers.error().to_string();
  // Markers are keyed by clock and name together, which lets noon exist on both overworld and
  // moon. Each one carries the period of its timeline beside its tick. The plain timeline has no
  // markers and adds nothing.
  EXPECT_EQ(*markers, (TimeMarkerMap{{{id("overworld"), id("dusk")}, {24000, 12000}},
                                     {{id("overworld"), id("last")}, {24000, 23999}},
                                     {{id("overworld"), id("noon")}, {24000, 6000}},
                                     {{id("moon"), id("noon")}, {std::nullopt, 2147483647}}}));
}

TEST(TimelinesTest, StrictErrors) {
  // The marker loader needs a clock only if the document has time_markers, so a missing clock
  // passes there when they are absent. Integers have two limits: 18446744073709551615 does not fit
  // 64 signed bits and is "not an integer", while 3000000000 does but is too large for 32. A tick
  // must be at least 0 and below the period, so 24000 of 24000 is outside. "a" and "voxelmoor:a"
  // are the same name and clash within one file.
  const std::tuple<std::string_view, std::string_view, std::string_view> cases[] = {
      // document, load_definitions, time_markers::load
      {R"({"tracks":{}})", "timeline clock is missing", "<success>"},
      {R"({"clock":5,"time_markers":{}})", "timeline clock is missing", "timeline clock is missing"},
      {R"({"clock":"c","period_ticks":0})", "period_ticks must be positive", "<success>"},
      {R"({"clock":"c","period_ticks":-5})", "period_ticks must be positive", "<success>"},
      {R"({"clock":"c","period_ticks":24000.0})", "period_ticks must be an integer", "<success>"},
      {R"({"clock":"c","period_ticks":18446744073709551615})", "period_ticks must be an integer", "<success>"},
      {R"({"clock":"c","period_ticks":3000000000})", "number too large to fit in target type", "<success>"},
      {R"({"clock":"c","period_ticks":-3000000000})", "number too small to fit in target type", "<success>"},
      {R"({"clock":"c","time_markers":[]})", "<success>", "time_markers must be an object"},
      {R"({"clock":"c","time_markers":{"a":{"ticks":1,"show_in_commands":1}}})", "<success>",
       "show_in_commands must be a boolean"},
      {R"({"clock":"c","time_markers":{"a":{}}})", "<success>", "time marker ticks are missing"},
      {R"({"clock":"c","time_markers":{"a":1.5}})", "<success>", "time marker ticks must be an integer"},
      {R"({"clock":"c","time_markers":{"a":-1}})", "<success>", "time marker is outside its timeline"},
      {R"({"clock":"c","period_ticks":24000,"time_markers":{"a":24000}})", "<success>",
       "time marker is outside its timeline"},
      {R"({"clock":"c","time_markers":{"a":2147483648}})", "<success>", "number too large to fit in target type"},
      {R"({"clock":"c","time_markers":{"a":1,"voxelmoor:a":2}})", "<success>",
       "duplicate time marker in data/voxelmoor/timeline/t.json"},
  };
  for (const auto& [document, definitions, markers] : cases) {
    const auto [first, second] = errors_of(document);
    EXPECT_EQ(first, definitions) << document;
    EXPECT_EQ(second, markers) << document;
  }
  EXPECT_TRUE(errors_of("{").first.starts_with("invalid timeline data/voxelmoor/timeline/t.json: "));
}

TEST(TimelinesTest, DuplicatesAcrossTimelinesAndHiddenFiles) {
  DataPackFixture data;
  // Timelines a and b put day on the same clock, which is an error even though the ticks differ,
  // and the message names b. The third file uses the name on clock d and does not clash.
  data.file(timeline("a"), R"({"clock":"c","time_markers":{"day":1}})");
  data.file(timeline("b"), R"({"clock":"c","time_markers":{"day":2}})");
  data.file(timeline("other"), R"({"clock":"d","time_markers":{"day":2}})");
  EXPECT_EQ(error_of(time_markers::load(data.open())), "duplicate time marker in data/voxelmoor/timeline/b.json");

  // A pack filter hides the file from reads and listings alike.
  DataPackFixture filtered;
  // The numeric clock would make load_definitions fail if this file were read, so success there
  // shows that it was skipped.
  filtered.file(timeline("hidden"), R"({"clock":5})");
  // The top pack adds no timeline of its own; its filter blocks the paths matching timeline/.* in
  // the voxelmoor namespace of the pack below.
  filtered.pack("top", testing::PackForm::Folder,
                R"({"pack":{"description":""},"filter":{"block":[{"namespace":"voxelmoor","path":"timeline/.*"}]}})");
  const GameResources resources = filtered.open();
  EXPECT_EQ(error_of(timelines::load_definitions(resources)), "<success>");
  EXPECT_EQ(error_of(time_markers::load(resources)), "<success>");
}

TEST(WorldClocksTest, DocumentsMustBeObjects) {
  DataPackFixture data;
  // A clock is known by its file path alone. Whatever the object contains is ignored, and clocks
  // from other namespaces are collected too.
  data.file("data/voxelmoor/world_clock/overworld.json", "{}");
  data.file("data/extra/world_clock/moon.json", R"({"anything":[1]})");
  auto clocks = world_clocks::load(data.open());
  ASSERT_TRUE(clocks) << clocks.error().to_string();
  EXPECT_EQ(*clocks, (std::set<ResourceId>{id("extra:moon"), id("overworld")}));
  // The fixture keeps its earlier files, so opening it again shows that one bad document fails the
  // whole load although two valid clocks are present.
  data.file("data/voxelmoor/world_clock/bad.json", "[]");
  EXPECT_EQ(error_of(world_clocks::load(data.open())),
            "invalid world clock data/voxelmoor/world_clock/bad.json: world clock must be an object");
}

TEST(DimensionTypeTest, DefaultClock) {
  DataPackFixture data;
  // None of these documents has has_skylight, which the full record parser demands; reading the
  // default clock does not depend on it.
  data.file("data/voxelmoor/dimension_type/overworld.json", R"({"default_clock":"overworld","x":1})");
  data.file("data/voxelmoor/dimension_type/plain.json", R"({})");
  data.file("data/voxelmoor/dimension_type/number.json", R"({"default_clock":5})");
  data.file("data/voxelmoor/dimension_type/list.json", R"([])");
  data.file("data/voxelmoor/dimension_type/broken.json", R"({)");
  const GameResources resources = data.open();
  auto clock = dimension_type::default_clock_of(resources, "overworld");
  // There are two layers to test before the double dereference: the result may hold an error, and
  // a successful result may hold no clock.
  ASSERT_TRUE(clock && *clock);
  EXPECT_EQ(**clock, id("overworld"));
  // A type without default_clock is a success with an empty optional, whereas a value that is not
  // a string is an error.
  auto none = dimension_type::default_clock_of(resources, "voxelmoor:plain");
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  EXPECT_EQ(error_of(dimension_type::default_clock_of(resources, "number")),
            "default_clock must be a resource identifier");
  EXPECT_EQ(error_of(dimension_type::default_clock_of(resources, "list")),
            "dimension type data/voxelmoor/dimension_type/list.json must be an object");
  EXPECT_EQ(error_of(dimension_type::default_clock_of(resources, "gone")),
            "missing dimension type data/voxelmoor/dimension_type/gone.json");
  EXPECT_TRUE(error_of(dimension_type::default_clock_of(resources, "broken"))
                  .starts_with("invalid dimension type data/voxelmoor/dimension_type/broken.json: "));
  // Called directly on a JSON value the parser has no file to name, so its message lacks the path
  // that default_clock_of includes for list.json.
  EXPECT_EQ(error_of(dimension_type::parse_default_clock(nlohmann::json::array())), "dimension type must be an object");
}

}  // namespace
}  // namespace loam
