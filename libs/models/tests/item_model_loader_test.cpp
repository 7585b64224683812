/*
 * Checks what the loader holds right after creation and what the first lookup sets in motion.
 * Creation takes in the grass colormap but leaves the item atlas and the registry untried; a later
 * placement lookup marks the atlases as tried. The placement arithmetic is tested apart from
 * files, on a layout made by hand.
 */
#include "models/item_model_loader.h"

#include <gtest/gtest.h>

#include "testing/game_folder.h"
#include "testing/png.h"
#include "testing/temp_dir.h"
#include "testing/test_resources.h"

namespace loam {
namespace {

TEST(ItemModelLoader, GrassColormapOnlyAtExactly256) {
  struct Case {
    std::uint32_t side;
    bool kept;
  };
  for (const Case c : {Case{256, true}, Case{128, false}, Case{512, false}, Case{0, false}}) {
    testing::TempDir dir;
    testing::GameFolderBuilder game;
    // Side 0 stands for an archive without a colormap entry, so that row tests absence and not an
    // empty image.
    if (c.side != 0) {
      game.client_entry(std::string(ItemModelLoader::kGrassColormapPath),
                        testing::solid_png(c.side, c.side, {10, 200, 30, 255}));
    }
    const auto loader = ItemModelLoader::create(test_support::open_resources(dir, game));
    EXPECT_EQ(loader.grass_colormap.has_value(), c.kept) << c.side;
    EXPECT_FALSE(loader.item_atlas.tried);
    EXPECT_FALSE(loader.item_registry.tried);
  }
}

TEST(ItemModelLoader, PlacementIsTheRectangleInsideTheBorder) {
  AtlasLayout atlas;
  atlas.width = 64;
  atlas.height = 32;
  // The cell starts at (16, 8) with a border of 1, so the sprite itself runs from (17, 9) to (33,
  // 25). Those corners are then divided by the atlas size, 64 by 32.
  atlas.sprites[*ResourceId::parse("item/stick")] = LayoutSprite{16, 8, 16, 16, 1};
  const auto placement = item_model_loader::placement_in(atlas, *ResourceId::parse("item/stick"));
  EXPECT_EQ(placement, (AtlasPlacement{true, 17.0f / 64, 9.0f / 32, 33.0f / 64, 25.0f / 32}));
  EXPECT_FALSE(item_model_loader::placement_in(atlas, *ResourceId::parse("item/apple")).found);
}

TEST(ItemModelLoader, MissingAtlasesAndSpritesAreNotFound) {
  testing::TempDir dir;
  testing::GameFolderBuilder game;
  auto loader = ItemModelLoader::create(test_support::open_resources(dir, game));
  EXPECT_FALSE(item_atlas_placement(loader, *ResourceId::parse("item/stick")).found);
  // A lookup that finds nothing in the item atlas has gone on to the block atlas too, so both
  // flags are set after one call.
  EXPECT_TRUE(loader.item_atlas.tried);
  EXPECT_TRUE(loader.block_atlas.tried);
  EXPECT_FALSE(load_particle_sprite(loader, *ResourceId::parse("item/stick")));
}

}  // namespace
}  // namespace loam
