/*
 * Runs the dimension timeline list reader over small in-memory data packs and compares what comes
 * out. Every timeline document carries its own name as its clock, so a result collapses into one
 * line of text: the clocks in list order, or the error message. Each test first adds its files,
 * then opens the pack as resources, then queries it with JSON fragments. The three tests cover
 * plain lists with their errors, tag expansion across packs, and the limits on that expansion.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "gamedata/environment/timelines.h"
#include "gamedata/tags/tests/test_data.h"
#include "testing/data_pack_fixture.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using gamedata_test::json_of;
using gamedata_test::tag_path;
using gamedata_test::timeline_file;
using testing::DataPackFixture;
using testing::error_of;


// A timeline document telling itself apart by its clock.
std::string timeline_lists_timeline_of(std::string_view name) {
  // Doubled braces are fmt escapes for single ones. The one track is empty because the list reader
  // checks only that "tracks" is an object whose keys are resource ids.
  return fmt::format(R"({{"clock":"{}","tracks":{{"visual/sky_color":{{}}}}}})", name);
}

// The clocks of the listed documents, in list order; or the error.
std::string clocks_of(GameResources& resources, std::string_view timelines) {
  // The fragment is spliced in as raw JSON, so a string case has to bring its own quotes, as in
  // "\"#twice\"".
  const nlohmann::json dimension = json_of(fmt::format(R"({{"timelines":{}}})", timelines));
  Result<TimelineList> list = timelines::parse_dimension_list(resources, dimension);
  if (!list) return list.error().to_string();
  std::string clocks;
  for (const nlohmann::json& document : *list) clocks += (clocks.empty() ? "" : " ") + document["clock"].get<std::string>();
  return clocks;
}

TEST(TimelineListsTest, ListsAndTheirErrors) {
  DataPackFixture data;
  data.file(timeline_file("a"), timeline_lists_timeline_of("a"))
      .file(timeline_file("b"), timeline_lists_timeline_of("b"))
      .file(timeline_file("list_tracks"), R"({"tracks":[]})")
      .file(timeline_file("upper_key"), R"({"tracks":{"Sky":{}}})")
      .file(timeline_file("broken"), R"({"tracks":)");
  GameResources resources = data.open();
  // A document without the member and a document that is no object both give an empty list, not an
  // error.
  EXPECT_EQ(timelines::parse_dimension_list(resources, json_of("{}"))->size(), 0u);
  EXPECT_EQ(timelines::parse_dimension_list(resources, json_of("[1]"))->size(), 0u);

  // "a" and "voxelmoor:a" parse to the same id, so the second is skipped and the order stays "a
  // b". A tag is accepted only as the whole value: inside a list "#a" is parsed as an id and
  // refused. An explicit null is a present member of the wrong type, unlike an absent one. With
  // ["a","missing"] the error replaces the document already read.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"(["a","voxelmoor:a","b"])", "a b"},
      {"[]", ""},
      {"[5]", "invalid timeline identifier"},
      {R"(["#a"])", "invalid resource path: #a"},
      {R"("a")", "dimension timelines must be a tag or list"},
      {R"("")", "dimension timelines must be a tag or list"},
      {R"({"a":1})", "dimension timelines must be a tag or list"},
      {"null", "dimension timelines must be a tag or list"},
      {R"(["a","missing"])", "missing timeline data/voxelmoor/timeline/missing.json"},
      {R"(["list_tracks"])", "invalid timeline tracks in data/voxelmoor/timeline/list_tracks.json"},
      {R"(["upper_key"])", "invalid resource path: Sky"},
      {R"("#nothing")", "missing timeline tag data/voxelmoor/tags/timeline/nothing.json"},
  };
  for (const auto& [timelines, expected] : cases) EXPECT_EQ(clocks_of(resources, timelines), expected) << timelines;
  // Only the start is compared, as the rest of the message comes from the JSON parser.
  EXPECT_TRUE(clocks_of(resources, R"(["broken"])").starts_with("invalid data/voxelmoor/timeline/broken.json: "));
}

TEST(TimelineListsTest, TagsExpandRecursively) {
  DataPackFixture data;
  data.file(timeline_file("a"), timeline_lists_timeline_of("a"))
      .file(timeline_file("b"), timeline_lists_timeline_of("b"))
      .file(timeline_file("c"), timeline_lists_timeline_of("c"))
      .file(tag_path("timeline", "shared"), R"({"values":["c","a"]})")
      .file(tag_path("timeline", "twice"), R"({"values":["b","#shared","#shared",{"id":"#absent","required":false}]})")
      .file(tag_path("timeline", "loop_a"), R"({"values":["a","#loop_b"]})")
      .file(tag_path("timeline", "loop_b"), R"({"values":["#loop_a"]})")
      .file(tag_path("timeline", "optional"), R"({"values":[{"id":"x","required":false},"a","x"]})")
      .file(tag_path("timeline", "broken"), R"({"values":[3]})")
      .file(tag_path("timeline", "layered"), R"({"values":["a"]})")
      .pack("upper")
      .file(tag_path("timeline", "layered"), R"({"replace":true,"values":["b"]})")
      .file(tag_path("timeline", "added"), R"({"values":["a"]})")
      .pack("top")
      .file(tag_path("timeline", "added"), R"({"values":["b","a"]})");
  GameResources resources = data.open();
  // b comes first, then the first #shared adds c and a. The second #shared is already expanded,
  // and #absent is not required, so neither adds anything.
  EXPECT_EQ(clocks_of(resources, R"("#twice")"), "b c a");
  // loop_a loads a and enters loop_b, which names loop_a while it is still open.
  EXPECT_EQ(clocks_of(resources, R"("#loop_a")"), "cyclic timeline tag");
  // The optional x is passed over without being remembered, so the later required x is looked up
  // again and fails.
  EXPECT_EQ(clocks_of(resources, R"("#optional")"), "missing timeline data/voxelmoor/timeline/x.json");
  // The upper pack's "replace" drops the a gathered from the pack below, leaving b.
  EXPECT_EQ(clocks_of(resources, R"("#layered")"), "b");
  // Without "replace" the copies are joined in pack order to a, b, a, and the repeated a is loaded
  // once.
  EXPECT_EQ(clocks_of(resources, R"("#added")"), "a b");
  const std::string broken = clocks_of(resources, R"("#voxelmoor:broken")");
  EXPECT_TRUE(broken.starts_with("invalid timeline tag data/voxelmoor/tags/timeline/broken.json: ")) << broken;
}

TEST(TimelineListsTest, TagExpansionIsBounded) {
  DataPackFixture data;
  data.file(timeline_file("a"), timeline_lists_timeline_of("a"));
  // Each tag names the next one twice: expanded anew at every reference this would take 2^40 steps.
  constexpr int kDoubling = 40;
  for (int i = 0; i < kDoubling; ++i)
    data.file(tag_path("timeline", fmt::format("d{}", i)), fmt::format(R"({{"values":["#d{0}","#d{0}"]}})", i + 1));
  data.file(tag_path("timeline", fmt::format("d{}", kDoubling)), R"({"values":["a"]})");
  // A chain: the root and 127 tags below it may be open at once, one more may not.
  constexpr int kChain = 128;
  // c0 to c127 each name their successor and c128 holds the timeline, which makes 129 tags in the
  // full chain.
  for (int i = 0; i < kChain; ++i)
    data.file(tag_path("timeline", fmt::format("c{}", i)), fmt::format(R"({{"values":["#c{}"]}})", i + 1));
  data.file(tag_path("timeline", fmt::format("c{}", kChain)), R"({"values":["a"]})");
  // Wide: the root and 4096 tags under it are one distinct tag too many.
  std::string wide;
  for (int i = 0; i < 4096; ++i) {
    wide += fmt::format(R"({}"#w{}")", i == 0 ? "" : ",", i);
    data.file(tag_path("timeline", fmt::format("w{}", i)), R"({"values":[]})");
  }
  data.file(tag_path("timeline", "wide"), fmt::format(R"({{"values":[{}]}})", wide));
  // Cutting after the first comma drops "#w0", leaving 4095 tags. With the root that is 4096
  // distinct tags, exactly the limit.
  data.file(tag_path("timeline", "narrower"), fmt::format(R"({{"values":[{}]}})", wide.substr(wide.find(',') + 1)));
  GameResources resources = data.open();
  EXPECT_EQ(clocks_of(resources, R"("#d0")"), "a");
  // Starting at c1 opens c1 to c128, which is 128 tags at once and just allowed. Starting at c0
  // makes c128 the 129th.
  EXPECT_EQ(clocks_of(resources, R"("#c1")"), "a");
  EXPECT_EQ(clocks_of(resources, R"("#c0")"), "timeline tag nesting is too deep");
  EXPECT_EQ(clocks_of(resources, R"("#wide")"), "too many nested timeline tags");
  // The tags are all empty, so success shows as an empty text.
  EXPECT_EQ(clocks_of(resources, R"("#narrower")"), "");
}

}  // namespace
}  // namespace loam
