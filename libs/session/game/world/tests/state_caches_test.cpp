/*
 * Checks the data that is derived when a block state is interned and the small queries that read
 * states and chunks. Interning fills several caches indexed by state id, which the first tests
 * compare in size and content; later ones look up fluids, stair octants and chunk blocks through
 * BlockReads. The rest covers stand-alone helpers for number parsing, rain, slabs and ids.
 * Throughout, an unreadable input must give an empty or unknown answer instead of a plausible
 * default.
 */
#include <gtest/gtest.h>

#include "session/blocks/changes/block_reads.h"
#include "session/blocks/changes/shared_queries.h"
#include "session/blocks/growth/rain.h"
#include "session/game/state/loaded_game.h"
#include "testing/block_game_fixture.h"

namespace loam {
namespace {

using testing::block;
using testing::BlockGameFixture;

// North-facing straight stairs; waterlogged is the one property the tests vary.
BlockState state_caches_stairs(std::string_view waterlogged = "false") {
  return block("voxelmoor:oak_stairs",
               {{"facing", "north"}, {"half", "bottom"}, {"shape", "straight"}, {"waterlogged", waterlogged}});
}
// The type is free because a double slab behaves differently from a half slab when waterlogged.
BlockState state_caches_slab(std::string_view type, std::string_view waterlogged = "false") {
  return block("voxelmoor:oak_slab", {{"type", type}, {"waterlogged", waterlogged}});
}

TEST(InternBlockState, KnownStateAppendsNothingAndNewStatesGetEveryCache) {
  BlockGameFixture fx;
  LoadedGame& game = fx.game();
  const std::size_t before = game.states.size();
  // The first request for these stairs registers them; the second one below must return the same
  // id and add nothing.
  const BlockStateId first = fx.id(state_caches_stairs());
  EXPECT_EQ(game.states.size(), before + 1);
  EXPECT_EQ(fx.id(state_caches_stairs()), first);
  EXPECT_EQ(game.states.size(), before + 1);
  // The caches are read by state id, so a cache shorter than the registry would be read past its
  // end.
  EXPECT_EQ(game.states.collision_shapes.size(), game.world.world->block_states.size());
  EXPECT_EQ(game.states.outline_shapes.size(), game.world.world->block_states.size());
  EXPECT_EQ(game.states.stairs_octants[first].present, 1);
  EXPECT_EQ(game.states.stairs_octants[fx.id(state_caches_slab("bottom"))].present, 0)
      << "a slab never has an octant mask";

  const std::uint64_t collisionless = game.states.collisionless_state_count;
  // No collision shape is known for this name, so the state raises the count of collisionless
  // states by one.
  fx.id(block("voxelmoor:made_up_block", {{"x", "1"}}));
  EXPECT_EQ(game.states.collisionless_state_count, collisionless + 1);
}

TEST(InternBlockState, WithoutHeightmapTagsNewStatesGetNoHeightmapEntry) {
  BlockGameFixture fx;
  LoadedGame& game = fx.game();
  fx.id("voxelmoor:glowstone");
  // Without tags the list stays empty; it is not padded with unavailable entries.
  EXPECT_TRUE(game.heightmap.behaviors.empty());
}

TEST(TickingFluid, Table) {
  BlockGameFixture fx;
  LoadedGame& game = fx.game();
  // Source water and the waterlogged blocks in the table all give this same value.
  const FluidState water{FluidState::Fluid::Water, true, false, 8};
  // A waterlogged double slab gives no ticking fluid although it is marked as holding water. For
  // the bubble column, drag must be a valid boolean, or the state counts as unreadable.
  const std::pair<BlockState, std::optional<FluidState>> cases[] = {
      {block("voxelmoor:water", {{"level", "0"}}), water},
      {block("voxelmoor:ladder", {{"facing", "east"}, {"waterlogged", "true"}}), water},
      {state_caches_slab("bottom", "true"), water},
      {state_caches_slab("double", "true"), std::nullopt},
      {state_caches_stairs("true"), water},
      {block("voxelmoor:bubble_column", {{"drag", "true"}}), water},
      {block("voxelmoor:bubble_column", {{"drag", "maybe"}}), std::nullopt},
      {block("voxelmoor:seagrass"), std::nullopt},
      {block("voxelmoor:stone"), std::nullopt},
  };
  for (const auto& [state, expected] : cases) {
    const BlockStateId id = fx.id(state);
    EXPECT_EQ(BlockReads(game).ticking_fluid(id), expected) << state.name;
  }
  // The cache keeps the water of the double slab; it is ticking_fluid that leaves it out.
  EXPECT_EQ(game.states.fluids[fx.id(state_caches_slab("double", "true"))], water) << "held, though not simulated";
}

TEST(KnownStairsOctants, NeedsAKnownName) {
  BlockGameFixture fx;
  LoadedGame& game = fx.game();
  EXPECT_TRUE(BlockReads(game).known_stairs_octants(fx.id(state_caches_stairs())).has_value());
  BlockState unknown = state_caches_stairs();
  // The properties are those of the known stairs, so the name alone causes the empty answer.
  unknown.name = "voxelmoor:birch_stairs";
  EXPECT_FALSE(BlockReads(game).known_stairs_octants(fx.id(unknown)).has_value());
  // An id beyond the table must be answered as empty and not used as an index.
  EXPECT_FALSE(BlockReads(game).known_stairs_octants(999'999).has_value());
}

TEST(OctantMask, Table) {
  // An octant's bit is x + 2z + 4y, with 1 for the upper half of an axis. The lower slab fills
  // bits 0 to 3, which is 0x0F; the box in the upper east half adds bits 5 and 7, which makes
  // 0xAF. An empty shape is a valid mask of 0, but a box 0.25 high fills its octants partly and
  // has no mask.
  const std::pair<CollisionShape, std::optional<std::uint8_t>> cases[] = {
      {{}, 0},
      {{ShapeBox{0, 0, 0, 1, 0.5f, 1}}, 0x0F},
      {{ShapeBox{0, 0, 0, 1, 0.5f, 1}, ShapeBox{0.5f, 0.5f, 0, 1, 1, 1}}, 0xAF},
      {{ShapeBox{0, 0, 0, 1, 0.25f, 1}}, std::nullopt},
  };
  for (const auto& [shape, expected] : cases) EXPECT_EQ(octant_mask(shape), expected);
}

TEST(FullChunkBlockAt, ReadsOnlyFullChunks) {
  BlockGameFixture fx([](testing::WorldFixture& w) { w.set_status({1, 0}, std::string("voxelmoor:features")); });
  LoadedGame& game = fx.game();
  const BlockStateId air = game.blocks.air;
  const BlockStateId stone = fx.id("voxelmoor:stone");
  EXPECT_EQ(BlockReads(game).full_chunk_block_at({0, 10, 0}), (std::pair{true, stone}));
  // Heights outside the world, here -1 and 64, read as air, and the flag stays true because the
  // chunk itself is full.
  EXPECT_EQ(BlockReads(game).full_chunk_block_at({0, -1, 0}), (std::pair{true, air}));
  EXPECT_EQ(BlockReads(game).full_chunk_block_at({0, 64, 0}), (std::pair{true, air}));
  EXPECT_EQ(BlockReads(game).full_chunk_block_at({16, 10, 0}), (std::pair{false, air})) << "present but not full";
  // A chunk that is absent gives the same answer as one that is not full.
  EXPECT_EQ(BlockReads(game).full_chunk_block_at({100, 10, 0}), (std::pair{false, air}));
  // The origin is the largest 32-bit value, so adding x 1 would overflow. The query must report
  // false instead of wrapping to another chunk.
  EXPECT_EQ(BlockReads::full_chunk_block_at(*game.world.world, {2147483647, 0, 0}, 0, 64, {1, 10, 0}, air),
            (std::pair{false, air}));
}

TEST(FromPairs, BuildsTheOrderedMap) {
  // "half" occurs twice: the later value "bottom" wins, and the order of the pairs does not
  // matter.
  const std::pair<std::string_view, std::string_view> pairs[] = {
      {"half", "top"}, {"facing", "east"}, {"half", "bottom"}};
  EXPECT_EQ(block_state_from_pairs("voxelmoor:oak_stairs", pairs),
            block("voxelmoor:oak_stairs", {{"facing", "east"}, {"half", "bottom"}}));
}

TEST(ParseU8, Table) {
  // One plus sign and leading zeros are allowed, but at least one digit must follow and nothing
  // else may. 256 is just past the limit, and the long number would not even fit in 32 bits.
  const std::pair<std::string_view, std::optional<std::uint8_t>> cases[] = {
      {"+7", 7},
      {"255", 255},
      {"0", 0},
      {"007", 7},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-1", std::nullopt},
      {"256", std::nullopt},
      {"1a", std::nullopt},
      {"99999999999", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_u8(text), expected) << text;
}

TEST(RainExposure, Table) {
  testing::WorldFixture terrain(BlockGameFixture::standard_spec());
  terrain.sky_lit_from(32);
  HeightmapMap maps;
  Heightmaps column;
  column.min_y = 0;
  column.max_y = 64;
  for (auto& c : column.columns) {
    c = std::array<std::uint32_t, kHeightmapColumns>{};
    c->fill(32);  // top block at y 31
  }
  maps[{0, 0}] = Shared<Heightmaps>::make(column);
  PrecipitationBiomes biomes;
  biomes["voxelmoor:plains"] = BiomeClimate{0.8f, true, BiomeClimate::TemperatureModifier::None};
  // The query points to maps and biomes instead of holding copies, so the later edit of the biome
  // takes effect. Its origin at y 32 makes relative y 0 the first free block above the ground.
  RainQuery query{1, 63, &maps, &biomes, &terrain.world(), {0, 32, 0}, true, Rain::Raining};
  EXPECT_EQ(rain_exposure_at(query, {0, 0, 0}), Rain::Raining);
  // Relative y -2 is absolute y 30, below the column height of 32, so the ground covers it.
  EXPECT_EQ(rain_exposure_at(query, {0, -2, 0}), Rain::Dry) << "under the ground";
  EXPECT_EQ(rain_exposure_at(query, {16, 0, 0}), Rain::Unknown) << "no heightmap for the chunk";
  EXPECT_EQ(rain_exposure_at(query, {100, 0, 0}), Rain::Unknown) << "no chunk";
  query.weather = Rain::Dry;
  // Known dry weather settles the answer.
  EXPECT_EQ(rain_exposure_at(query, {0, 0, 0}), Rain::Dry);
  query.weather = Rain::Unknown;
  EXPECT_EQ(rain_exposure_at(query, {0, 0, 0}), Rain::Unknown);
  query.weather = Rain::Raining;
  query.surface = false;
  EXPECT_EQ(rain_exposure_at(query, {0, 0, 0}), Rain::Unknown);
  // Set back to true so that the biome without precipitation is the cause of the next result.
  query.surface = true;
  biomes["voxelmoor:plains"].has_precipitation = false;
  EXPECT_EQ(rain_exposure_at(query, {0, 0, 0}), Rain::Dry);
}

TEST(SlabHalf, Table) {
  const std::optional<Shared<IdTextSet>> known = Shared<IdTextSet>::make(IdTextSet{"voxelmoor:oak_slab"});
  // Classifies the state itself, so name and traits always match; the qualified call is needed
  // because the lambda has the same name.
  const auto slab_half = [](const std::optional<Shared<IdTextSet>>& ids, const BlockState& state) {
    return loam::slab_half(ids, state, block_traits::classify(state));
  };
  EXPECT_EQ(slab_half(known, state_caches_slab("bottom")), SlabHalf::Bottom);
  EXPECT_EQ(slab_half(known, state_caches_slab("top")), SlabHalf::Top);
  // A double slab fills both halves and therefore counts as neither.
  EXPECT_EQ(slab_half(known, state_caches_slab("double")), SlabHalf::Neither);
  // Without a set of known ids no slab is recognised, even one with a valid type.
  EXPECT_EQ(slab_half(std::nullopt, state_caches_slab("top")), SlabHalf::Neither);
  BlockState other = state_caches_slab("top");
  other.name = "voxelmoor:birch_slab";
  EXPECT_EQ(slab_half(known, other), SlabHalf::Neither);
}

TEST(SharedQueries, SupportClassAtAndComponentKeys) {
  BlockGameFixture fx([](testing::WorldFixture& w) { w.set_status({1, 0}, std::string("voxelmoor:features")); });
  EXPECT_EQ(support_class_at({0, 0, 0}, BlockReads(fx.game()), {0, 10, 0}), OptionalBool::True);
  EXPECT_EQ(support_class_at({0, 0, 0}, BlockReads(fx.game()), {0, 40, 0}), OptionalBool::False);
  // The two positions add up to x 16, which lies in the chunk that is not full, so the support is
  // undecided rather than absent.
  EXPECT_EQ(support_class_at({1, 0, 0}, BlockReads(fx.game()), {15, 10, 0}), OptionalBool::None) << "chunk not full";
  const ResourceId custom_name{"voxelmoor", "custom_name"};
  // A key without a namespace is read as belonging to the default one, so both spellings match.
  EXPECT_FALSE(component_key_differs(custom_name, tarn::from_str("custom_name")));
  EXPECT_FALSE(component_key_differs(custom_name, tarn::from_str("voxelmoor:custom_name")));
  EXPECT_TRUE(component_key_differs(custom_name, tarn::from_str("voxelmoor:lock")));
  EXPECT_TRUE(namespaced_ids({}).empty());
  EXPECT_EQ(namespaced_ids({"step", "block_place"}),
            (std::vector<std::string>{"voxelmoor:step", "voxelmoor:block_place"}));
}

}  // namespace
}  // namespace loam
