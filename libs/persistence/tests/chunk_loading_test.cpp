#include <gtest/gtest.h>

#include "persistence/chunk_batch.h"
#include "persistence/storage.h"
#include "testing/result_text.h"
#include "testing/temp_dir.h"
#include "testing/world_builder.h"

namespace loam {
namespace {

using testing::Compound;
using testing::list;
using testing::str;
using testing::WorldBuilder;

using testing::error_of;

struct OpenedWorld {
  testing::TempDir dir;
  std::optional<WorldHandle> handle;

  explicit OpenedWorld(const std::function<void(WorldBuilder&)>& fill, std::string_view dimension = "overworld") {
    WorldBuilder builder(dir.path());
    builder.level(WorldBuilder::level_data());
    fill(builder);
    builder.write();
    auto opened = WorldHandle::open_for_play(dir.path(), DimensionId::parse(dimension).value());
    EXPECT_TRUE(opened) << opened.error().to_string();
    if (opened) handle.emplace(std::move(*opened));
  }
};

NbtTag tick(std::string_view id, std::int32_t x, std::int32_t z, std::optional<std::int32_t> t, std::int32_t p) {
  Compound entry{{"i", str(id)}, {"x", NbtTag(x)}, {"y", std::int32_t{64}}, {"z", NbtTag(z)}};
  if (t) entry.put("t", NbtTag(*t));
  entry.put("p", NbtTag(p));
  return entry;
}

TEST(ChunkRange, SpawnAreaAcrossRegionFilesDecodesIntoOneWorld) {
  // Chunks -2..2 in both axes span four region files; the corners are left absent.
  OpenedWorld world([](WorldBuilder& b) {
    for (std::int32_t z = -2; z <= 2; ++z)
      for (std::int32_t x = -2; x <= 2; ++x)
        if (std::abs(x) + std::abs(z) < 4) b.chunk(x, z, WorldBuilder::stone_chunk(x, z));
  });
  ASSERT_TRUE(world.handle);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(storage::region_dir(*world.handle)), {}), 4);

  auto batch = storage::chunk_range(*world.handle, 0, 0, 2);
  ASSERT_TRUE(batch) << batch.error().to_string();
  EXPECT_EQ(batch->documents.size(), 21u);
  const std::vector<ChunkPos> corners = {{-2, -2}, {2, -2}, {-2, 2}, {2, 2}};  // z outer, x inner
  EXPECT_EQ(batch->absent, corners);

  auto loaded = chunk_nbt::decode_chunk(*batch, *world.handle, {});
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  EXPECT_EQ(loaded->dimension, "voxelmoor:overworld");
  EXPECT_EQ(loaded->chunks.size(), 21u);
  EXPECT_EQ(loaded->requested_chunks, std::set<ChunkPos>(corners.begin(), corners.end()));
  for (const ChunkPos& corner : corners) EXPECT_FALSE(loaded->chunks.contains(corner));
  // Every chunk's palette holds the same two states: interned once for the whole world.
  EXPECT_EQ(loaded->block_states.size(), 2u);
  EXPECT_EQ(loaded->block_state_ref_at(-20, 2, 30)->name, "voxelmoor:stone");
  EXPECT_EQ(loaded->block_state_ref_at(-20, 9, 30)->name, "voxelmoor:air");
  EXPECT_EQ(loaded->block_state_at(5, 2, 5), loaded->block_state_at(-30, 1, -10));
  EXPECT_EQ(*loaded->chunks.at({1, 1})->status, "voxelmoor:full");
}

TEST(ChunkRange, RadiusAndOverflowLimits) {
  OpenedWorld world([](WorldBuilder& b) { b.chunk(0, 0, WorldBuilder::stone_chunk(0, 0)); });
  ASSERT_TRUE(world.handle);
  auto single = storage::chunk_range(*world.handle, 0, 0, 0);
  ASSERT_TRUE(single);
  EXPECT_EQ(single->documents.size(), 1u);
  EXPECT_TRUE(single->absent.empty());
  EXPECT_EQ(error_of(storage::chunk_range(*world.handle, 0, 0, 33)), "area radius must be at most 32 chunks");
  EXPECT_EQ(error_of(storage::chunk_range(*world.handle, 2147483647, 0, 1)), "chunk X range overflow");
  EXPECT_EQ(error_of(storage::chunk_range(*world.handle, 0, -2147483648, 1)), "chunk Z range overflow");
}

