/*
 * Tests how a model document is merged with its chain of parents and how the display settings are
 * then read from the result. Most tests keep their documents in memory behind a reader that counts
 * its calls, so they can also tell how many files a chain costs. Resolving yields one merged
 * document and a flag for the built-in generated model; reading the display is a second step that
 * checks types and ranges. The last test puts real game resources with a pack behind the same
 * resolver.
 */
#include "models/resolved_model.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "testing/test_resources.h"
#include "testing/game_folder.h"
#include "testing/result_text.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

using nlohmann::json;
using testing::error_of;

// Model documents by id path in the voxelmoor namespace, read through a reader that counts its reads.
struct Models {
  // The transparent comparison lets the reader look up a string_view without building a string.
  std::map<std::string, std::string, std::less<>> files;
  // Counts each call, also those that find nothing or fail.
  int reads = 0;

  Models& add(std::string_view path, std::string text) {
    // Adding a path again replaces its document, which the chain test uses to swap the end of its
    // chain.
    files[fmt::format("assets/voxelmoor/models/{}.json", path)] = std::move(text);
    return *this;
  }
  // The reader keeps a pointer to this object, so it must not be used after the object is gone or
  // moved.
  ModelReader reader() {
    return [this](std::string_view path) -> ReadResult {
      ++reads;
      // Stands for a read that fails, as distinct from a file that is absent: absence is a
      // successful read with an empty optional, and the resolver words the two differently.
      if (path == "assets/voxelmoor/models/broken.json") return fail("disk failure");
      const auto found = files.find(path);
      if (found == files.end()) return std::optional<Bytes>{};
      return std::optional<Bytes>(Bytes(found->second.begin(), found->second.end()));
    };
  }
  Result<ResolvedModel> resolve(std::string_view id) { return resolved_model::resolve_model(reader(), id); }
};

TEST(ResolveModel, ChildrenLayTheirEntriesOverTheParent) {
  Models models;
  models.add("block/cube", R"({"ambientocclusion": false, "elements": [1], "textures": {"all": "#side", "side": "a"},
                               "display": {"gui": {"rotation": [30, 45, 0]}}})");
  models.add("block/stone", R"({"parent": "block/cube", "elements": [2, 3], "textures": {"side": "block/stone"}})");
  const auto resolved = models.resolve("block/stone");
  ASSERT_TRUE(resolved) << resolved.error().to_string();
  EXPECT_FALSE(resolved->generated);
  // Textures are merged by key, so "all" survives from the parent while "side" is replaced. The
  // elements list is replaced whole, never joined. References such as #side are left as written,
  // and the parent entry itself does not appear in the result.
  EXPECT_EQ(resolved->document, json::parse(R"({"ambientocclusion": false, "elements": [2, 3],
                                                "textures": {"all": "#side", "side": "block/stone"},
                                                "display": {"gui": {"rotation": [30, 45, 0]}}})"));
  EXPECT_EQ(models.reads, 2);
}

TEST(ResolveModel, ChainLengthAndCyclesAreRefused) {
  Models models;
  // m0 to m126 each point to the next and m127 ends the chain: 128 documents, the longest chain
  // that is accepted.
  for (int i = 0; i < 127; ++i) models.add(fmt::format("m{}", i), fmt::format(R"({{"parent": "m{}"}})", i + 1));
  models.add("m127", R"({"textures": {"end": "block/end"}})");
  const auto longest = models.resolve("m0");
  ASSERT_TRUE(longest) << longest.error().to_string();
  EXPECT_EQ(longest->document, json::parse(R"({"textures": {"end": "block/end"}})"));

  // A 129th link fails, even the built-in one that reads no file.
  for (const char* last : {R"({"parent": "m128"})", R"({"parent": "builtin/generated"})"}) {
    models.add("m127", last).add("m128", "{}");
    // Counted from m0 the new last link is number 129. Counted from m1 the same chain has 128
    // links, so it still resolves.
    EXPECT_EQ(error_of(models.resolve("m0")), "model parent chain exceeds 128") << last;
    EXPECT_EQ(error_of(models.resolve("m1")), testing::kSuccess) << last;
  }

  models.add("self", R"({"parent": "voxelmoor:self"})");
  // The repeated id is written with its namespace, also where the document left it out, as in the
  // pair a and b below.
  EXPECT_EQ(error_of(models.resolve("self")), "cyclic model parent: voxelmoor:self");
  models.add("a", R"({"parent": "b"})").add("b", R"({"parent": "a"})");
  EXPECT_EQ(error_of(models.resolve("a")), "cyclic model parent: voxelmoor:a");
}

