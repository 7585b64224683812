/*
 * Builds game folders and packs of generated PNG textures, loads the demo atlas from them and
 * checks single pixels of the result. Each texture gets a colour derived from its place in the
 * name list, so a pixel tells which texture landed in which cell. The remaining tests call the
 * decoding, assembling, blending and tinting steps directly, with inputs small enough to work out
 * by hand.
 */
#include "models/demo_atlas.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include "testing/game_folder.h"
#include "testing/png.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

using demo_atlas::Image;
using testing::GameFolderBuilder;
using testing::PackBuilder;
using testing::TempDir;

// Client entries and pack files share this prefix, so a pack file with the same name takes
// precedence over the client's texture.
const std::string kBlock = "assets/voxelmoor/textures/block/";

// Texture number i (in reading order) is one colour: red i, green 255 - i, blue 7, opaque.
std::array<std::uint8_t, 4> colour_of(std::size_t i) {
  // With 106 textures i stays at or below 105, so neither cast loses anything and each red value
  // is unique.
  return {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 7, 255};
}

// Leaving out the skipped texture does not renumber the others, so they keep their colours.
GameFolderBuilder demo_game(std::string_view skip = "") {
  GameFolderBuilder game;
  const auto names = resources::demo_texture_names();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == skip) continue;
    auto colour = colour_of(i);
    // With an invisible overlay the grass side keeps its own colour. The overlay is blended in and
    // gets no cell, which is why 106 textures make 105 tiles.
    if (names[i] == "grass_block_side_overlay.png") colour = {255, 255, 255, 0};  // fully transparent overlay
    game.client_entry(kBlock + names[i], testing::solid_png(16, 16, colour), testing::ZipMethod::Stored);
  }
  return game;
}

// Pixels are stored row by row, four bytes each. In a 128-pixel-wide image (16, 0) starts at byte
// 64 and (0, 1) at byte 512. Nothing is range-checked, so x and y must lie inside the image.
std::array<std::uint8_t, 4> pixel(const Image& image, std::uint32_t x, std::uint32_t y) {
  const std::size_t at = (std::size_t{y} * image.width + x) * 4;
  return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2], image.pixels[at + 3]};
}

TEST(DemoAtlasTest, PacksTheFixedTilesIntoEightByFourteenCells) {
  EXPECT_EQ(resources::demo_texture_names().size(), 106u);
  EXPECT_EQ(resources::demo_texture_names().back(), "nether_quartz_ore.png");
  TempDir dir;
  demo_game().write(dir.path());
  auto atlas = resources::load_demo_atlas(GameFolder{dir.path()}, {});
  ASSERT_TRUE(atlas) << atlas.error().to_string();
  // Eight columns and fourteen rows of 16-pixel cells give 128 by 224.
  EXPECT_EQ(atlas->width, 128u);
  EXPECT_EQ(atlas->height, 224u);
  // The grass top is tinted; the side keeps its colour under a transparent overlay; tile 2 is dirt (texture 3).
  const auto top = colour_of(0);
  // Texture 0 is {0, 255, 7}, so the tinted pixel is {0, 189, 2}: blue is 7 * 90 / 255 = 2.47,
  // rounded down.
  EXPECT_EQ(pixel(*atlas, 0, 0), (std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(top[0] * 145 / 255),
                                                              static_cast<std::uint8_t>(top[1] * 189 / 255),
                                                              static_cast<std::uint8_t>(top[2] * 90 / 255), 255}));
  EXPECT_EQ(pixel(*atlas, 16, 0), colour_of(1));
  EXPECT_EQ(pixel(*atlas, 32, 0), colour_of(3));
  // Tile 104 (the last ore, texture 105) sits at column 0 of row 13.
  EXPECT_EQ(pixel(*atlas, 15, 13 * 16 + 15), colour_of(105));
  // Row 13 begins at tile 13 * 8 = 104, the last one, so its other seven cells stay transparent
  // black.
  for (std::uint32_t y = 13 * 16; y < 224; ++y) {
    for (std::uint32_t x = 16; x < 128; ++x) ASSERT_EQ(pixel(*atlas, x, y), (std::array<std::uint8_t, 4>{}));
  }
}

