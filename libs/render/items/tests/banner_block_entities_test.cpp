/*
 * Checks how banners stored in a chunk become drawable data: reading the chunk's block entity
 * list, wrapping patterns as a component, and composing the banner texture. The reading tests put
 * NBT bytes into a small generated world and compare the resulting map from position to layers and
 * base colour. The texture test builds resource packs in memory and looks at pixels, sizes and
 * error texts. Reading draws on two sources at once, the list for the patterns and the world's
 * blocks for the base colour, so both must be set up before the call.
 */
#include "render/items/banner_block_entities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "persistence/nbt.h"
#include "render/items/banner_item.h"
#include "testing/data_pack_fixture.h"
#include "testing/nbt_builder.h"
#include "testing/png.h"
#include "testing/result_text.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

using testing::block;
using testing::Compound;
using testing::error_of;
using testing::str;

NbtTag i32(std::int32_t v) { return NbtTag(v); }

// The coordinates are world positions, not offsets within a chunk, so one list can hold elements
// that belong to a neighbouring chunk.
Compound banner_at(std::string_view id, std::int32_t x, std::int32_t y, std::int32_t z) {
  return Compound{{"id", str(id)}, {"x", i32(x)}, {"y", i32(y)}, {"z", i32(z)}};
}

// The colour is a dye name that the reader turns into RGB, as with "red" becoming 0xB02E26 in the
// expected map.
NbtTag layer(std::string_view pattern, std::string_view color) {
  return Compound{{"pattern", str(pattern)}, {"color", str(color)}};
}

// Encodes the tag to bytes and replaces whatever the chunk held, so a test can call it repeatedly
// on one world and the reader still has to parse real NBT.
void set_block_entities(LoadedWorld& world, ChunkPos chunk, const NbtTag& root) {
  world.block_entities[chunk] = BlockEntityData{BlockEntityData::Tag::Buffer,
                                                make_shared_value<std::vector<std::uint8_t>>(testing::nbt_bytes(root))};
}

// The blocks at x 17 and x -1 lie in chunks 1 and -1, so they are loaded banners that a read of
// chunk 0 must still leave out.
testing::WorldFixture banner_world() {
  testing::WorldFixture fixture(testing::WorldSpec{.min_chunk = {-1, 0}, .max_chunk = {1, 0}, .min_y = 0, .max_y = 16});
  fixture.set({1, 1, 1}, block("voxelmoor:white_banner", {{"rotation", "0"}}))
      .set({2, 1, 1}, block("voxelmoor:red_wall_banner", {{"facing", "north"}}))
      .set({3, 1, 1}, "voxelmoor:stone")
      .set({4, 1, 1}, block("voxelmoor:blue_banner", {{"rotation", "3"}}))
      .set({5, 1, 1}, block("voxelmoor:blue_banner", {{"rotation", "3"}}))
      .set({6, 1, 1}, block("voxelmoor:black_banner", {{"rotation", "3"}}))
      .set({17, 1, 1}, block("voxelmoor:white_banner", {{"rotation", "0"}}))
      .set({-1, 1, 1}, block("voxelmoor:lime_banner", {{"rotation", "0"}}));
  return fixture;
}