TEST(ResolveModel, BuiltInGeneratedModel) {
  Models models;
  models.add("item/stick", R"({"parent": "builtin/generated", "textures": {"layer0": "item/stick"}})");
  models.add("item/handheld", R"({"parent": "item/stick", "display": {"gui": {}}})");
  // An elements entry clears the generated flag even when the list is empty; its presence is what
  // counts.
  models.add("item/boxed", R"({"parent": "item/stick", "elements": []})");
  // The built-in parent is recognised with the namespace spelled out as well.
  models.add("item/side_lit", R"({"parent": "voxelmoor:builtin/generated", "gui_light": "side"})");

  const auto stick = models.resolve("item/handheld");
  ASSERT_TRUE(stick) << stick.error().to_string();
  EXPECT_TRUE(stick->generated);
  // Three layers meet here: gui_light and the particle reference come from the built-in model,
  // layer0 from item/stick and display from item/handheld.
  EXPECT_EQ(stick->document, json::parse(R"({"gui_light": "front", "display": {"gui": {}},
                                             "textures": {"particle": "#layer0", "layer0": "item/stick"}})"));
  EXPECT_EQ(ModelDisplay::read(*stick)->gui_light, GuiLight::Front);
  // The chain has three links but costs two reads, because the built-in model is not read from a
  // file.
  EXPECT_EQ(models.reads, 2);
  EXPECT_FALSE(models.resolve("item/boxed")->generated);
  const auto side_lit = models.resolve("item/side_lit");
  ASSERT_TRUE(side_lit);
  EXPECT_TRUE(side_lit->generated);
  // The document's own gui_light lies over the "front" of the built-in model.
  EXPECT_EQ(ModelDisplay::read(*side_lit)->gui_light, GuiLight::Side);
  // The built-in id can also be asked for directly, although no document of that name was added.
  EXPECT_TRUE(models.resolve("builtin/generated")->generated);
}

TEST(ResolveModel, DisplayContextsAreReplacedWholeAndRightHandsStandForLeftHands) {
  Models models;
  // The parent sets only left hands and the child sets right hands, which shows whether an
  // inherited left hand outlives a right hand given further down the chain.
  models.add("parent", R"({"display": {
      "thirdperson_lefthand": {"rotation": [1, 1, 1]},
      "firstperson_lefthand": {"rotation": [2, 2, 2]},
      "gui": {"rotation": [0, 45, 0], "translation": [0, 16, 0], "scale": [2, 2, 2]}}})");
  models.add("child", R"({"parent": "parent", "display": {
      "thirdperson_righthand": {"rotation": [3, 3, 3]},
      "firstperson_righthand": {"rotation": [4, 4, 4]},
      "firstperson_lefthand": {"rotation": [5, 5, 5]},
      "gui": {"rotation": [10, 20, 30]}}})");
  const auto child = models.resolve("child");
  ASSERT_TRUE(child) << child.error().to_string();
  const auto display = ModelDisplay::read(*child);
  ASSERT_TRUE(display) << display.error().to_string();
  EXPECT_EQ(display->thirdperson_righthand.rotation, (std::array<float, 3>{3, 3, 3}));
  // The child gives no third-person left hand, so its right hand (3, 3, 3) stands in and displaces
  // the parent's (1, 1, 1).
  EXPECT_EQ(display->thirdperson_lefthand.rotation, (std::array<float, 3>{3, 3, 3}));
  EXPECT_EQ(display->firstperson_righthand.rotation, (std::array<float, 3>{4, 4, 4}));
  // A left hand given by the child itself is kept; the right hand stands in only where there is
  // none at that level.
  EXPECT_EQ(display->firstperson_lefthand.rotation, (std::array<float, 3>{5, 5, 5}));
  // The child's gui entry has just a rotation. The parent's translation and scale are not carried
  // over, so those two fall back to 0 and 1.
  EXPECT_EQ(display->gui, (DisplayTransform{{0, 0, 0}, {10, 20, 30}, {1, 1, 1}}));
  EXPECT_EQ(display->ground, DisplayTransform{});
  EXPECT_EQ(display->gui_light, GuiLight::Side);
}

