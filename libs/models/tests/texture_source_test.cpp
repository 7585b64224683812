/*
 * Runs texture lookups against one fixture: generated bytes, a resource pack and a game archive
 * behind a single TextureSource. The order of the calls matters, because missing_paths builds up
 * across them and is compared after the successful lookups, after the absent one and after the
 * paths that get no substitute. The substitute image is decoded last to check its pixels.
 */
#include "models/texture_source.h"

#include <gtest/gtest.h>

#include <array>

#include "testing/test_resources.h"
#include "resources/png.h"
#include "testing/game_folder.h"
#include "testing/png.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

TEST(TextureLookup, GeneratedThenResourcesThenTheMissingTexture) {
  const std::string stone = "assets/voxelmoor/textures/block/stone.png";
  const std::string dirt = "assets/voxelmoor/textures/block/dirt.png";
  const auto pack_png = testing::solid_png(2, 2, {5, 5, 5, 255});
  testing::TempDir dir;
  testing::GameFolderBuilder game;
  game.client_entry(dirt, "archive dirt").client_entry(dirt + ".tdmeta", "{}");
  const auto pack = testing::PackBuilder().metadata(R"({"pack":{}})").file(stone, pack_png).write_folder(dir / "pack");
  const GameResources resources = test_support::open_resources(dir, game, {pack});
  TextureSource source{missing_texture_png(), &resources, {}, {}};
  // The pack holds the same path with different bytes, so reading these back shows that generated
  // textures win.
  source.generated_textures[stone] = {'g', 'e', 'n'};

  EXPECT_EQ(**texture_or_missing(source, stone), (Bytes{'g', 'e', 'n'}));
  EXPECT_EQ(**texture_or_missing(source, std::string(kMissingTexturePath)), source.missing_png);
  const auto with_sidecar = texture_or_missing_for_atlas(source, dirt);
  ASSERT_TRUE(with_sidecar && *with_sidecar);
  EXPECT_EQ((*with_sidecar)->metadata, (Bytes{'{', '}'}));
  // Asking for the missing texture by its own path does not record it as missing.
  EXPECT_TRUE(source.missing_paths.empty());

  const std::string absent = "assets/voxelmoor/textures/block/absent.png";
  EXPECT_EQ(**texture_or_missing(source, absent), source.missing_png);
  EXPECT_FALSE((*texture_or_missing_for_atlas(source, absent))->metadata);
  // Two lookups of the same absent path leave one entry.
  EXPECT_EQ(source.missing_paths, std::set<std::string>{absent});
  for (const char* other : {"assets/voxelmoor/models/block/absent.json", "assets/voxelmoor/block/absent.png",
                            "assets/voxelmoor/textures/block/absent.PNG"}) {
    // The lookup succeeds but holds no texture: a substitute needs the textures folder and a
    // lowercase .png ending.
    EXPECT_EQ(*texture_or_missing(source, other), std::nullopt) << other;
  }
  EXPECT_EQ(source.missing_paths.size(), 1u);
  for (const char* invalid : {"assets/voxelmoor/textures//absent.png", "assets/voxelmoor/textures/../absent.png"}) {
    const auto read = texture_or_missing(source, invalid);
    ASSERT_FALSE(read) << invalid;
    EXPECT_EQ(read.error().to_string(), "invalid resource path");
  }

  const auto image = png::decode_rgba(source.missing_png, 16, 1024);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 16u);
  const auto at = [&](std::uint32_t x, std::uint32_t y) {
    // Four bytes per pixel, row by row: (8, 0) starts at byte 32.
    const std::size_t i = (std::size_t{y} * image->width + x) * 4;
    return std::array<std::uint8_t, 4>{image->pixels[i], image->pixels[i + 1], image->pixels[i + 2],
                                       image->pixels[i + 3]};
  };
  const std::array<std::uint8_t, 4> magenta = {255, 0, 255, 255}, black = {0, 0, 0, 255};
  // The samples touch all four 8x8 quadrants, which alternate in colour.
  EXPECT_EQ(at(0, 0), magenta);
  EXPECT_EQ(at(8, 0), black);
  EXPECT_EQ(at(7, 8), black);
  EXPECT_EQ(at(15, 15), magenta);
}

}  // namespace
}  // namespace loam
