/*
 * Checks the atlas packer at three levels: the mip level that a set of sprites allows, the whole
 * layout, and the splitting of a single slot. Layouts and errors are turned into text, so one
 * string comparison covers size, positions and failures. Positions are the corners of padded
 * cells, so the border explains most expected numbers: a 16-pixel sprite with border 1 takes 18.
 * The slot test calls place_in_slot directly and keeps using the same slot vector, so its later
 * results depend on the earlier placements.
 */
#include "models/vanilla_stitcher.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/result_text.h"

namespace loam {
namespace {

using testing::error_of;

// The parse result is dereferenced unchecked, so the id must be valid. An id without a namespace
// shows up as voxelmoor in the layouts.
SpriteSize sprite(std::string_view id, std::uint32_t width, std::uint32_t height) {
  return {*ResourceId::parse(id), width, height};
}

// "id x,y" per sprite in id order, after the atlas size.
std::string layout_text(const Result<AtlasLayout>& layout) {
  if (!layout) return layout.error().to_string();
  std::string text = fmt::format("{}x{}", layout->width, layout->height);
  for (const auto& [id, cell] : layout->sprites) text += fmt::format(" {} {},{}", id.to_string(), cell.x, cell.y);
  return text;
}

// A side can be halved as often as its lowest set bit allows: 12 is 4 times 3, giving 2, and 24 is
// 8 times 3, giving 3. The smallest result over all sides caps the requested level, so 16x8 gives
// 3. With no sprites the request comes back unchanged, up to 16.
TEST(MipLevel, LowestSetBitAndSmallestSide) {
  const auto level = [](std::vector<SpriteSize> sprites, std::uint32_t requested) {
    auto mip = vanilla_stitcher::mip_level(sprites, requested);
    return mip ? std::to_string(*mip) : mip.error().to_string();
  };
  EXPECT_EQ(level({sprite("a", 16, 16)}, 4), "4");
  EXPECT_EQ(level({sprite("a", 16, 16), sprite("b", 16, 8)}, 4), "3");
  EXPECT_EQ(level({sprite("a", 12, 12)}, 4), "2");
  EXPECT_EQ(level({sprite("a", 24, 24)}, 4), "3");
  EXPECT_EQ(level({sprite("a", 1, 1)}, 4), "0");
  EXPECT_EQ(level({sprite("a", 64, 64)}, 2), "2");
  EXPECT_EQ(level({}, 4), "4");
  EXPECT_EQ(level({}, 16), "16");
  EXPECT_EQ(level({}, 17), "unsupported mip level");
  EXPECT_EQ(level({sprite("a", 16, 0)}, 4), "empty sprite");
}

TEST(StitchAtlas, PaddingAndBorders) {
  const auto cell = [](std::uint32_t side, std::uint32_t mip, std::uint32_t scale) {
    const std::vector<SpriteSize> one = {sprite("a", side, side)};
    auto layout = vanilla_stitcher::stitch_atlas(one, 16384, 16384, mip, scale);
    // Needs a successful layout with a sprite in it, since neither is checked first.
    const LayoutSprite& placed = layout->sprites.begin()->second;
    return fmt::format("{}x{} border {}", layout->width, layout->height, placed.border);
  };
  // A single sprite gives an atlas of its padded size rounded up to powers of two.
  EXPECT_EQ(cell(16, 0, 0), "32x32 border 1");
  // The border is 16 on both sides, so 16 + 32 = 48 rounds up to 64.
  EXPECT_EQ(cell(16, 4, 0), "64x64 border 16");
  EXPECT_EQ(cell(20, 4, 0), "64x64 border 16");
  EXPECT_EQ(cell(16, 0, 1), "32x32 border 1");
  // Scale 3 gives border 4, and 16 + 8 = 24 still fits in 32.
  EXPECT_EQ(cell(16, 0, 3), "32x32 border 4");
  EXPECT_EQ(cell(16, 0, 9), "64x64 border 16");
  const std::vector<SpriteSize> narrow = {sprite("a", 30, 5)};
  // Width and height round separately: 30 + 2 is exactly 32, while 5 + 2 = 7 becomes 8.
  EXPECT_EQ(layout_text(vanilla_stitcher::stitch_atlas(narrow, 16384, 16384, 0, 0)), "32x8 voxelmoor:a 0,0");
}

TEST(StitchAtlas, GrowsRightThenDown) {
  // Given in reverse to show that equal sizes are placed by id, not by input order.
  std::vector<SpriteSize> sprites = {sprite("b", 16, 16), sprite("a", 16, 16)};
  EXPECT_EQ(layout_text(vanilla_stitcher::stitch_atlas(sprites, 16384, 16384, 0, 0)),
            "64x32 voxelmoor:a 0,0 voxelmoor:b 32,0");
  sprites.push_back(sprite("c", 16, 16));
  EXPECT_EQ(layout_text(vanilla_stitcher::stitch_atlas(sprites, 16384, 16384, 0, 0)),
            "64x64 voxelmoor:a 0,0 voxelmoor:b 32,0 voxelmoor:c 0,32");
  // Smaller sprites descend into the free children of split slots.
  const std::vector<SpriteSize> mixed = {sprite("big", 16, 16), sprite("s1", 8, 8), sprite("s2", 8, 8),
                                         sprite("s3", 4, 4)};
  // Padded sides are 18, 10, 10 and 6. After big, the slot below it is 18x14 and takes s1, leaving
  // 8 columns beside it. That is too narrow for s2, which goes right of big, but wide enough for
  // s3 at 10,18.
  EXPECT_EQ(layout_text(vanilla_stitcher::stitch_atlas(mixed, 16384, 16384, 0, 0)),
            "32x32 voxelmoor:big 0,0 voxelmoor:s1 0,18 voxelmoor:s2 18,0 voxelmoor:s3 10,18");
  // The path decides before the namespace.
  const std::vector<SpriteSize> names = {sprite("b:x", 16, 16), sprite("a:y", 16, 16), sprite("a:x", 16, 16)};
  EXPECT_EQ(layout_text(vanilla_stitcher::stitch_atlas(names, 16384, 16384, 0, 0)), "64x64 a:x 0,0 a:y 0,32 b:x 32,0");
}

TEST(StitchAtlas, Refusals) {
  const auto stitch = [](std::vector<SpriteSize> sprites, std::uint32_t max_width, std::uint32_t max_height,
                         std::uint32_t mip = 0, std::uint32_t scale = 0) {
    return error_of(vanilla_stitcher::stitch_atlas(sprites, max_width, max_height, mip, scale));
  };
  // The mip limit holds even when there is nothing to place.
  EXPECT_EQ(stitch({}, 16384, 16384, 17), "unsupported mip level");
  EXPECT_EQ(stitch({}, 0, 16384), "invalid atlas limit");
  EXPECT_EQ(stitch({}, 16384, 0), "invalid atlas limit");
  EXPECT_EQ(stitch({sprite("a", 0, 16)}, 16384, 16384), "empty sprite");
  EXPECT_EQ(stitch({sprite("a", 16, 16), sprite("a", 8, 8)}, 16384, 16384), "duplicate sprite identifier");
  // Adding the border of 1 on both sides already exceeds 32 bits.
  EXPECT_EQ(stitch({sprite("a", 0xFFFF'FFFF, 16)}, 16384, 16384), "sprite dimensions overflow");
  // Here the padded width 0xFFFFFFF2 still fits in 32 bits, but the next power of two does not.
  EXPECT_EQ(stitch({sprite("a", 0xFFFF'FFF0, 16)}, 0xFFFF'FFFF, 16384, 0, 0), "atlas width overflow");
  EXPECT_EQ(stitch({sprite("a", 100, 16)}, 64, 16384), "sprite cannot fit the expanded atlas");
  EXPECT_EQ(stitch({sprite("a", 100, 100)}, 64, 64), "sprites do not fit in the atlas");
  // Three cells of 18 would stack in 54 rows, but the atlas grows by whole regions, and 32x64 has
  // room for two 32x32 ones.
  EXPECT_EQ(stitch({sprite("a", 16, 16), sprite("b", 16, 16), sprite("c", 16, 16)}, 32, 64),
            "sprites do not fit in the atlas");
  EXPECT_EQ(stitch({}, 1, 1), testing::kSuccess);
  std::vector<SpriteSize> many;
  // The inclusive bound makes 100001 sprites.
  for (int i = 0; i <= 100000; ++i) many.push_back(sprite(fmt::format("s{}", i), 1, 1));
  EXPECT_EQ(stitch(many, 16384, 16384), "too many atlas sprites");
}

TEST(PlaceInSlot, SplitsAroundTheHolderAndReusesTheStack) {
  std::vector<AtlasSlot> slots = {AtlasSlot{0, 0, 32, 32}};
  // Stale entries that are not valid slot indexes here; the call must discard them before
  // searching.
  std::vector<std::uint32_t> stack = {7, 7, 7};
  EXPECT_EQ(vanilla_stitcher::place_in_slot(slots, 0, 18, 18, stack), (SlotPosition{0, 0}));
  ASSERT_EQ(slots.size(), 4u);
  // Slot 1 holds the sprite itself and slots 2 and 3 the free remainder: 14 rows below it, and 14
  // columns at full height to its right.
  EXPECT_EQ(slots[0].children, (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(std::tuple(slots[2].x, slots[2].y, slots[2].width, slots[2].height), std::tuple(0u, 18u, 18u, 14u));
  EXPECT_EQ(std::tuple(slots[3].x, slots[3].y, slots[3].width, slots[3].height), std::tuple(18u, 0u, 14u, 32u));
  // Slot 1 is taken, slot 2 is too low and slot 3 too narrow. The failed search leaves slot 3 free
  // for the exact fit that follows.
  EXPECT_EQ(vanilla_stitcher::place_in_slot(slots, 0, 18, 18, stack), std::nullopt);
  EXPECT_EQ(vanilla_stitcher::place_in_slot(slots, 0, 14, 32, stack), (SlotPosition{18, 0}));
  // A wide slot keeps the rest of the holder's row first, then the full width below it.
  std::vector<AtlasSlot> wide = {AtlasSlot{0, 0, 64, 16}};
  EXPECT_EQ(vanilla_stitcher::place_in_slot(wide, 0, 10, 10, stack), (SlotPosition{0, 0}));
  EXPECT_EQ(std::tuple(wide[2].x, wide[2].y, wide[2].width, wide[2].height), std::tuple(10u, 0u, 54u, 10u));
  EXPECT_EQ(std::tuple(wide[3].x, wide[3].y, wide[3].width, wide[3].height), std::tuple(0u, 10u, 64u, 6u));
  // A slot of the holder's width or height splits in two.
  std::vector<AtlasSlot> column = {AtlasSlot{0, 0, 10, 30}};
  EXPECT_EQ(vanilla_stitcher::place_in_slot(column, 0, 10, 10, stack), (SlotPosition{0, 0}));
  // The sprite fills the full width, so nothing remains beside it: the root, the holder and the 20
  // rows below make three slots.
  ASSERT_EQ(column.size(), 3u);
  EXPECT_EQ(std::tuple(column[2].x, column[2].y, column[2].width, column[2].height), std::tuple(0u, 10u, 10u, 20u));
}

}  // namespace
}  // namespace loam