TEST(ResolveModel, FailuresOfTheChain) {
  Models models;
  models.add("display_array", R"({"display": []})");
  models.add("textures_text", R"({"textures": "block/stone"})");
  models.add("parent_number", R"({"parent": 5})");
  models.add("parent_invalid", R"({"parent": "Bad Id"})");
  models.add("array", R"([1, 2])");
  models.add("not_json", R"({"parent": )");
  models.add("orphan", R"({"parent": "absent", "display": 5})");
  models.add("over_broken", R"({"parent": "broken"})");
  // Expected texts for bad ids are taken from the id parser itself, so these rows check that its
  // error is passed on unchanged.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"display_array", "model display must be an object"},
      {"textures_text", "model textures must be an object"},
      {"parent_number", "model parent must be a resource identifier"},
      {"parent_invalid", error_of(ResourceId::parse("Bad Id"))},
      {"array", "model assets/voxelmoor/models/array.json must be an object"},
      {"absent", "missing model assets/voxelmoor/models/absent.json"},
      // The parent is resolved before the document's own entries are merged.
      {"orphan", "missing model assets/voxelmoor/models/absent.json"},
      {"over_broken", "disk failure"},
      {"Not:An:Id", error_of(ResourceId::parse("Not:An:Id"))},
  };
  for (const auto& [id, expected] : cases) EXPECT_EQ(error_of(models.resolve(id)), expected) << id;

  // Kept out of the table because this error has two parts: a fixed message that names the file,
  // and the JSON parser's own error as its one cause.
  const auto invalid = models.resolve("not_json");
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().message(), "invalid model JSON assets/voxelmoor/models/not_json.json");
  EXPECT_EQ(invalid.error().causes().size(), 1u);

  // The visited chain is as given again afterwards.
  std::vector<ResourceId> visited = {{"voxelmoor", "elsewhere"}};
  // This resolve fails on the missing parent, so the check covers the failing path: whatever the
  // call put on the list has to be taken off before the error returns.
  EXPECT_EQ(error_of(resolved_model::resolve_model_parents(models.reader(), {"voxelmoor", "orphan"}, visited)),
            "missing model assets/voxelmoor/models/absent.json");
  EXPECT_EQ(visited, (std::vector<ResourceId>{{"voxelmoor", "elsewhere"}}));
}

TEST(DisplayTransform, VectorsAreReadClampedAndChecked) {
  const auto parse = [](std::string_view text) {
    const json value = json::parse(text);
    return DisplayTransform::parse(&value);
  };
  EXPECT_EQ(*DisplayTransform::parse(nullptr), DisplayTransform{});
  // Translation is divided by 16 and then held to 5 either way: 100 / 16 = 6.25 becomes 5, and -8
  // / 16 gives -0.5. Scale is held to 4 either way without division. Rotation is neither divided
  // nor limited, so 720 and -1e30 pass as they are.
  EXPECT_EQ(*parse(R"({"translation": [0, 100, -8], "rotation": [720, -1e30, 5], "scale": [10, 0, -10]})"),
            (DisplayTransform{{0, 5, -0.5f}, {720, -1e30f, 5}, {4, 0, -4}}));
  // 1e39 is a valid JSON number but lies beyond the range of float, so it becomes infinite on
  // conversion and fails the finite test.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"([1, 2, 3])", "display transform must be an object"},
      {R"({"translation": 5})", "display vector must be an array"},
      {R"({"rotation": [1, 2]})", "display vector must have three coordinates"},
      {R"({"scale": [1, "2", 3]})", "display coordinate must be a number"},
      {R"({"scale": [1, 1e39, 3]})", "display coordinate must be finite"},
      // Each coordinate passes both tests before the next is looked at.
      {R"({"scale": [1e39, "2", 3]})", "display coordinate must be finite"},
      // Translation is read before rotation.
      {R"({"rotation": [1], "translation": [true, 0, 0]})", "display coordinate must be a number"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(error_of(parse(text)), expected) << text;
}

TEST(ModelDisplay, ReadsTheSixContextsThenTheGuiLight) {
  const auto read = [](std::string_view text) { return ModelDisplay::read(ResolvedModel{json::parse(text), false}); };
  EXPECT_EQ(*read("{}"), ModelDisplay{});
  EXPECT_EQ(error_of(read(R"({"gui_light": "Front"})")), "unsupported GUI light mode");
  EXPECT_EQ(error_of(read(R"({"gui_light": 1})")), "unsupported GUI light mode");
  // Both entries are bad here. The display error is the one reported, since the contexts are read
  // before the GUI light.
  EXPECT_EQ(error_of(read(R"({"gui_light": "Front", "display": {"gui": {"scale": 1}}})")),
            "display vector must be an array");
  EXPECT_EQ(read(R"({"display": {"ground": {"scale": [0.5, 0.5, 0.5]}}})")->ground.scale,
            (std::array<float, 3>{0.5f, 0.5f, 0.5f}));
}

TEST(ResolveModel, ReadsThroughTheGameResources) {
  testing::TempDir dir;
  testing::GameFolderBuilder game;
  game.client_entry("assets/voxelmoor/models/block/cube.json", R"({"textures": {"all": "block/archive"}})")
      .client_entry("assets/voxelmoor/models/block/stone.json", R"({"parent": "block/cube"})");
  const auto pack = testing::PackBuilder()
                        .metadata(R"({"pack":{}})")
                        .file("assets/voxelmoor/models/block/cube.json", R"({"textures": {"all": "block/pack"}})")
                        .write_folder(dir / "pack");
  const GameResources resources = test_support::open_resources(dir, game, {pack});
  // The child comes from the client archive and its parent from the pack, which shows that each
  // link is looked up in the whole stack and not just in the source that held the child.
  const auto resolved = resolved_model::resolve_model(resolved_model::asset_reader(resources), "block/stone");
  ASSERT_TRUE(resolved) << resolved.error().to_string();
  EXPECT_EQ(resolved->document, json::parse(R"({"textures": {"all": "block/pack"}})"));
}

}  // namespace
}  // namespace loam
