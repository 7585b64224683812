/*
 * Runs block_particle_sprite over generated game folders and compares the returned map, the text
 * on stderr and the caller's sprite cache. The map is keyed by a fixed index per block: 0
 * short_grass, 1 fern, 2 dead_bush and 3 honey_block. A block that fails leaves its index absent
 * and a line on stderr, without stopping the others, which is why stderr is captured around each
 * call.
 */
#include "render/particles/particle_sprites.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

#include "gamedata/client/blockstates.h"
#include "testing/game_folder.h"
#include "testing/png.h"
#include "testing/result_text.h"
#include "testing/temp_dir.h"
#include "testing/test_resources.h"

namespace loam {
namespace {

// Writes the whole chain for one block: blockstate, model, an empty parent model and the texture.
// The particle entry is the reference "#tex", which the loader has to follow to block/<name>.
// Doubled braces are fmt's escape for a literal one.
void add_block(testing::GameFolderBuilder& game, std::string_view name, const std::vector<std::uint8_t>& png) {
  game.client_entry(fmt::format("assets/voxelmoor/blockstates/{}.json", name),
                    fmt::format(R"({{"variants":{{"":{{"model":"voxelmoor:block/{}"}}}}}})", name))
      .client_entry(
          fmt::format("assets/voxelmoor/models/block/{}.json", name),
          fmt::format(R"({{"parent":"block/base_{}","textures":{{"particle":"#tex","tex":"block/{}"}}}})", name, name))
      .client_entry(fmt::format("assets/voxelmoor/models/block/base_{}.json", name), "{}")
      .client_entry(fmt::format("assets/voxelmoor/textures/block/{}.png", name), png);
}

TEST(BlockParticleSprite, LoadsEachBlockAndReportsTheFailedOnes) {
  testing::TempDir dir;
  testing::GameFolderBuilder game;
  // Fern is left out of this folder on purpose, so exactly one of the four blocks fails.
  add_block(game, "short_grass", testing::encode_png(2, 1, {1, 2, 3, 255, 0, 0, 0, 0}));
  add_block(game, "dead_bush", testing::encode_png(2, 1, {1, 2, 3, 200, 0, 0, 0, 255}));
  add_block(game, "honey_block", testing::solid_png(1, 1, {9, 9, 9, 255}));
  const GameResources resources = test_support::open_resources(dir, game);
  ItemSpriteCache cache;

  ::testing::internal::CaptureStderr();
  const BlockParticleSprites sprites = particle_sprites::block_particle_sprite(resources, cache);
  const std::string written = ::testing::internal::GetCapturedStderr();

  const auto missing = blockstates::parse_for_items(resources, "voxelmoor:fern", {});
  ASSERT_FALSE(missing);
  // The expected text takes its reason from the blockstate parser itself, so rewording that error
  // does not break the test. Exact equality also shows that the three good blocks printed nothing.
  EXPECT_EQ(written, "Cannot load voxelmoor:fern particle sprite: " + missing.error().to_string() + "\n");
  ASSERT_EQ(sprites.size(), 3u);
  EXPECT_FALSE(sprites.contains(1));
  // The second member is true when no pixel is partly transparent; a single alpha strictly between
  // 0 and 255 makes it false.
  EXPECT_TRUE(sprites.at(0).second);   // alpha 0 and 255 only
  EXPECT_FALSE(sprites.at(2).second);  // one pixel of alpha 200
  EXPECT_TRUE(sprites.at(3).second);
  EXPECT_EQ(sprites.at(3).first->image->pixels, (std::vector<std::uint8_t>{9, 9, 9, 255}));
  // The sprites went through the cache the caller handed in.
  const auto again = item_sprites::load_item_sprite(resources, cache, *ResourceId::parse("block/honey_block"));
  ASSERT_TRUE(again);
  // This compares identity, not pixels: loading the texture anew would give an equal image in a
  // different object.
  EXPECT_TRUE(Shared<Sprite>::same(*again, sprites.at(3).first));
}

TEST(BlockParticleSprite, ModelAndTextureFailuresSkipTheBlock) {
  testing::TempDir dir;
  testing::GameFolderBuilder game;
  add_block(game, "honey_block", testing::solid_png(1, 1, {9, 9, 9, 255}));
  // A model without a particle texture and a texture that does not exist.
  game.client_entry("assets/voxelmoor/blockstates/short_grass.json", R"({"variants":{"":{"model":"block/plain"}}})")
      .client_entry("assets/voxelmoor/models/block/plain.json", R"({"textures":{}})")
      .client_entry("assets/voxelmoor/blockstates/fern.json", R"({"variants":{"":{"model":"block/fern"}}})")
      .client_entry("assets/voxelmoor/models/block/fern.json", R"({"textures":{"particle":"block/none"}})");
  const GameResources resources = test_support::open_resources(dir, game);
  ItemSpriteCache cache;
  ::testing::internal::CaptureStderr();
  const BlockParticleSprites sprites = particle_sprites::block_particle_sprite(resources, cache);
  const std::string written = ::testing::internal::GetCapturedStderr();
  // Only the intact honey_block survives; the other three fail at different stages.
  EXPECT_EQ(sprites.size(), 1u);
  EXPECT_TRUE(sprites.contains(3));
  EXPECT_NE(written.find("Cannot load voxelmoor:short_grass particle sprite: "), std::string::npos) << written;
  // The fern's blockstate and model are readable, so it fails only at the texture. The message
  // shows how block/none resolves to a full path, with the voxelmoor namespace filled in.
  EXPECT_NE(written.find("Cannot load voxelmoor:fern particle sprite: missing "
                         "assets/voxelmoor/textures/block/none.png\n"),
            std::string::npos)
      << written;
  // Nothing was written for dead_bush here, so it already fails at its blockstate.
  EXPECT_NE(written.find("Cannot load voxelmoor:dead_bush particle sprite: "), std::string::npos);
}

}  // namespace
}  // namespace loam