// Mixes elements to keep with elements to skip. Comparing the whole map shows that a skipped
// element leaves no entry and does not fail the read: thirteen elements come down to three
// positions.
TEST(BannerBlockEntities, ReadsBannersOnBannerBlocks) {
  auto fixture = banner_world();
  LoadedWorld& world = fixture.world();
  const NbtTag stripes =
      testing::list(TagId::Compound, {layer("voxelmoor:stripe", "red"), layer("voxelmoor:cross", "blue")});
  Compound long_x{{"id", str("banner")}, {"x", NbtTag(std::int64_t{1})}, {"y", i32(1)}, {"z", i32(1)}};
  // A later element wins at its position, so the one with the wrong id and the one with the long x
  // both follow the good element at (1, 1, 1). If either were accepted, the stripe and cross
  // layers there would be lost.
  const NbtTag list = testing::list(
      TagId::Compound,
      {
          banner_at("voxelmoor:banner", 1, 1, 1).put("patterns", stripes),
          banner_at("banner", 2, 1, 1),                  // wall banner: colour from its block
          banner_at("voxelmoor:white_banner", 1, 1, 1),  // the block's id is not the entity's
          long_x,                                        // a long "x" does not count
          banner_at("banner", 17, 1, 1),                 // in the next chunk
          banner_at("banner", -1, 1, 1),                 // x -1 is chunk -1
          banner_at("banner", 3, 1, 1),                  // the block is stone now
          banner_at("banner", 8, 1, 1),                  // air
          banner_at("banner", 4, 1, 1).put("patterns", Compound{}),
          banner_at("banner", 5, 1, 1).put("patterns", testing::list(TagId::Compound, {layer("x", "silver")})),
          banner_at("banner", 6, 1, 1).put("patterns", stripes),
          banner_at("banner", 6, 1, 1),   // the later element at a position wins
          banner_at("banner", 1, 30, 1),  // not loaded
      });
  set_block_entities(world, {0, 0}, list);
  const auto banners = banner_block_entities::read(world, 0, 0);
  ASSERT_TRUE(banners) << banners.error().to_string();
  // Positions 4 and 5 are absent because unreadable patterns drop the whole banner, not just its
  // layers. Position 6 has no layers because its second element replaces the first instead of
  // merging with it.
  const BannerEntityMap expected{
      {IVec3{1, 1, 1},
       BannerEntity{{{false, "voxelmoor:stripe", 0xB02E26}, {false, "voxelmoor:cross", 0x3C44AA}}, 0xF9FFFE}},
      {IVec3{2, 1, 1}, BannerEntity{{}, 0xB02E26}},
      {IVec3{6, 1, 1}, BannerEntity{{}, 0x1D1D21}},
  };
  EXPECT_EQ(*banners, expected);

  // The element that chunk 0 refused is accepted here. Block x -1 belongs to chunk -1 by rounding
  // down, while the integer division -1 / 16 would give 0.
  set_block_entities(world, {-1, 0}, testing::list(TagId::Compound, {banner_at("banner", -1, 1, 1)}));
  const auto west = banner_block_entities::read(world, -1, 0);
  ASSERT_TRUE(west);
  EXPECT_EQ(*west, (BannerEntityMap{{IVec3{-1, 1, 1}, BannerEntity{{}, 0x80C71F}}}));
}

// Separates chunks without usable data from chunks with malformed data: a missing or unusable
// entry reads as an empty map, while a buffer of the wrong shape is an error.
TEST(BannerBlockEntities, AbsentAndBrokenLists) {
  auto fixture = banner_world();
  LoadedWorld& world = fixture.world();
  EXPECT_EQ(banner_block_entities::read(world, 0, 0)->size(), 0u);
  world.block_entities[{0, 0}] = BlockEntityData{BlockEntityData::Tag::Unusable, {}};
  EXPECT_EQ(banner_block_entities::read(world, 0, 0)->size(), 0u);

  // The root must be a list of compounds. An empty list of type End is refused while the empty
  // list of type Compound below is accepted, so the declared element type counts even when there
  // are no elements.
  for (const NbtTag& root :
       {NbtTag(Compound{}), testing::list(TagId::String, {str("banner")}), testing::list(TagId::End, {})}) {
    set_block_entities(world, {0, 0}, root);
    EXPECT_EQ(error_of(banner_block_entities::read(world, 0, 0)), "invalid block entity list");
  }
  set_block_entities(world, {0, 0}, testing::list(TagId::Compound, {}));
  EXPECT_EQ(banner_block_entities::read(world, 0, 0)->size(), 0u);

  std::vector<std::uint8_t> truncated =
      testing::nbt_bytes(testing::list(TagId::Compound, {banner_at("banner", 1, 1, 1)}));
  // Cutting the tail leaves the last compound unfinished, so parsing runs out of bytes.
  truncated.resize(truncated.size() - 3);
  world.block_entities[{0, 0}] =
      BlockEntityData{BlockEntityData::Tag::Buffer, make_shared_value<std::vector<std::uint8_t>>(truncated)};
  // The parser's own message has to come through unchanged. Comparing with a direct parse keeps
  // its wording out of this test.
  EXPECT_EQ(error_of(banner_block_entities::read(world, 0, 0)), error_of(nbt::read_root(truncated)));
}

// The result holds exactly one entry, under the same key that banner_patterns_of_components reads.
TEST(BannerBlockEntities, WrapCopiesThePatterns) {
  const NbtTag patterns = testing::list(TagId::Compound, {layer("voxelmoor:stripe", "red")});
  const NbtTag wrapped = banner_block_entities::wrap_banner_patterns(patterns);
  ASSERT_NE(wrapped.compound(), nullptr);
  ASSERT_EQ(wrapped.compound()->entries.size(), 1u);
  EXPECT_EQ(*wrapped.compound_get("voxelmoor:banner_patterns"), patterns);
}

