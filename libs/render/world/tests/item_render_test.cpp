/*
 * Checks how dropped-item textures are packed into one atlas and how dropped blocks become
 * vertices and draws. The atlas tests call the packing function directly on images filled with
 * flat colours. The frame tests build a renderer on a recording machine, clear its trace, and then
 * read back the buffer creations, writes and draws that each preparation or demo frame left there.
 * Because preparations in one test share the renderer, their order matters: later steps rely on
 * the buffer capacity and vertex count left by earlier ones.
 */
#include "render/world/item_render.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "recording_machine.h"
#include "render/items/item_models.h"
#include "render/world/demo_renderer.h"
#include "render/world/tests/game_view_builder.h"

namespace loam {
namespace {

using render_testing::GameViewBuilder;
using render_testing::lines_starting;
using render_testing::Machine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

RgbaImage item_render_solid(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba) {
  RgbaImage image{width, height, {}};
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
    image.pixels.insert(image.pixels.end(), rgba.begin(), rgba.end());
  }
  return image;
}

// The side can be varied because the size limit and the scaling depend on it; the images are
// identical, so a test replaces the entries it wants to tell apart.
std::vector<RgbaImage> textures(std::uint32_t side = 16) {
  return std::vector<RgbaImage>(item_render::kItemTextureCount, item_render_solid(side, side, {10, 20, 30, 255}));
}

std::array<std::uint8_t, 4> item_render_pixel(const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
  const std::size_t at = (std::size_t{y} * image.width + x) * 4;
  return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2], image.pixels[at + 3]};
}

TEST(DroppedItemAtlas, RefusesWrongTextureSets) {
  // Gives the error text, or an empty string when an atlas was made, so success and refusal can be
  // compared in the same way.
  const auto refused = [](std::vector<RgbaImage> images, std::uint32_t limit = 8192) {
    const Result<RgbaImage> atlas = item_render::dropped_item_atlas(images, limit);
    return atlas ? std::string() : atlas.error().to_string();
  };
  std::vector<RgbaImage> short_set = textures();
  short_set.pop_back();
  EXPECT_EQ(refused(short_set), "missing dropped-item textures");
  std::vector<RgbaImage> wide = textures();
  // A cell takes the top square of its image, and 16 by 8 has no full 16 by 16 square. Taller
  // images, such as the 16 by 64 strip in the next test, are accepted.
  wide[5] = item_render_solid(16, 8, {0, 0, 0, 255});
  EXPECT_EQ(refused(wide), "invalid item texture");
  std::vector<RgbaImage> empty = textures();
  empty[0] = RgbaImage{};
  EXPECT_EQ(refused(empty), "invalid item texture");
  // The atlas is 12 cells high, so a limit of 12 leaves one pixel per row of cells and 11 leaves
  // less than one. At 12 the 16-pixel images are still accepted, although full-size cells would
  // need 12 * 16 = 192 pixels.
  EXPECT_EQ(refused(textures(), 11), "GPU cannot support an item texture atlas");
  EXPECT_EQ(refused(textures(), 12), "");
}