TEST(DemoAtlasTest, LargerPackTextureScalesEveryTileAndAnimationsGiveTheirFirstFrame) {
  TempDir dir;
  demo_game().write(dir.path());
  // A 16x48 strip whose sidecar lists frame 2 first.
  std::vector<std::uint8_t> strip(16 * 48 * 4, 0);
  for (std::size_t i = 0; i < strip.size(); i += 4) {
    // The integer division comes first and yields the frame number, as a frame takes 1024 bytes.
    // Frames 0, 1 and 2 therefore get red 0, 100 and 200.
    strip[i] = static_cast<std::uint8_t>(i / (16 * 16 * 4) * 100);
    strip[i + 3] = 255;
  }
  PackBuilder()
      .file(kBlock + "stone.png", testing::solid_png(32, 32, {1, 2, 3, 255}))
      .file(kBlock + "dirt.png", testing::encode_png(16, 48, strip))
      .file(kBlock + "dirt.png.tdmeta", R"({"animation":{"frames":[2,0]}})")
      .write_folder(dir / "pack");
  auto atlas = resources::load_demo_atlas(GameFolder{dir.path()}, {dir / "pack"});
  ASSERT_TRUE(atlas) << atlas.error().to_string();
  // The 32-pixel stone sets the cell size, giving 8 * 32 by 14 * 32. Dirt counts with its 16-pixel
  // frame, not with the 48-pixel height of its strip.
  EXPECT_EQ(atlas->width, 256u);
  EXPECT_EQ(atlas->height, 448u);
  // Tile 2 is dirt's frame 2, tile 3 the pack's stone, tile 4 the stone bricks scaled up from 16 pixels.
  EXPECT_EQ(pixel(*atlas, 64, 0), (std::array<std::uint8_t, 4>{200, 0, 0, 255}));
  // Reading the far corner of a cell shows that the tile fills it completely; for the stone bricks
  // on the next line that is only so after scaling.
  EXPECT_EQ(pixel(*atlas, 96 + 31, 31), (std::array<std::uint8_t, 4>{1, 2, 3, 255}));
  EXPECT_EQ(pixel(*atlas, 128 + 31, 31), colour_of(5));
}

TEST(DemoAtlasTest, FailsWithTheFirstBadTexture) {
  // setup writes the game folder into a fresh directory, and expected is only the beginning of the
  // message, because the decoder's own reason follows it for a broken PNG.
  struct Case {
    std::string name;
    std::function<void(const TempDir&)> setup;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"missing", [](const TempDir& d) { demo_game("gravel.png").write(d.path()); },
       "missing texture assets/voxelmoor/textures/block/gravel.png"},
      {"not square",
       [](const TempDir& d) {
         // This entry has to win over the stone.png that demo_game already added. Without a
         // sidecar the whole 16x32 image is one frame, hence not square.
         demo_game().client_entry(kBlock + "stone.png", testing::solid_png(16, 32, {0, 0, 0, 255})).write(d.path());
       },
       "demo texture assets/voxelmoor/textures/block/stone.png must have a nonempty square frame"},
      {"not a png", [](const TempDir& d) { demo_game().client_entry(kBlock + "sand.png", "text").write(d.path()); },
       "invalid PNG texture assets/voxelmoor/textures/block/sand.png: "},
      {"bad animation",
       [](const TempDir& d) {
         // A frame width of 5 does not divide the 16-pixel texture. The error names the texture,
         // not its sidecar.
         demo_game().client_entry(kBlock + "sand.png.tdmeta", R"({"animation":{"width":5}})").write(d.path());
       },
       "invalid texture animation assets/voxelmoor/textures/block/sand.png: animation frame dimensions do not divide "
       "the image"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    c.setup(dir);
    auto atlas = resources::load_demo_atlas(GameFolder{dir.path()}, {});
    ASSERT_FALSE(atlas) << c.name;
    EXPECT_EQ(atlas.error().to_string().substr(0, c.expected.size()), c.expected) << c.name;
  }
}

// A tiny PNG whose header declares 16384 x 16384 pixels fails instead of allocating a gigabyte.
TEST(DemoAtlasTest, DecodingIsBoundedBeforeAllocating) {
  auto png = testing::solid_png(1, 1, {0, 0, 0, 255});
  // The header chunk's data starts at byte 16: width and height, big-endian; its CRC follows the 13 bytes.
  for (std::size_t at : {16u, 20u}) {
    // 00 00 40 00 is 16384 in big-endian order, written first as the width and then as the height.
    png[at] = 0, png[at + 1] = 0, png[at + 2] = 0x40, png[at + 3] = 0;
  }
  // A PNG checksum covers the chunk type and its data, 4 + 13 = 17 bytes from byte 12. With a
  // stale checksum the decoder could reject the header for that reason instead of its size.
  const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17));
  for (int k = 0; k < 4; ++k) png[29 + k] = static_cast<std::uint8_t>(crc >> (24 - 8 * k));
  auto decoded = demo_atlas::decode_png(png);
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error().to_string(), "image of 16384x16384 pixels exceeds 67108864 decoded bytes");
}