// Copies by iterator range, so zero bytes inside the PNG do not end the string early.
std::string png_text(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba) {
  const auto bytes = testing::solid_png(width, height, rgba);
  return std::string(bytes.begin(), bytes.end());
}

TEST(ComposeBannerTexture, LayersLimitAndMissingTextures) {
  testing::DataPackFixture data;
  // An animated base: two 4 x 4 frames, the first transparent, the second opaque green.
  auto frames = RgbaImage::blank(4, 8);
  // One frame is 4 * 4 pixels of 4 bytes, which is 64 bytes, so the second frame starts at byte
  // 64.
  for (std::size_t i = 64; i < frames.pixels.size(); i += 4) frames.pixels[i + 1] = 255, frames.pixels[i + 3] = 255;
  const auto animated = testing::encode_png(4, 8, frames.pixels);
  data.client_file("assets/voxelmoor/textures/entity/banner/banner_base.png",
                   std::string(animated.begin(), animated.end()))
      .client_file("assets/voxelmoor/textures/entity/banner/banner_base.png.tdmeta", R"({"animation":{}})")
      .client_file("assets/voxelmoor/textures/entity/banner/base.png", png_text(4, 4, {255, 255, 255, 255}))
      .client_file("assets/voxelmoor/textures/entity/banner/stripe.png", png_text(4, 4, {255, 255, 255, 255}))
      .file("data/voxelmoor/banner_pattern/stripe.json", R"({"asset_id":"voxelmoor:stripe"})")
      .file("data/voxelmoor/banner_pattern/gone.json", R"({"asset_id":"voxelmoor:gone"})");
  const GameResources resources = data.open();

  // Without patterns, the white base layer tinted with 0xB02E26 is what shows, and its bytes are
  // 176, 46 and 38.
  const auto plain = banner_block_entities::compose_banner_texture(resources, BannerEntity{{}, 0xB02E26});
  ASSERT_TRUE(plain) << plain.error().to_string();
  EXPECT_EQ(plain->width, 4u);
  EXPECT_EQ(plain->height, 4u);  // the first frame only
  EXPECT_EQ((std::vector<std::uint8_t>(plain->pixels.begin(), plain->pixels.begin() + 4)),
            (std::vector<std::uint8_t>{176, 46, 38, 255}));

  // Sixteen patterns are accepted and seventeen refused; the base layer does not count towards the
  // limit. The stripe is opaque, so the first byte comes from 0x1D1D21 and not from the red below.
  BannerEntity sixteen{std::vector<BannerPatternLayer>(16, {false, "voxelmoor:stripe", 0x1D1D21}), 0xB02E26};
  const auto full = banner_block_entities::compose_banner_texture(resources, sixteen);
  ASSERT_TRUE(full) << full.error().to_string();
  EXPECT_EQ(full->pixels[0], 0x1D);
  BannerEntity seventeen = sixteen;
  seventeen.patterns.push_back(sixteen.patterns.front());
  EXPECT_EQ(error_of(banner_block_entities::compose_banner_texture(resources, seventeen)), "too many banner layers");

  // The flag in a layer decides how its name is used: false looks up the banner_pattern file and
  // takes its asset_id, true takes the name itself as the asset id. So custom:flower gets as far
  // as a texture path, in its own namespace, without a pattern file.
  const BannerEntity gone{{{false, "voxelmoor:gone", 0}}, 0};
  EXPECT_EQ(error_of(banner_block_entities::compose_banner_texture(resources, gone)),
            "missing banner texture assets/voxelmoor/textures/entity/banner/gone.png");
  const BannerEntity inline_gone{{{true, "custom:flower", 0}}, 0};
  EXPECT_EQ(error_of(banner_block_entities::compose_banner_texture(resources, inline_gone)),
            "missing banner texture assets/custom/textures/entity/banner/flower.png");

  // Without the base layer the missing texture is reported before the layer count.
  testing::DataPackFixture bare;
  bare.client_file("assets/voxelmoor/textures/entity/banner/banner_base.png", png_text(4, 4, {0, 0, 0, 0}));
  const GameResources missing = bare.open();
  EXPECT_EQ(error_of(banner_block_entities::compose_banner_texture(missing, seventeen)),
            "missing banner texture assets/voxelmoor/textures/entity/banner/base.png");
  EXPECT_EQ(
      error_of(banner_block_entities::load_banner_layer(missing, *ResourceId::parse("entity/banner/banner_base"))),
      testing::kSuccess);
}

}  // namespace
}  // namespace loam