TEST(DroppedItemAtlas, CellsHoldTheTopSquaresScaledToTheLargestWidth) {
  std::vector<RgbaImage> images = textures(16);
  // Four frames of an animation: only the top (red) square is placed.
  RgbaImage strip = item_render_solid(16, 64, {0, 0, 255, 255});
  // Clears the first 16 rows, including alpha; the loop then sets red and alpha again, joined by a
  // comma so that both belong to its body.
  std::fill_n(strip.pixels.begin(), 16 * 16 * 4, 0);
  for (std::size_t i = 0; i < 16 * 16; ++i) strip.pixels[i * 4] = 255, strip.pixels[i * 4 + 3] = 255;
  images[1] = strip;
  // A 32-wide image makes every cell 32 by 32; 16-pixel images are doubled.
  RgbaImage big = item_render_solid(32, 32, {0, 255, 0, 255});
  big.pixels[0] = 7;
  images[9] = big;
  RgbaImage checker = item_render_solid(2, 2, {0, 0, 0, 255});
  // The temporary array lives until the end of the full statement, so its iterator stays valid
  // during the copy. Only the top left pixel becomes white.
  std::copy_n(std::array<std::uint8_t, 4>{255, 255, 255, 255}.begin(), 4, checker.pixels.begin());
  images[2] = checker;

  const RgbaImage atlas = item_render::dropped_item_atlas(images, 8192).value();
  ASSERT_EQ(atlas.width, 8u * 32);
  ASSERT_EQ(atlas.height, 12u * 32);
  // The last pixel of cell 1 would be blue if the whole strip had been squeezed into the cell
  // instead of its top square.
  EXPECT_EQ(item_render_pixel(atlas, 32 + 31, 31), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(item_render_pixel(atlas, 32, 0), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  // Cell 9 is column 1, row 1; its first pixel kept its own value.
  EXPECT_EQ(item_render_pixel(atlas, 32, 32), (std::array<std::uint8_t, 4>{7, 255, 0, 255}));
  // Cell 2's 2 by 2 image by pixel repetition: 16 by 16 white, then black.
  EXPECT_EQ(item_render_pixel(atlas, 64 + 15, 15), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_EQ(item_render_pixel(atlas, 64 + 16, 15), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
  // Cells 91 to 95 stay transparent.
  EXPECT_EQ(item_render_pixel(atlas, 3 * 32 + 5, 11 * 32 + 5), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

TEST(DroppedItemAtlas, MissingTextureCellIsATwoByTwoCheckerboard) {
  const RgbaImage atlas = item_render::dropped_item_atlas(textures(16), 8192).value();
  // Column 2 of row 11 is cell 11 * 8 + 2 = 90, the one just before the transparent cells.
  const std::uint32_t left = 2 * 16, top = 11 * 16;
  const std::array<std::uint8_t, 4> magenta{255, 0, 255, 255}, black{0, 0, 0, 255};
  for (std::uint32_t y = 0; y < 16; ++y) {
    for (std::uint32_t x = 0; x < 16; ++x) {
      // Equal answers pick the top left and bottom right quarters: (0, 0) and (8, 8) are magenta,
      // (8, 0) and (0, 8) black.
      EXPECT_EQ(item_render_pixel(atlas, left + x, top + y), (x < 8) == (y < 8) ? magenta : black) << x << " " << y;
    }
  }
}

// Leaving the textures out gives a working renderer whose dropped-item part is empty, so users of
// that member must test it first. A set of the wrong size instead fails the creation of the whole
// renderer.
TEST(DroppedItemRenderer, CreationNeedsTheFullSetUnderItsContext) {
  {
    Machine machine;
    auto renderer = machine.renderer(machine.inputs());
    ASSERT_TRUE(renderer);
    EXPECT_FALSE(renderer->dropped_items);
  }
  Machine machine;
  RendererInputs inputs = machine.inputs();
  inputs.dropped_item_textures = std::vector<RgbaImage>(89, item_render_solid(16, 16, {0, 0, 0, 255}));
  auto refused = machine.renderer(inputs);
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error().to_string(),
              HasSubstr("cannot initialize dropped item renderer: missing dropped-item textures"));
}

// Starts each test with a renderer that has dropped-item textures and an empty trace. The machine
// is declared before the renderer so that it is destroyed after it.
struct DroppedItemFrameTest : ::testing::Test {
  void SetUp() override {
    RendererInputs inputs = machine.inputs({320, 180});
    inputs.dropped_item_textures = textures();
    auto created = machine.renderer(inputs);
    ASSERT_TRUE(created) << created.error().to_string();
    renderer.emplace(std::move(*created));
    // Drops the calls made during creation, which would otherwise be counted with those of the
    // first preparation.
    machine.backend.take_trace();
  }
  void TearDown() override { EXPECT_THAT(machine.errors, IsEmpty()); }

  // The outer optional says whether a model list is given at all, the inner one whether the item
  // at that index has a model.
  Result<void> prepare(const std::vector<mesh::DroppedItemBlock>& items,
                       std::optional<std::vector<std::optional<Shared<ItemModel>>>> models = std::nullopt) {
    std::optional<std::span<const std::optional<Shared<ItemModel>>>> list;
    // The span borrows from the by-value parameter, which outlives the call below.
    if (models) list = std::span<const std::optional<Shared<ItemModel>>>(*models);
    return item_render::prepare_dropped_items(*renderer->dropped_items, renderer->device, renderer->queue, items,
                                              IVec3{}, list);
  }

  Machine machine;
  std::optional<Renderer> renderer;
};

TEST_F(DroppedItemFrameTest, BufferGrowsToPowersOfTwoAndIsKept) {
  const mesh::DroppedItemBlock dirt{"voxelmoor:dirt", {0.5, 1, 0.5}, 0};
  ASSERT_TRUE(prepare({dirt}));
  // 36 vertices of 40 bytes.
  EXPECT_THAT(lines_starting(machine.backend.take_trace(), {"create_buffer \"dropped item vertices\""}),
              ElementsAre(HasSubstr("size=2048")));
  EXPECT_EQ(renderer->dropped_items->vertex_count, 36u);
  // Two blocks need 2 * 1440 = 2880 bytes, which no longer fit in 2048. Going back to one block
  // afterwards keeps the larger buffer.
  ASSERT_TRUE(prepare({dirt, dirt}));
  EXPECT_THAT(lines_starting(machine.backend.take_trace(), {"create_buffer \"dropped item vertices\""}),
              ElementsAre(HasSubstr("size=4096")));
  ASSERT_TRUE(prepare({dirt}));
  EXPECT_THAT(lines_starting(machine.backend.take_trace(), {"create_buffer"}), IsEmpty());
  EXPECT_EQ(renderer->dropped_items->capacity, 4096u);
  ASSERT_TRUE(prepare({}));
  EXPECT_THAT(lines_starting(machine.backend.take_trace(), {"write_buffer \"dropped item vertices\""}), IsEmpty());
  EXPECT_EQ(renderer->dropped_items->vertex_count, 0u);
}

TEST_F(DroppedItemFrameTest, ModelListMustMatchAndItsModelsAreLeftOut) {
  const mesh::DroppedItemBlock dirt{"voxelmoor:dirt", {0.5, 1, 0.5}, 0};
  // Leaves 36 vertices behind, so the zero after the mismatch shows that the failed call reset the
  // count.
  ASSERT_TRUE(prepare({dirt}));
  const Result<void> mismatch = prepare({dirt, dirt}, std::vector<std::optional<Shared<ItemModel>>>(3));
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(mismatch.error().to_string(), "dropped item model count mismatch");
  EXPECT_EQ(renderer->dropped_items->vertex_count, 0u) << "a failed preparation leaves nothing to draw";

  // These models have no quads, yet their presence alone takes the items out of this vertex
  // buffer.
  std::vector<std::optional<Shared<ItemModel>>> all_modelled(2, Shared<ItemModel>::make());
  ASSERT_TRUE(prepare({dirt, dirt}, all_modelled));
  EXPECT_EQ(renderer->dropped_items->vertex_count, 0u);
  std::vector<std::optional<Shared<ItemModel>>> one_modelled(2);
  // Item 1 is skipped and item 0 still yields its 36 vertices, so the list is matched by index.
  one_modelled[1] = Shared<ItemModel>::make();
  ASSERT_TRUE(prepare({dirt, dirt}, one_modelled));
  EXPECT_EQ(renderer->dropped_items->vertex_count, 36u);
}

TEST_F(DroppedItemFrameTest, DemoFrameDrawsThemRightAfterTheOpaqueTerrain) {
  const GameView view = GameViewBuilder{}
                            .demo_world(BlockWorld::flat_start_world())
                            .dropped_item("voxelmoor:dirt", {0.5, 3, -4.5})
                            .build();
  ASSERT_TRUE(upload_snapshot_mesh(*renderer, view, 0.0f, {0, 0, -1}));
  // Bind groups other than 0 are filtered out, so they cannot come between the lines compared
  // below.
  const auto draws = lines_starting(machine.backend.take_trace(), {"set_vertex_buffer", "set_bind_group 0", "draw"});
  const auto terrain = std::find(draws.begin(), draws.end(), "set_vertex_buffer 0 \"terrain vertices\"");
  ASSERT_NE(terrain, draws.end());
  // The terrain line and the four after it must exist before iterators up to terrain + 5 may be
  // formed.
  ASSERT_GE(draws.end() - terrain, 5);
  EXPECT_THAT(std::vector<std::string>(terrain + 1, terrain + 5),
              ElementsAre(::testing::StartsWith("draw 0.."), "set_bind_group 0 \"dropped item textures\"",
                          "set_vertex_buffer 0 \"dropped item vertices\"", "draw 0..36 0..1"));
}

}  // namespace
}  // namespace loam