TEST(GuardedLoads, RefusedWhileAWriteIsInProgress) {
  OpenedWorld world([](WorldBuilder& b) { b.chunk(0, 0, WorldBuilder::stone_chunk(0, 0)); });
  ASSERT_TRUE(world.handle);
  const WorldHandle& h = *world.handle;
  (*h.lock)->mark_write_started();
  const std::string expected = "world write is in progress";
  EXPECT_EQ(error_of(storage::load_chunk(h, 0, 0)), expected);
  EXPECT_EQ(error_of(storage::load_entities(h, 0, 0)), expected);
  EXPECT_EQ(error_of(storage::load_poi(h, 0, 0)), expected);
  EXPECT_EQ(error_of(storage::load_chunk_bundle(h, 0, 0)), expected);
  EXPECT_EQ(error_of(storage::load_entities_and_poi(h, 0, 0)), expected);
  EXPECT_EQ(error_of(storage::chunk_range(h, 0, 0, 1)), expected);
  EXPECT_EQ(h.storage->caches.terrain.size(), 0u);  // nothing was read
  (*h.lock)->mark_write_finished();
  EXPECT_TRUE(storage::load_chunk(h, 0, 0).value().has_value());
}

TEST(GuardedLoads, BundleKeepsTheTerrainWhenItsEntitiesAreDamaged) {
  OpenedWorld world([](WorldBuilder& b) {
    b.chunk(3, 4, WorldBuilder::stone_chunk(3, 4));
    b.entity_chunk(3, 4, Compound{{"DataVersion", std::int32_t{5023}}, {"Position", NbtIntArray{9, 9}}});
  });
  ASSERT_TRUE(world.handle);
  auto bundle = storage::load_chunk_bundle(*world.handle, 3, 4);
  ASSERT_TRUE(bundle) << bundle.error().to_string();
  ASSERT_TRUE(bundle->has_value());
  EXPECT_EQ((*bundle)->terrain.x, 3);
  EXPECT_EQ(error_of((*bundle)->entities), "entity chunk position does not match its region entry");
  EXPECT_EQ((*bundle)->poi.value(), std::nullopt);
  EXPECT_EQ(storage::load_chunk_bundle(*world.handle, 5, 5).value(), std::nullopt);
  EXPECT_EQ(world.handle->storage->caches.entities.size(), 0u);  // the failed region file was closed
}

TEST(GuardedLoads, DimensionFoldersNestByPath) {
  OpenedWorld world([](WorldBuilder& b) { b.chunk(0, 0, WorldBuilder::stone_chunk(0, 0), "a/b/c"); }, "a:b/c");
  ASSERT_TRUE(world.handle);
  EXPECT_EQ(storage::region_dir(*world.handle), world.handle->path / "dimensions/a/b/c/region");
  EXPECT_EQ(storage::entities_dir(*world.handle), world.handle->path / "dimensions/a/b/c/entities");
  EXPECT_EQ(storage::poi_dir(*world.handle), world.handle->path / "dimensions/a/b/c/poi");
  EXPECT_TRUE(storage::load_chunk(*world.handle, 0, 0).value().has_value());
}