TEST(DemoAtlasTest, AssembleChecksItsTiles) {
  // The tiles also differ in width, so the count has to be checked before the dimensions for this
  // message to appear.
  for (std::size_t count : {0u, 104u, 106u}) {
    std::vector<Image> tiles;
    for (std::size_t i = 0; i < count; ++i) tiles.push_back(Image::blank(1 + i % 3, 2));
    EXPECT_EQ(demo_atlas::assemble(tiles).error().to_string(), "incorrect number of demo atlas tiles") << count;
  }
  std::vector<Image> uneven(demo_atlas::kTileCount, Image::blank(16, 16));
  uneven[7] = Image::blank(16, 15);
  EXPECT_EQ(demo_atlas::assemble(uneven).error().to_string(), "all atlas tiles must have the same nonzero dimensions");
  // These tiles all agree with each other, so comparing them is not enough: a zero width must be
  // refused separately.
  std::vector<Image> empty(demo_atlas::kTileCount, Image::blank(0, 16));
  EXPECT_EQ(demo_atlas::assemble(empty).error().to_string(), "all atlas tiles must have the same nonzero dimensions");
}

TEST(DemoAtlasTest, AssemblePlacesTilesByIndex) {
  std::vector<Image> tiles;
  for (std::size_t i = 0; i < demo_atlas::kTileCount; ++i) {
    Image tile = Image::blank(16, 16);
    // Red carries the tile's index, so each atlas pixel names the tile it came from.
    for (std::size_t p = 0; p < tile.pixels.size(); p += 4) {
      tile.pixels[p] = static_cast<std::uint8_t>(i);
      tile.pixels[p + 3] = 255;
    }
    tiles.push_back(std::move(tile));
  }
  const auto atlas = demo_atlas::assemble(std::move(tiles));
  ASSERT_TRUE(atlas) << atlas.error().to_string();
  EXPECT_EQ(std::pair(atlas->width, atlas->height), std::pair(128u, 224u));
  // Pixel (16, 16) lies in column 1 of row 1, which is tile 1 * 8 + 1 = 9; (31, 31) is the
  // opposite corner of the same cell.
  EXPECT_EQ(pixel(*atlas, 16, 16), (std::array<std::uint8_t, 4>{9, 0, 0, 255}));
  EXPECT_EQ(pixel(*atlas, 31, 31), (std::array<std::uint8_t, 4>{9, 0, 0, 255}));
  EXPECT_EQ(pixel(*atlas, 0, 208), (std::array<std::uint8_t, 4>{104, 0, 0, 255}));
  for (std::uint32_t y = 208; y < 224; ++y) {
    for (std::uint32_t x = 16; x < 128; ++x) ASSERT_EQ(pixel(*atlas, x, y), (std::array<std::uint8_t, 4>{})) << x;
  }
}

TEST(DemoAtlasTest, BlendAndTint) {
  Image under = Image::blank(1, 1), over = Image::blank(1, 1);
  under.pixels = {200, 100, 0, 255};
  over.pixels = {0, 0, 255, 128};
  demo_atlas::blend_over(under, over);
  // Blending rounds to nearest: 200 * 127 / 255 = 99.6 becomes 100 and 100 * 127 / 255 = 49.8
  // becomes 50.
  EXPECT_EQ(under.pixels, (std::vector<std::uint8_t>{100, 50, 128, 255}));
  Image tile = Image::blank(3, 1);
  tile.pixels = {255, 255, 255, 255, 128, 128, 128, 7, 1, 1, 1, 1};
  demo_atlas::tint(tile);
  // Tinting rounds down instead: 128 * 189 / 255 = 94.9 becomes 94, and a channel of 1 becomes 0.
  // Alpha is left alone.
  EXPECT_EQ(tile.pixels, (std::vector<std::uint8_t>{145, 189, 90, 255, 72, 94, 45, 7, 0, 0, 0, 1}));
}

}  // namespace
}  // namespace loam
