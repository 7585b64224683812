// The readers that stay with the application until the model library takes them: animation frame
// entries and the texture lookup.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/animation_frames.h"
#include "app/texture_source.h"
#include "gui/menu_assets.h"
#include "testing/gui_asset_fixture.h"
#include "testing/gui_test_resources.h"
#include "testing/png.h"

namespace loam {
namespace {

using test_support::bytes_of;

// Each text is either read to the exact value or refused as a whole; a bad `time` is not dropped
// to save a good `index`. Indices fill 32 unsigned bits, so 4294967295 passes and one more is
// refused, and 3.0 is no integer even though it is whole. A null `time` counts as absent and
// unknown keys are skipped.
TEST(FrameSpec, BareIndicesAndTimedObjects) {
  struct Case {
    std::string text;
    std::optional<FrameSpec> expected;
  };
  const std::vector<Case> cases = {
      {"0", FrameIndex{0}},
      {"4294967295", FrameIndex{4294967295u}},
      {"-1", std::nullopt},
      {"4294967296", std::nullopt},
      {"2.0", std::nullopt},
      {"\"2\"", std::nullopt},
      {"null", std::nullopt},
      {"[]", std::nullopt},
      {R"({"index":3})", TimedFrame{3, std::nullopt}},
      {R"({"index":3,"time":null})", TimedFrame{3, std::nullopt}},
      {R"({"index":3,"time":5,"other":[1]})", TimedFrame{3, 5u}},
      {R"({"index":3,"time":-5})", std::nullopt},
      {R"({"index":3.0})", std::nullopt},
      {R"({"time":5})", std::nullopt},
      {R"({"index":3,"index":4})", std::nullopt},
      {R"({"index":3,"time":1,"time":2})", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto spec = parse_frame_spec(bytes_of(c.text));
    if (c.expected) {
      ASSERT_TRUE(spec) << c.text;
      EXPECT_EQ(*spec, *c.expected) << c.text;
    } else {
      ASSERT_FALSE(spec) << c.text;
      // One message for every refusal, whatever was wrong with the text.
      EXPECT_EQ(spec.error().to_string(), kFrameSpecError) << c.text;
    }
  }
  // The second entry point takes a value that is already parsed. Repeated keys can be noticed on
  // the text alone, as a parsed object holds each key once.
  EXPECT_EQ(*read_frame_spec(nlohmann::json::parse("7")), FrameSpec(FrameIndex{7}));
}

TEST(TextureLookup, GeneratedThenResourcesThenTheMissingTexture) {
  const std::string stone = "assets/voxelmoor/textures/block/stone.png";
  const std::string dirt = "assets/voxelmoor/textures/block/dirt.png";
  const auto pack_png = testing::solid_png(2, 2, {5, 5, 5, 255});
  testing::TempDir dir;
  testing::GameFolderBuilder game;
  // These bytes are no PNG and the lookup still succeeds: it hands over what it finds without
  // decoding it. The sidecar's path is the texture's with an ending added.
  game.client_entry(dirt, "archive dirt").client_entry(dirt + ".tdmeta", "{}");
  const auto pack = testing::PackBuilder().metadata(R"({"pack":{}})").file(stone, pack_png).write_folder(dir / "pack");
  const GameResources resources = test_support::open_resources(dir, game, {pack});
  // Holds a plain pointer to `resources`, which must therefore outlive it.
  TextureSource source{missing_texture_png(), &resources, {}, {}};
  // The pack has this path too, so getting these three bytes back shows that generated textures
  // win.
  source.generated_textures[stone] = {'g', 'e', 'n'};

  EXPECT_EQ(**texture_or_missing(source, stone), (Bytes{'g', 'e', 'n'}));
  // Asking for the missing texture by its own path is not a miss, so `missing_paths` is still
  // empty below.
  EXPECT_EQ(**texture_or_missing(source, std::string(kMissingTexturePath)), source.missing_png);
  const auto with_sidecar = texture_or_missing_for_atlas(source, dirt);
  ASSERT_TRUE(with_sidecar && *with_sidecar);
  EXPECT_EQ((*with_sidecar)->metadata, (Bytes{'{', '}'}));
  EXPECT_TRUE(source.missing_paths.empty());

  const std::string absent = "assets/voxelmoor/textures/block/absent.png";
  EXPECT_EQ(**texture_or_missing(source, absent), source.missing_png);
  EXPECT_FALSE((*texture_or_missing_for_atlas(source, absent))->metadata);
  // Asked for twice, recorded once, since the paths are a set.
  EXPECT_EQ(source.missing_paths, std::set<std::string>{absent});
  for (const char* other : {"assets/voxelmoor/models/block/absent.json", "assets/voxelmoor/block/absent.png",
                            "assets/voxelmoor/textures/block/absent.PNG"}) {
    EXPECT_EQ(*texture_or_missing(source, other), std::nullopt) << other;
  }
  EXPECT_EQ(source.missing_paths.size(), 1u);
  for (const char* invalid : {"assets/voxelmoor/textures//absent.png", "assets/voxelmoor/textures/../absent.png"}) {
    const auto read = texture_or_missing(source, invalid);
    // A malformed path is an error, unlike an absent one.
    ASSERT_FALSE(read) << invalid;
    EXPECT_EQ(read.error().to_string(), "invalid resource path");
  }

  const auto image = decode_png_rgba(source.missing_png);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 16u);
  // Squares of 8 pixels: a pixel is magenta when x / 8 and y / 8 are both 0 or both 1, else black.
  // (7, 8) gives 0 and 1, so black; (15, 15) gives 1 and 1, so magenta.
  EXPECT_EQ(image->rgba_at(0, 0), 0xFFFF00FFu);
  EXPECT_EQ(image->rgba_at(8, 0), 0xFF000000u);
  EXPECT_EQ(image->rgba_at(7, 8), 0xFF000000u);
  EXPECT_EQ(image->rgba_at(15, 15), 0xFFFF00FFu);
}

}  // namespace
}  // namespace loam