TEST(DecodeChunk, DefaultsLightFlagTicksAndBlockEntities) {
  testing::SectionSpec spec;
  spec.block_palette = {testing::block_entry("voxelmoor:oak_stairs", {{"facing", "east"}}),
                        testing::block_entry("voxelmoor:mystery", {{"odd", "1"}})};
  spec.block_indices.assign(4096, 0);
  spec.block_indices[1] = 1;
  spec.block_light = std::vector<std::int8_t>(2048, 0x21);

  const auto chunk = [&](std::int32_t x, Compound extra) {
    Compound c = WorldBuilder::chunk_compound(x, 0, {testing::section(spec)});
    const NbtTag entries = extra.build();
    for (const NbtEntry& e : entries.compound()->entries) c.put_units(e.name, e.value);
    return c;
  };
  OpenedWorld world([&](WorldBuilder& b) {
    b.chunk(0, 0,
            chunk(0, Compound{{"isLightOn", std::int8_t{1}},
                              {"block_ticks", list(TagId::Compound, {tick("voxelmoor:water", 17, 3, 1, 0),
                                                                     tick("voxelmoor:water", 1, 3, std::nullopt, 0)})},
                              {"fluid_ticks", list(TagId::Compound, {tick("voxelmoor:lava", 4, 5, 2, 9),
                                                                     tick("voxelmoor:lava", 6, 5, 3, -7)})},
                              {"block_entities", list(TagId::Compound, {Compound{{"id", str("voxelmoor:chest")}}})}}));
    b.chunk(1, 0,
            chunk(1, Compound{{"isLightOn", std::int8_t{1}},
                              {"isLightOn", std::int8_t{1}},
                              {"block_entities", list(TagId::String, {str("x")})}}));
    b.chunk(2, 0, chunk(2, Compound{{"isLightOn", std::int32_t{1}}, {"block_entities", list(TagId::End, {})}}));
    b.chunk(3, 0, chunk(3, Compound{}));
  });
  ASSERT_TRUE(world.handle);
  auto batch = storage::chunk_range(*world.handle, 2, 0, 2);
  ASSERT_TRUE(batch) << batch.error().to_string();
  const BlockStateDefaults defaults = {
      {"voxelmoor:oak_stairs", {{"facing", "north"}, {"half", "bottom"}, {"waterlogged", "false"}}}};
  auto loaded = chunk_nbt::decode_chunk(*batch, *world.handle, defaults);
  ASSERT_TRUE(loaded) << loaded.error().to_string();

  const BlockState* stairs = loaded->block_state_ref_at(0, 0, 0);
  ASSERT_NE(stairs, nullptr);
  EXPECT_EQ(stairs->properties,
            (std::map<std::string, std::string>{{"facing", "east"}, {"half", "bottom"}, {"waterlogged", "false"}}));
  EXPECT_EQ(loaded->block_state_ref_at(1, 0, 0)->properties, (std::map<std::string, std::string>{{"odd", "1"}}));
  EXPECT_EQ(loaded->light_at(0, 0, 0, 0), std::optional<std::uint8_t>(1));

  EXPECT_TRUE(loaded->chunks.at({0, 0})->light_on);
  EXPECT_FALSE(loaded->chunks.at({1, 0})->light_on);  // the flag twice
  EXPECT_FALSE(loaded->chunks.at({2, 0})->light_on);  // an Int, not a Byte

  EXPECT_FALSE(loaded->block_ticks.contains({0, 0}));  // neither entry reads
  EXPECT_EQ(loaded->fluid_ticks.at({0, 0}),
            (std::vector<TickRecord>{{"voxelmoor:lava", 4, 64, 5, 2, 3}, {"voxelmoor:lava", 6, 64, 5, 3, -3}}));

  const BlockEntityData& chest = loaded->block_entities.at({0, 0});
  ASSERT_EQ(chest.tag, BlockEntityData::Tag::Buffer);
  EXPECT_EQ((*chest.buffer)[0], 9);  // a List root
  EXPECT_EQ((*chest.buffer)[1], 0);  // with an empty name
  EXPECT_EQ((*chest.buffer)[2], 0);
  EXPECT_EQ(loaded->block_entities.at({1, 0}).tag, BlockEntityData::Tag::Unusable);
  EXPECT_EQ(loaded->block_entities.at({2, 0}).tag, BlockEntityData::Tag::None);
  EXPECT_EQ(loaded->block_entities.at({3, 0}).tag, BlockEntityData::Tag::None);  // no key at all
}

TEST(DecodeChunk, InvalidUtf16IsRefused) {
  testing::SectionSpec spec;
  spec.block_palette = {Compound{{"Name", NbtTag(TarnString(1, u'\xDC00'))}}};
  OpenedWorld world(
      [&](WorldBuilder& b) { b.chunk(0, 0, WorldBuilder::chunk_compound(0, 0, {testing::section(spec)})); });
  ASSERT_TRUE(world.handle);
  auto batch = storage::chunk_range(*world.handle, 0, 0, 0);
  ASSERT_TRUE(batch) << batch.error().to_string();
  EXPECT_EQ(error_of(chunk_nbt::decode_chunk(*batch, *world.handle, {})), "block identifier contains invalid UTF-16");
}

TEST(ReadTick, EntriesThatDoNotRead) {
  EXPECT_FALSE(chunk_nbt::read_tick(0, 0, NbtTag(std::int32_t{1})));
  EXPECT_FALSE(chunk_nbt::read_tick(0, 0, tick("a", 17, 0, 1, 0)));
  EXPECT_FALSE(chunk_nbt::read_tick(0, 0, tick("a", 1, 0, std::nullopt, 0)));
  EXPECT_FALSE(
      chunk_nbt::read_tick(0, 0, Compound{{"i", std::int32_t{1}}, {"x", 1}, {"y", 1}, {"z", 1}, {"t", 1}, {"p", 1}}));
  auto negative = chunk_nbt::read_tick(
      -1, -1,
      Compound{{"i", str("b")}, {"x", -1.5}, {"y", std::int8_t{3}}, {"z", std::int64_t{-16}}, {"t", 4}, {"p", 1}});
  ASSERT_TRUE(negative);
  EXPECT_EQ(*negative, (TickRecord{"b", -1, 3, -16, 4, 1}));
}

}  // namespace
}  // namespace loam
