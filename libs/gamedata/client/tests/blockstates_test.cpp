/*
 * Checks how a blockstate document and a state's properties select models, for meshing and for
 * items. The meshing tests serve files from an in-memory map through Files::reader, while the
 * items test opens a DataPackFixture. meshing_error holds the common setup, one lamp document plus
 * the cube model, so that table cases can vary the document alone. The later tests look at the
 * baked groups and at the context added when a model fails.
 */
#include "gamedata/client/blockstates.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "testing/data_pack_fixture.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using testing::error_of;

// Only the up and north faces are given, so one baked copy has two quads; MeshingBakesEveryGroup
// counts on that.
constexpr std::string_view kCube = R"({"textures":{"all":"block/stone"},"elements":[{"from":[0,0,0],"to":[16,16,16],)"
                                   R"("faces":{"up":{"texture":"#all"},"north":{"texture":"#all"}}}]})";

// Asset files by path, read the way the mesher's source reads them.
struct Files {
  // std::less<> lets find take the reader's string_view path without building a std::string.
  std::map<std::string, std::string, std::less<>> files;

  // The reader captures this, so it must not outlive the Files it came from. An absent path is
  // nullopt rather than an error, which leaves the wording of the failure to the code under test.
  ModelReader reader() const {
    return [this](std::string_view path) -> ReadResult {
      const auto found = files.find(path);
      if (found == files.end()) return std::nullopt;
      return Bytes(found->second.begin(), found->second.end());
    };
  }
  Files& blockstate(std::string_view document) {
    files["assets/voxelmoor/blockstates/lamp.json"] = std::string(document);
    return *this;
  }
};

std::string meshing_error(std::string_view document, const StateProperties& properties = {{"facing", "north"}}) {
  Files files;
  files.blockstate(document);
  files.files["assets/voxelmoor/models/block/cube.json"] = std::string(kCube);
  return error_of(blockstates::parse_for_meshing(files.reader(), "lamp", properties));
}

TEST(BlockstatesTest, SelectionMessagesInOrder) {
  // Having both members is reported before the type of either, so "variants":5 beside a multipart
  // does not reach the object check. The key facing=north,half=top needs both properties and the
  // default state has no half, so one key matches and the case succeeds. A multipart entry whose
  // condition fails is skipped before its apply is looked at: without apply, the south entry
  // succeeds and the north one fails.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"{", ""},  // the parser's message under the path
      {"[]", "blockstate must be an object"},
      {R"({"variants":5,"multipart":[]})", "blockstate has both variants and multipart"},
      {R"({"variants":[]})", "blockstate variants must be an object"},
      {R"({"variants":{"facing=north":{"model":"block/cube"},"facing=north,half=top":{"model":"block/cube"}}})",
       "<success>"},
      {R"({"variants":{"facing=north":{"model":"block/cube"},"":{"model":"block/cube"}}})",
       "blockstate has 2 matching variants"},
      {R"({"variants":{"facing=south":{"model":"block/cube"}}})", "blockstate has 0 matching variants"},
      {R"({"multipart":{}})", "blockstate multipart must be an array"},
      {R"({"multipart":[5]})", "multipart entry must be an object"},
      {R"({"multipart":[{"when":{"facing":"south"}}]})", "<success>"},
      {R"({"multipart":[{"when":{"facing":"north"}}]})", "multipart entry is missing apply"},
      {R"({"multipart":[{}]})", "multipart entry is missing apply"},
      {R"({"other":1})", "blockstate has neither variants nor multipart"},
  };
  for (const auto& [document, expected] : cases) {
    const std::string got = meshing_error(document);
    // An empty expectation marks the case where just the prefix is pinned, since the rest is the
    // JSON parser's wording.
    if (expected.empty()) {
      EXPECT_TRUE(got.starts_with("invalid blockstate JSON assets/voxelmoor/blockstates/lamp.json: ")) << got;
    } else {
      EXPECT_EQ(got, expected) << document;
    }
  }
  // The temporary Files lives until the end of the full expression, so the pointer inside its
  // reader stays valid during the call.
  EXPECT_EQ(error_of(blockstates::parse_for_meshing(Files{}.reader(), "lamp", {})),
            "missing blockstate assets/voxelmoor/blockstates/lamp.json");
  EXPECT_EQ(error_of(blockstates::parse_for_meshing(Files{}.reader(), "Lamp", {})),
            error_of(ResourceId::parse("Lamp")));
  // The key with two properties does match a state that has both.
  EXPECT_EQ(
      meshing_error(
          R"({"variants":{"facing=north":{"model":"block/cube"},"facing=north,half=top":{"model":"block/cube"}}})",
          {{"facing", "north"}, {"half", "top"}}),
      "blockstate has 2 matching variants");
}

