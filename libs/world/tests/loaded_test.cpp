/*
 * Checks how a loaded world hands out ids for block states, reads blocks and light, records edits
 * and shares storage between copies. A small fixture fills sections with one block through
 * copy-on-write handles; the tests then write through the world and compare the outcome with a
 * copy or handle taken beforehand. Handle identity matters as much as values here: an equal but
 * duplicated array or chunk fails a test. The last test reads the same blocks one by one and in
 * rows, using the first way as the reference for the second.
 */
#include "world/loaded.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace loam {
namespace {

using States = SharedArray<BlockStateId, kSectionBlocks>;
using Light = SharedArray<std::uint8_t, kSectionLightBytes>;

BlockState loaded_state(std::string name, std::map<std::string, std::string> properties = {}) {
  return BlockState{std::move(name), std::move(properties)};
}

// A world with one chunk at (cx, cz) whose section `sy` is filled with `fill`.
struct Fixture {
  // The world has to be declared before the ids, because members are initialised in declaration
  // order and the id initialisers intern into it. In a new fixture air is 0, stone 1 and dirt 2,
  // so 3 is the first id the registry does not know.
  LoadedWorld world{"voxelmoor:overworld"};
  BlockStateId air = world.intern_state(loaded_state("voxelmoor:air"));
  BlockStateId stone = world.intern_state(loaded_state("voxelmoor:stone"));
  BlockStateId dirt = world.intern_state(loaded_state("voxelmoor:dirt"));