TEST(BlockstatesTest, MeshingBakesEveryGroup) {
  Files files;
  // For facing=north the first entry has no condition and applies, the south entry is skipped
  // together with its unusable apply of 5, and the last one offers two alternatives. That makes
  // two groups, of 1 and 2 models.
  files.blockstate(R"({"multipart":[{"apply":{"model":"block/cube","y":90}},{"when":{"facing":"south"},"apply":5},)"
                   R"({"when":{"facing":"north"},"apply":[{"model":"block/cube"},{"model":"block/cube","x":180}]}]})");
  files.files["assets/voxelmoor/models/block/cube.json"] = std::string(kCube);
  const auto selection = blockstates::parse_for_meshing(files.reader(), "voxelmoor:lamp", {{"facing", "north"}});
  ASSERT_TRUE(selection) << error_of(selection);
  EXPECT_TRUE(selection->models.multipart());
  ASSERT_EQ(selection->models.groups().size(), 2u);
  ASSERT_EQ(selection->baked.size(), 2u);
  EXPECT_EQ(selection->baked[0].size(), 1u);
  EXPECT_EQ(selection->baked[1].size(), 2u);
  EXPECT_EQ(selection->baked[1][1].quads.size(), 2u);

  // A multipart document may match nothing and still succeed with no groups, whereas a variants
  // document needs exactly one matching key.
  Files none = files;
  none.blockstate(R"({"multipart":[{"when":{"facing":"east"},"apply":{"model":"block/cube"}}]})");
  const auto empty = blockstates::parse_for_meshing(none.reader(), "lamp", {{"facing", "north"}});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->models.multipart());
  EXPECT_TRUE(empty->models.groups().empty());
  EXPECT_TRUE(empty->baked.empty());
}

TEST(BlockstatesTest, VariantModelsFailWithContext) {
  Files files;
  files.files["assets/voxelmoor/models/block/cube.json"] = std::string(kCube);
  files.files["assets/voxelmoor/models/block/broken.json"] = R"({"elements":5})";
  const auto variant = [](std::string_view model) {
    BlockstateVariant v;
    v.model = *ResourceId::parse(model);
    return v;
  };
  // The first model resolves, so the message has to name the second; one bad variant fails the
  // whole list.
  const std::vector<BlockstateVariant> missing{variant("block/cube"), variant("block/gone")};
  const auto unresolved = blockstates::variant_models(missing, files.reader(), "voxelmoor:lamp");
  ASSERT_FALSE(unresolved);
  EXPECT_EQ(unresolved.error().message(), "cannot resolve model voxelmoor:block/gone for voxelmoor:lamp");
  // This model is found and is valid JSON, but its elements member is not an array, so it gets
  // past resolving and fails in baking, which has its own message.
  const std::vector<BlockstateVariant> broken{variant("block/broken")};
  const auto unbaked = blockstates::variant_models(broken, files.reader(), "voxelmoor:lamp");
  ASSERT_FALSE(unbaked);
  EXPECT_EQ(unbaked.error().message(), "cannot bake model voxelmoor:block/broken for voxelmoor:lamp");
  // Equal variants are not merged: two in, two out.
  EXPECT_EQ(blockstates::variant_models({variant("block/cube"), variant("block/cube")}, files.reader(), "lamp")->size(),
            2u);
}

TEST(BlockstatesTest, ItemsFormReadsTheGameResources) {
  testing::DataPackFixture data;
  // The fixture is given the blockstate but neither model file, and the call must still succeed:
  // the items form selects models without needing their geometry.
  data.client_file("assets/voxelmoor/blockstates/lamp.json",
                   R"({"variants":{"":[{"model":"block/cube","weight":3},{"model":"block/other"}]}})");
  const GameResources resources = data.open();
  const auto models = blockstates::parse_for_items(resources, "lamp", {});
  ASSERT_TRUE(models) << error_of(models);
  EXPECT_FALSE(models->multipart());
  ASSERT_EQ(models->groups().size(), 1u);
  ASSERT_EQ(models->groups()[0].size(), 2u);
  EXPECT_EQ(models->groups()[0][0].weight, 3u);
  EXPECT_EQ(error_of(blockstates::parse_for_items(resources, "gone", {})),
            "missing blockstate assets/voxelmoor/blockstates/gone.json");
}

}  // namespace
}  // namespace loam