  // Puts a fresh uniform section in the slot, replacing one already there. The returned reference
  // points into the stored section, so writes through it reach the world while nothing shares the
  // chunk or section. Once a copy of the world or a handle exists, a later write may move the
  // world to its own section and leave this reference on the old one.
  Section& add_section(ChunkPos pos, std::int8_t sy, BlockStateId fill) {
    auto& handle = world.chunks[pos];
    // Indexing the map inserts an empty handle for a new position. Creating the chunk just in that
    // case lets a second call for the same position keep the sections added earlier. The chunk
    // starts without a status, so it does not count as full.
    if (!handle) handle = Shared<Chunk>::make(Chunk{std::nullopt, pos, {}, false});
    Section section;
    section.states = SharedArray<BlockStateId, kSectionBlocks>::uniform(fill);
    auto& slot = handle.make_mut().sections[sy];
    slot = Shared<Section>::make(std::move(section));
    return slot.make_mut();
  }
};

TEST(Registry, DenseIdsInFirstInternOrder) {
  LoadedWorld world("voxelmoor:overworld");
  EXPECT_EQ(world.intern_state(loaded_state("voxelmoor:stone")), 0u);
  EXPECT_EQ(world.intern_state(loaded_state("stone")), 1u);  // no namespace normalisation
  EXPECT_EQ(world.intern_state(loaded_state("voxelmoor:oak_log", {{"axis", "y"}})), 2u);
  EXPECT_EQ(world.intern_state(loaded_state("voxelmoor:oak_log", {{"axis", "x"}})), 3u);
  EXPECT_EQ(world.intern_state(loaded_state("voxelmoor:stone")), 0u);
  // Five calls leave four entries, since the last one repeats the first state.
  EXPECT_EQ(world.block_states.size(), 4u);

  // The properties go in by opposite orders but sit in a sorted map, so both states compare equal
  // and get the single id 4.
  BlockState a{"voxelmoor:stairs", {}};
  a.properties["half"] = "top";
  a.properties["facing"] = "east";
  BlockState b{"voxelmoor:stairs", {}};
  b.properties["facing"] = "east";
  b.properties["half"] = "top";
  EXPECT_EQ(world.intern_state(a), world.intern_state(b));

  // Biome-like names count from 0 on their own, although five block states are already interned.
  EXPECT_EQ(world.intern_name("voxelmoor:plains"), 0u);
  EXPECT_EQ(world.intern_name("voxelmoor:desert"), 1u);
  EXPECT_EQ(world.intern_name("voxelmoor:plains"), 0u);

  ASSERT_NE(world.state(3), nullptr);
  EXPECT_EQ(world.state(3)->properties.at("axis"), "x");
  // States hold ids 0 to 4 and names 0 and 1, so 5 and 2 are unknown and read as null instead of
  // running past the end.
  EXPECT_EQ(world.state(5), nullptr);
  EXPECT_EQ(world.name(2), nullptr);
  EXPECT_EQ(*world.name(1), "voxelmoor:desert");
}

TEST(Registry, CopyGetsAFreshInstanceAndGrowsApart) {
  BlockStateRegistry a;
  a.intern(loaded_state("voxelmoor:stone"));
  BlockStateRegistry b = a;
  // The contents are still equal here, yet the numbers must differ: from now on both registries
  // could give id 1 to different states.
  EXPECT_NE(a.instance(), b.instance());
  b.intern(loaded_state("voxelmoor:dirt"));
  EXPECT_EQ(a.size(), 1u);
  EXPECT_EQ(b.size(), 2u);
  // Read before the move, because the move passes this number to c and leaves b with another.
  const auto before = b.instance();
  BlockStateRegistry c = std::move(b);
  EXPECT_EQ(c.instance(), before);
  EXPECT_NE(b.instance(), before);  // NOLINT(bugprone-use-after-move): moved-from is empty and distinct
  EXPECT_EQ(b.size(), 0u);
}

TEST(Registry, CopiesShareTheirValuesUntilOneInternsANewOne) {
  BlockStateRegistry a;
  a.intern(loaded_state("voxelmoor:stone"));
  a.intern(loaded_state("voxelmoor:dirt"));
  const BlockStateRegistry b = a;
  EXPECT_EQ(&a.values(), &b.values());
  EXPECT_EQ(a.intern(loaded_state("voxelmoor:dirt")), 1u);  // known: still shared
  EXPECT_EQ(&a.values(), &b.values());
  // Taken before a grows, so the later comparison shows that b's element neither moved nor
  // changed.
  const BlockState* held = b.get(1);
  EXPECT_EQ(a.intern(loaded_state("voxelmoor:grass_block")), 2u);
  EXPECT_NE(&a.values(), &b.values());
  EXPECT_EQ(b.get(1), held);  // what a snapshot holds is never touched
  EXPECT_EQ(held->name, "voxelmoor:dirt");
  EXPECT_EQ(b.size(), 2u);
  EXPECT_EQ(b.find(loaded_state("voxelmoor:grass_block")), std::nullopt);
  EXPECT_EQ(a.find(loaded_state("voxelmoor:grass_block")), 2u);
  // A registry nobody shares grows where it is.
  const std::vector<BlockState>* own = &a.values();
  a.intern(loaded_state("voxelmoor:sand"));
  // The address compared is that of the vector object. It says nothing about the elements, which a
  // growing vector may relocate.
  EXPECT_EQ(&a.values(), own);
  const BlockStateRegistry empty;
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_EQ(empty.get(0), nullptr);
  EXPECT_EQ(empty.find(loaded_state("voxelmoor:stone")), std::nullopt);
}

// Registries with the same instance number agree on the ids they both know, though one may know
// fewer. The number therefore survives growth of the origin, but not a new state interned into the
// copy.
TEST(Registry, AFollowingCopyKeepsItsOriginsNumberUntilItGrowsApart) {
  BlockStateRegistry origin;
  origin.intern(loaded_state("voxelmoor:air"));
  BlockStateRegistry early = origin.following_copy();
  EXPECT_EQ(early.instance(), origin.instance());
  origin.intern(loaded_state("voxelmoor:stone"));
  const BlockStateRegistry later = origin.following_copy();
  EXPECT_EQ(later.instance(), origin.instance());
  // The two copies were taken at different lengths, 1 and 2, and both are prefixes of the origin's
  // table.
  EXPECT_EQ(early.size(), 1u);
  EXPECT_EQ(later.size(), 2u);
  EXPECT_EQ(early.intern(loaded_state("voxelmoor:air")), 0u);  // known: nothing of its own yet
  EXPECT_EQ(early.instance(), origin.instance());

  // A plain copy of either has a number of its own; a move carries the number along.
  EXPECT_NE(BlockStateRegistry(later).instance(), origin.instance());
  BlockStateRegistry moved = std::move(early);
  EXPECT_EQ(moved.instance(), origin.instance());
  // Growing apart, even by the value the origin took next, it leaves the number behind.
  moved.intern(loaded_state("voxelmoor:stone"));
  EXPECT_NE(moved.instance(), origin.instance());
  EXPECT_EQ(later.instance(), origin.instance());
  // Growth of the origin adds id 2 and leaves the two entries of the later copy valid, so they can
  // go on sharing the number.
  origin.intern(loaded_state("voxelmoor:dirt"));
  EXPECT_EQ(later.instance(), origin.instance());
}

TEST(Registry, TraitsAreKeptBesideEachStateAndSurviveSharing) {
  BlockStateRegistry a;
  const BlockStateId chest = a.intern(loaded_state("voxelmoor:chest", {{"facing", "north"}}));
  const BlockStateId bare = a.intern(loaded_state("chest"));  // no namespace: no named block
  const BlockStateId slab = a.intern(loaded_state("voxelmoor:oak_slab", {{"type", "top"}}));
  EXPECT_TRUE(a.traits(chest).is(NamedBlock::Chest));
  EXPECT_EQ(a.traits(bare), BlockTraits{});
  EXPECT_TRUE(a.traits(slab).has(BlockFlag::Slab));
  // Compares the stored traits with a fresh classification, so the table cannot drift out of step
  // with the states beside it.
  for (BlockStateId id = 0; id < a.size(); ++id) EXPECT_EQ(a.traits(id), block_traits::classify(*a.get(id))) << id;
  // An id never handed out reads as no block rather than past the table.
  EXPECT_EQ(a.traits(3), BlockTraits{});
  EXPECT_EQ(BlockStateRegistry().traits(0), BlockTraits{});

  // A copy reads the same traits; interning into one copy leaves the other's table as it was.
  const BlockStateRegistry b = a;
  // Gets id 3, which read as no block above. It is now known to a, while b, copied earlier, must
  // still answer with the default.
  const BlockStateId air = a.intern(loaded_state("voxelmoor:cave_air"));
  EXPECT_TRUE(a.traits(air).has(BlockFlag::Air));
  EXPECT_EQ(b.traits(air), BlockTraits{});
  EXPECT_TRUE(b.traits(chest).is(NamedBlock::Chest));
  BlockStateRegistry moved = std::move(a);
  EXPECT_TRUE(moved.traits(air).is(NamedBlock::CaveAir));
  EXPECT_EQ(a.traits(air), BlockTraits{});  // NOLINT(bugprone-use-after-move): moved-from is empty
}

TEST(LoadedWorldQueries, SectionRangeAndNegativeCoordinates) {
  Fixture f;
  // Sections are 16 blocks high, so 127 covers y 2032 to 2047 and -128 covers -2048 to -2033, the
  // two ends of the 8-bit section number.
  f.add_section({0, 0}, 127, f.stone);
  f.add_section({0, 0}, -128, f.dirt);

  Section& s = f.add_section({-1, -1}, 0, f.air);
  // The index is y, z, x from high to low, four bits each for z and x. Block -1 is local 15 in
  // chunk -1, giving 15 * 16 + 15 = 255; block -2 is local 14 and stays air.
  s.states.make_mut()[0 << 8 | 15 << 4 | 15] = f.stone;
  EXPECT_EQ(f.world.block_state_at(-1, 0, -1), f.stone);
  EXPECT_EQ(f.world.block_state_at(-2, 0, -1), f.air);

  EXPECT_EQ(f.world.block_state_at(0, 2047, 0), f.stone);
  EXPECT_EQ(f.world.block_state_at(0, -2048, 0), f.dirt);
  // The range must be checked before the section number is narrowed. y = 2048 is section 128,
  // which would wrap to -128 and find dirt; y = -2049 is section -129, which would wrap to 127 and
  // find stone.
  for (std::int32_t y : {2048, -2049, INT32_MAX, INT32_MIN}) {
    EXPECT_EQ(f.world.block_state_at(0, y, 0), std::nullopt) << y;
    EXPECT_EQ(f.world.light_at(0, y, 0, 1), std::nullopt) << y;
    EXPECT_EQ(f.world.set_block_state(0, y, 0, f.dirt), std::unexpected(SetBlockError::SectionMissing)) << y;
  }
  EXPECT_EQ(f.world.block_state_at(16, 0, 0), std::nullopt);  // chunk absent
  EXPECT_EQ(f.world.block_state_at(0, 16, 0), std::nullopt);  // section absent

  ASSERT_NE(f.world.block_state_ref_at(0, 2047, 0), nullptr);
  EXPECT_EQ(f.world.block_state_ref_at(0, 2047, 0)->name, "voxelmoor:stone");
  f.world.chunks[{0, 0}].make_mut().sections[127].make_mut().states.make_mut()[0] = 99;  // past the registry
  // y = 2032 is the lowest layer of section 127, so this reads index 0. The stored id comes back
  // as it is, while the lookup by reference has no state for 99 and gives null.
  EXPECT_EQ(f.world.block_state_at(0, 2032, 0), 99u);
  EXPECT_EQ(f.world.block_state_ref_at(0, 2032, 0), nullptr);
}

TEST(LoadedWorldQueries, LightNibblesAndMissingArrays) {
  Fixture f;
  Section& s = f.add_section({0, 0}, 0, f.air);
  s.sky_light = SharedArray<std::uint8_t, kSectionLightBytes>::uniform(0);
  // Byte of (x 4..5, y 3, z 2): (3 << 7) | (2 << 3) | 2.
  s.sky_light.make_mut()[3 << 7 | 2 << 3 | 2] = 0xA5;
  EXPECT_EQ(f.world.light_at(4, 3, 2, 1), 0x5);  // even x: low nibble
  EXPECT_EQ(f.world.light_at(5, 3, 2, 7), 0xA);  // odd x: high nibble; any non-zero kind is sky
  // No block light array: none while the chunk's light is not valid, dark once it is.
  EXPECT_EQ(f.world.light_at(4, 3, 2, 0), std::nullopt);
  f.world.chunks[{0, 0}].make_mut().light_on = true;
  EXPECT_EQ(f.world.light_at(4, 3, 2, 0), 0);

  // light_on is already set for this chunk, so the missing sky light below cannot be blamed on the
  // flag: a missing block array reads as dark, a missing sky array as no value.
  Section& bare = f.add_section({0, 0}, 1, f.air);
  EXPECT_EQ(f.world.light_at(0, 16, 0, 1), std::nullopt);  // sky light missing: none even with light_on
  // The two nibbles differ, so swapping even and odd x would show. y = 16 is layer 0 of section 1.
  bare.block_light = SharedArray<std::uint8_t, kSectionLightBytes>::uniform(0x7E);
  EXPECT_EQ(f.world.light_at(0, 16, 0, 0), 0xE);
  EXPECT_EQ(f.world.light_at(1, 16, 0, 0), 0x7);
}

TEST(LoadedWorldQueries, BlockEntitiesPreferOverrides) {
  LoadedWorld world("voxelmoor:overworld");
  EXPECT_EQ(world.chunk_block_entities({0, 0}), nullptr);
  // An unusable entry is still an entry: the lookup returns it, not null, which is kept for chunks
  // without one.
  world.block_entities[{0, 0}] = BlockEntityData{BlockEntityData::Tag::Unusable, {}};
  EXPECT_EQ(world.chunk_block_entities({0, 0})->tag, BlockEntityData::Tag::Unusable);
  auto bytes = Shared<std::vector<std::uint8_t>>::make(std::vector<std::uint8_t>{10, 0, 0});
  world.block_entity_overrides[{0, 0}] = BlockEntityData{BlockEntityData::Tag::Buffer, bytes};
  // Compares handles, not bytes, so the override must come back sharing the buffer that was
  // stored.
  EXPECT_TRUE(Shared<std::vector<std::uint8_t>>::same(world.chunk_block_entities({0, 0})->buffer, bytes));
}

TEST(SetBlockState, ErrorsInCheckOrder) {
  Fixture f;
  // The size is one past the last id handed out, so this is the smallest unknown id.
  const BlockStateId unknown = static_cast<BlockStateId>(f.world.block_states.size());
  // The new id is checked before anything about the position.
  EXPECT_EQ(f.world.set_block_state(1000, 5000, 1000, unknown), std::unexpected(SetBlockError::UnknownNewId));
  EXPECT_EQ(f.world.set_block_state(0, 0, 0, f.dirt), std::unexpected(SetBlockError::ChunkNotLoaded));
  f.add_section({0, 0}, 0, f.air);
  EXPECT_EQ(f.world.set_block_state(0, 16, 0, f.dirt), std::unexpected(SetBlockError::SectionMissing));
  // This section exists but has no states array, which is a different error from having no section
  // at all.
  f.world.chunks[{0, 0}].make_mut().sections[1] = Shared<Section>::make();
  EXPECT_EQ(f.world.set_block_state(0, 16, 0, f.dirt), std::unexpected(SetBlockError::NoBlockData));

  Section& s = f.add_section({0, 0}, 2, f.air);
  // An edit stores the original state itself, not its id, so a stored id without a state leaves
  // nothing to record and the write is refused.
  s.states.make_mut()[0] = 77;
  EXPECT_EQ(f.world.set_block_state(0, 32, 0, f.dirt), std::unexpected(SetBlockError::UnknownStoredId));
  EXPECT_TRUE(f.world.edits->empty());
}

TEST(SetBlockState, SameIdIsUnchangedAndRecordsNothing) {
  Fixture f;
  f.add_section({0, 0}, 0, f.stone);
  // Holding a second handle makes the chunk shared. Had the write asked for a mutable chunk before
  // comparing ids, the world would now hold a different copy.
  const Shared<Chunk> before = f.world.chunks[{0, 0}];
  EXPECT_EQ(f.world.set_block_state(1, 1, 1, f.stone), false);
  EXPECT_TRUE(f.world.edits->empty());
  EXPECT_TRUE(Shared<Chunk>::same(before, f.world.chunks[{0, 0}]));  // not even copied
}

TEST(SetBlockState, EditsKeepTheFirstOriginal) {
  Fixture f;
  f.add_section({0, 0}, 0, f.stone);
  const BlockStateId gravel = f.world.intern_state(loaded_state("voxelmoor:gravel"));

  ASSERT_EQ(f.world.set_block_state(3, 4, 5, f.dirt), true);
  ASSERT_EQ(f.world.set_block_state(3, 4, 5, gravel), true);
  // This refers into the edit map. It must not be used after the write back to stone below, which
  // removes the entry.
  const BlockEdit& edit = f.world.edits->at({3, 4, 5});
  EXPECT_EQ(edit.original, loaded_state("voxelmoor:stone"));
  EXPECT_EQ(edit.current, loaded_state("voxelmoor:gravel"));
  EXPECT_EQ(edit.pos, (IVec3{3, 4, 5}));

  // The block did change, from gravel to stone, so the result is true even though the edit
  // disappears.
  ASSERT_EQ(f.world.set_block_state(3, 4, 5, f.stone), true);  // back to where it started
  EXPECT_TRUE(f.world.edits->empty());
  EXPECT_EQ(f.world.block_state_at(3, 4, 5), f.stone);
}

TEST(RecordBlockChange, ExistingOriginalWinsIncludingNone) {
  LoadedWorld world("voxelmoor:overworld");
  // A block that had no known original never cancels out.
  world.record_block_change({1, 2, 3}, std::nullopt, loaded_state("voxelmoor:dirt"));
  // The dirt passed as the original is ignored, because the entry already exists with no original.
  // Only the current state is replaced.
  world.record_block_change({1, 2, 3}, loaded_state("voxelmoor:dirt"), loaded_state("voxelmoor:stone"));
  ASSERT_EQ(world.edits->size(), 1u);
  EXPECT_EQ(world.edits->at({1, 2, 3}).original, std::nullopt);
  EXPECT_EQ(world.edits->at({1, 2, 3}).current, loaded_state("voxelmoor:stone"));
  // An original equal to the current state with no earlier entry records nothing.
  world.record_block_change({0, 0, 0}, loaded_state("voxelmoor:stone"), loaded_state("voxelmoor:stone"));
  EXPECT_EQ(world.edits->size(), 1u);
}

TEST(SetBlockState, SnapshotIsUntouchedAndOnlyTheWrittenPathIsCopied) {
  Fixture f;
  f.add_section({0, 0}, 0, f.stone);
  f.add_section({0, 0}, 1, f.stone);
  f.add_section({1, 0}, 0, f.stone);
  // Copying the world copies handles, so both worlds share their chunks until one of them writes.
  const LoadedWorld snapshot = f.world;

  ASSERT_EQ(f.world.set_block_state(2, 3, 4, f.dirt), true);

  EXPECT_EQ(snapshot.block_state_at(2, 3, 4), f.stone);
  EXPECT_TRUE(snapshot.edits->empty());
  EXPECT_EQ(f.world.block_state_at(2, 3, 4), f.dirt);
  EXPECT_EQ(f.world.edits->size(), 1u);

  const Chunk& written = *f.world.chunks.at({0, 0});
  const Chunk& old = *snapshot.chunks.at({0, 0});
  // The write needs its own chunk and its own section 0. Section 1 and chunk (1, 0) are off that
  // path and keep their shared handles.
  EXPECT_FALSE(Shared<Chunk>::same(f.world.chunks.at({0, 0}), snapshot.chunks.at({0, 0})));
  EXPECT_FALSE(Shared<Section>::same(written.sections.at(0), old.sections.at(0)));
  EXPECT_TRUE(Shared<Section>::same(written.sections.at(1), old.sections.at(1)));
  EXPECT_TRUE(Shared<Chunk>::same(f.world.chunks.at({1, 0}), snapshot.chunks.at({1, 0})));

  // Once unshared, further writes happen in place.
  const Section* section = written.sections.at(0).get();
  // Same section as the first write, which already separated it from the snapshot, so its address
  // must stay the same.
  ASSERT_EQ(f.world.set_block_state(2, 3, 5, f.dirt), true);
  EXPECT_EQ(f.world.chunks.at({0, 0})->sections.at(0).get(), section);
  EXPECT_EQ(snapshot.block_state_at(2, 3, 5), f.stone);
  // The section was all stone, the one shared stone array: that array never saw the writes.
  EXPECT_TRUE(States::same(old.sections.at(0)->states, SharedArray<BlockStateId, kSectionBlocks>::uniform(f.stone)));
  EXPECT_EQ((*SharedArray<BlockStateId, kSectionBlocks>::uniform(f.stone))[Section::block_index(2, 3, 4)], f.stone);
}

TEST(SectionArrays, CopiesShareUntilOneSideWritesThenOnlyTheWriterChanges) {
  Fixture f;
  Section& original = f.add_section({0, 0}, 0, f.stone);
  original.states.make_mut()[7] = f.dirt;
  original.sky_light = SharedArray<std::uint8_t, kSectionLightBytes>::uniform(0xFF);
  // The values wrap at 256, and index 100 holds 100, which is what the untouched side must still
  // show below.
  original.block_light = SharedArray<std::uint8_t, kSectionLightBytes>::build([](auto& light) {
    for (std::size_t i = 0; i < light.size(); ++i) light[i] = static_cast<std::uint8_t>(i);
  });
  const Shared<Section> before = f.world.chunks.at({0, 0})->sections.at(0);
  // A copied section takes over the array handles, not their contents.
  Section copy = *before;
  EXPECT_TRUE(States::same(copy.states, before->states));
  EXPECT_TRUE(Light::same(copy.block_light, before->block_light));
  EXPECT_TRUE(Light::same(copy.sky_light, before->sky_light));
  EXPECT_FALSE(copy.biomes);

  copy.block_light.make_mut()[100] = 0x33;
  copy.states.make_mut()[7] = f.air;
  EXPECT_EQ((*copy.block_light)[100], 0x33);
  EXPECT_EQ((*before->block_light)[100], 100);
  EXPECT_EQ((*copy.states)[7], f.air);
  EXPECT_EQ((*before->states)[7], f.dirt);
  // Separating an array copies its old contents first, so the neighbour of the written block is
  // still stone.
  EXPECT_EQ((*copy.states)[8], f.stone);
  // What neither side wrote stays shared.
  EXPECT_TRUE(Light::same(copy.sky_light, before->sky_light));
}

TEST(FullChunkReader, ReadsAsTheFullChunksHoldThemAcrossChunksAndSections) {
  Fixture f;
  // Chunks (0, 0) and (2, 0) share a slot of the reader, (0, 0) and (1, 0) do not.
  f.add_section({0, 0}, 0, f.stone);
  f.add_section({0, 0}, 1, f.dirt);
  // World x 33 is local x 1 in chunk 2. The case with offset x 32 from origin x 1 reads this
  // block, and offset 31 reads the dirt beside it.
  f.add_section({2, 0}, 0, f.dirt).states.make_mut()[Section::block_index(33, 2, 3)] = f.stone;
  f.add_section({1, 0}, 0, f.dirt);
  f.add_section({-1, -1}, 0, f.dirt);
  f.world.chunks[{0, 1}] = Shared<Chunk>::make(Chunk{std::nullopt, {0, 1}, {}, false});  // no sections
  f.world.chunks[{0, 2}] = Shared<Chunk>::make(Chunk{std::nullopt, {0, 2}, {}, false});
  for (auto& [pos, chunk] : f.world.chunks) {
    if (pos != ChunkPos{1, 0}) chunk.make_mut().status = std::string(Chunk::kFullStatus);
  }
  f.world.chunks[{0, 2}].make_mut().sections[0] = Shared<Section>::make();  // a section without states
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  // Differs from the fixture's ids 0 to 2, so a fallback value cannot pass for a stored block.
  const BlockStateId kAir = 77;  // what the build height's outside reads as
  struct Case {
    IVec3 offset;  // from the origin (1, 0, 2)
    bool loaded;
    BlockStateId id;
  };
  // The order matters: cases move from chunk (0, 0) to (2, 0) and back, so a slot is refilled
  // between them. Being loaded is decided before height: offset (0, 40, 60) is z 62 in an absent
  // chunk and reads false, whereas (0, 40, 0) is in a full chunk and reads true. The largest
  // offset plus origin x 1 exceeds 32 bits and must read as not loaded, not wrap round.
  const std::vector<Case> cases = {
      {{0, 3, 0}, true, f.stone},  {{0, 19, 0}, true, f.dirt},  {{0, 4, 1}, true, f.stone}, {{32, 2, 1}, true, f.stone},
      {{31, 2, 1}, true, f.dirt},  {{0, 2, 1}, true, f.stone},  {{16, 2, 0}, false, kAir},  // not full
      {{-3, 0, -4}, true, f.dirt}, {{0, 2, 14}, true, kAir},                                // no section there
      {{0, 2, 30}, true, kAir},                                                             // a section without states
      {{0, 40, 0}, true, kAir},    {{0, -1, 0}, true, kAir},                                // outside the build height
      {{0, 33, 30}, true, kAir},   {{-40, 2, 0}, false, kAir},                              // not resident
      {{0, 40, 60}, false, kAir},  {{kMax, 0, 0}, false, kAir},                             // past the coordinates
      {{0, 3, 0}, true, f.stone},
  };
  FullChunkReader reader(f.world, {1, 0, 2}, 0, 32, kAir);
  // The second pass starts with slots left by the first, so answers must not depend on what was
  // read before.
  for (int pass = 0; pass < 2; ++pass) {
    for (const Case& c : cases) {
      EXPECT_EQ(reader.block_at(c.offset), std::pair(c.loaded, c.id))
          << c.offset.x << " " << c.offset.y << " " << c.offset.z << " pass " << pass;
    }
  }
  // Rows read a chunk's stretch at a time: through the set stone, into the chunk that is not full and
  // out of resident chunks, above the build height, and where no section holds states.
  const std::vector<IVec3> rows = {{-20, 2, 1}, {10, 2, 1}, {-20, 40, 1}, {-3, 2, 30}};
  for (const IVec3& row : rows) {
    std::array<std::pair<bool, BlockStateId>, 60> out{};
    // A new reader for each row keeps slots filled by earlier reads from hiding a mistake in the
    // row code.
    FullChunkReader fresh(f.world, {1, 0, 2}, 0, 32, kAir);
    fresh.blocks_along_x(row, out.size(), out.data());
    // The single reads were checked against the table above, so they serve as the expected values.
    // In the first row, entry 52 is offset x 32, the lone stone in chunk (2, 0).
    for (std::size_t i = 0; i < out.size(); ++i) {
      const IVec3 at{row.x + static_cast<std::int32_t>(i), row.y, row.z};
      EXPECT_EQ(out[i], reader.block_at(at)) << at.x << " " << at.y << " " << at.z;
    }
  }
}

}  // namespace
}  // namespace loam
