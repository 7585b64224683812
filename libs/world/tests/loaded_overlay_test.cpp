#include <gtest/gtest.h>

#include <string>

#include "world/loaded.h"

namespace loam {
namespace {

BlockState state(std::string name) { return BlockState{std::move(name), {}}; }

constexpr const char* kOverworld = "voxelmoor:overworld";

// A freshly decoded world: its own numbering, one chunk with sections 0 and 1.
struct Source {
  LoadedWorld world{kOverworld};
  BlockStateId sand = world.intern_state(state("voxelmoor:sand"));
  BlockStateId stone = world.intern_state(state("voxelmoor:stone"));
  NameId desert = world.intern_name("voxelmoor:desert");

  explicit Source(ChunkPos pos = {2, -3}) {
    Chunk chunk{std::string("voxelmoor:full"), pos, {}, true};
    Section low;
    low.states = SharedArray<BlockStateId, kSectionBlocks>::uniform(stone);
    low.biomes = SharedArray<NameId, kSectionBiomeCells>::uniform(desert);
    low.sky_light = SharedArray<std::uint8_t, kSectionLightBytes>::uniform(0xFF);
    low.states.make_mut()[Section::block_index(1, 2, 3)] = sand;
    chunk.sections[0] = Shared<Section>::make(std::move(low));
    chunk.sections[1] = Shared<Section>::make();  // no arrays at all
    world.chunks[pos] = Shared<Chunk>::make(std::move(chunk));
    world.block_ticks[pos] = {TickRecord{"voxelmoor:sand", 33, 2, -45, 2, 0}};
  }
  Section& section(ChunkPos pos, std::int8_t sy) { return world.chunks[pos].make_mut().sections[sy].make_mut(); }
};

// A running world with its own, different numbering.
struct Target {
  LoadedWorld world{kOverworld};
  BlockStateId air = world.intern_state(state("voxelmoor:air"));
  BlockStateId stone = world.intern_state(state("voxelmoor:stone"));
};

TEST(CopyOverlayChunk, RemapsIdsAndCarriesPerChunkData) {
  Source source;
  Target target;
  target.world.requested_chunks.insert({2, -3});
  target.world.fluid_ticks[{2, -3}] = {TickRecord{"voxelmoor:water", 32, 0, -48, 1, 0}};  // not in source

  ASSERT_EQ(target.world.copy_overlay_chunk(source.world, 2, -3), true);

  // Block (32 + 1, 2, -48 + 3) is sand, the rest stone, in the target's own ids.
  const BlockStateId sand = *target.world.block_states.find(state("voxelmoor:sand"));
  EXPECT_EQ(target.world.block_state_at(33, 2, -45), sand);
  EXPECT_EQ(target.world.block_state_at(32, 0, -48), target.stone);
  EXPECT_EQ(target.world.biome_cell_at(40, 10, -40), "voxelmoor:desert");
  EXPECT_EQ(target.world.light_at(32, 0, -48, 1), 15);
  const Chunk& merged = *target.world.chunks.at({2, -3});
  EXPECT_EQ(merged.status, "voxelmoor:full");
  EXPECT_TRUE(merged.light_on);
  EXPECT_FALSE(merged.sections.at(1)->states.has_value());
  EXPECT_FALSE(merged.sections.at(1)->biomes.has_value());
  // New sections, never the source's.
  EXPECT_FALSE(Shared<Section>::same(merged.sections.at(0), source.world.chunks.at({2, -3})->sections.at(0)));

  EXPECT_FALSE(target.world.requested_chunks.contains({2, -3}));
  EXPECT_EQ(target.world.block_ticks.at({2, -3}).size(), 1u);
  EXPECT_FALSE(target.world.fluid_ticks.contains({2, -3}));
}

TEST(CopyOverlayChunk, InternsTheWholeSourceRegistryAsATail) {
  Source source;
  source.world.intern_state(state("voxelmoor:unused"));
  Target target;
  const std::size_t before = target.world.block_states.size();
  ASSERT_EQ(target.world.copy_overlay_chunk(source.world, 2, -3), true);
  // sand and unused are new; stone was known. New ids lie at or above the old length.
  EXPECT_EQ(target.world.block_states.size(), before + 2);
  EXPECT_GE(*target.world.block_states.find(state("voxelmoor:unused")), before);

  // A second chunk from the same, since grown, source maps the new tail too.
  Source other({3, -3});
  source.world.chunks[{3, -3}] = other.world.chunks.at({3, -3});
  const BlockStateId gravel = source.world.intern_state(state("voxelmoor:gravel"));
  source.section({3, -3}, 0).states.make_mut()[0] = gravel;
  ASSERT_EQ(target.world.copy_overlay_chunk(source.world, 3, -3), true);
  EXPECT_EQ(target.world.block_state_ref_at(48, 0, -48)->name, "voxelmoor:gravel");
  EXPECT_EQ(target.world.block_state_ref_at(49, 0, -48)->name, "voxelmoor:stone");
}

TEST(CopyOverlayChunk, RefusalsInCheckOrderLeaveTheTargetAlone) {
  struct Case {
    const char* what;
    void (*breaks)(Source&, Target&);
    OverlayError expected;
  };
  const Case cases[] = {
      {"other dimension before anything else",
       [](Source& s, Target&) {
         s.world.dimension = "voxelmoor:the_nether";
         s.world.chunks.clear();
       },
       OverlayError::DifferentDimension},
      {"missing chunk", [](Source& s, Target&) { s.world.chunks.clear(); }, OverlayError::MissingChunk},
      {"stored position differs",
       [](Source& s, Target&) {
         s.world.chunks[{2, -3}].make_mut().pos = {2, 3};
       },
       OverlayError::PositionMismatch},
      {"state id equal to the source length",
       [](Source& s, Target&) {
         s.section({2, -3}, 0).states.make_mut()[4095] = 2;
       },
       OverlayError::UnknownBlockStateId},
      {"biome id equal to the source length",
       [](Source& s, Target&) {
         s.section({2, -3}, 0).biomes.make_mut()[63] = 1;
       },
       OverlayError::UnknownBiomeId},
      {"edit in a section the source lacks",
       [](Source&, Target& t) {
         t.world.record_block_change({32, 40, -48}, state("voxelmoor:air"), state("voxelmoor:dirt"));
       },
       OverlayError::EditConflict},
      {"edit in a section without states",
       [](Source&, Target& t) {
         t.world.record_block_change({32, 16, -48}, state("voxelmoor:air"), state("voxelmoor:dirt"));
       },
       OverlayError::EditConflict},
      {"edit over a block that is neither its original nor its current",
       [](Source&, Target& t) {
         t.world.record_block_change({32, 0, -48}, state("voxelmoor:dirt"), state("voxelmoor:gravel"));
       },
       OverlayError::EditConflict},
      {"edit over an unknown source id",
       [](Source& s, Target& t) {
         s.section({2, -3}, 0).states.make_mut()[0] = 9;
         t.world.record_block_change({32, 0, -48}, state("voxelmoor:dirt"), state("voxelmoor:gravel"));
       },
       OverlayError::UnknownBlockStateId},
  };
  for (const Case& c : cases) {
    Source source;
    Target target;
    target.world.requested_chunks.insert({2, -3});
    c.breaks(source, target);
    const std::size_t states = target.world.block_states.size();
    const std::size_t names = target.world.names.size();
    const PendingEdits edits = *target.world.edits;

    EXPECT_EQ(target.world.copy_overlay_chunk(source.world, 2, -3), std::unexpected(c.expected)) << c.what;
    EXPECT_EQ(target.world.block_states.size(), states) << c.what;
    EXPECT_EQ(target.world.names.size(), names) << c.what;
    EXPECT_TRUE(target.world.chunks.empty()) << c.what;
    EXPECT_TRUE(target.world.requested_chunks.contains({2, -3})) << c.what;
    EXPECT_TRUE(target.world.block_ticks.empty()) << c.what;
    EXPECT_EQ(*target.world.edits, edits) << c.what;
  }
}

TEST(CopyOverlayChunk, PendingEditsAreReappliedOrKept) {
  Source source;
  Target target;
  // The source still shows the original: the edit is re-applied over it.
  target.world.record_block_change({32, 0, -48}, state("voxelmoor:stone"), state("voxelmoor:glass"));
  // The source already shows the edited state (sand at (33, 2, -45)).
  target.world.record_block_change({33, 2, -45}, state("voxelmoor:dirt"), state("voxelmoor:sand"));
  // An edit in another chunk is irrelevant, even an impossible one.
  target.world.record_block_change({0, 5000, 0}, std::nullopt, state("voxelmoor:gravel"));

  ASSERT_EQ(target.world.copy_overlay_chunk(source.world, 2, -3), true);
  EXPECT_EQ(target.world.block_state_ref_at(32, 0, -48)->name, "voxelmoor:glass");
  EXPECT_EQ(target.world.block_state_ref_at(33, 2, -45)->name, "voxelmoor:sand");
  EXPECT_EQ(target.world.block_state_ref_at(34, 0, -48)->name, "voxelmoor:stone");
  EXPECT_EQ(target.world.edits->size(), 3u);  // edits stay pending
}

TEST(CopyOverlayChunk, ExistingChunkIsLeftAsItIs) {
  Source source;
  Target target;
  target.world.chunks[{2, -3}] = Shared<Chunk>::make(Chunk{std::nullopt, {2, -3}, {}, false});
  target.world.record_block_change({32, 0, -48}, state("voxelmoor:dirt"), state("voxelmoor:gravel"));
  const std::size_t states = target.world.block_states.size();
  const Shared<Chunk> before = target.world.chunks.at({2, -3});

  EXPECT_EQ(target.world.copy_overlay_chunk(source.world, 2, -3), false);
  EXPECT_TRUE(Shared<Chunk>::same(before, target.world.chunks.at({2, -3})));
  EXPECT_EQ(target.world.block_states.size(), states);
  EXPECT_TRUE(target.world.block_ticks.empty());
}

TEST(CopyOverlayChunk, CopiedTargetRemapsIndependently) {
  // The remap cache must never be trusted for a registry it was not built for.
  Source source;
  Target target;
  LoadedWorld copy = target.world;
  copy.intern_state(state("voxelmoor:shifts_every_id"));
  ASSERT_EQ(target.world.copy_overlay_chunk(source.world, 2, -3), true);
  ASSERT_EQ(copy.copy_overlay_chunk(source.world, 2, -3), true);
  EXPECT_EQ(copy.block_state_ref_at(33, 2, -45)->name, "voxelmoor:sand");
  EXPECT_EQ(target.world.block_state_ref_at(33, 2, -45)->name, "voxelmoor:sand");

  LoadedWorld replaced = target.world;
  replaced.chunks.clear();
  replaced.block_states = BlockStateRegistry();
  replaced.intern_state(state("voxelmoor:first"));
  ASSERT_EQ(replaced.copy_overlay_chunk(source.world, 2, -3), true);
  EXPECT_EQ(replaced.block_state_ref_at(33, 2, -45)->name, "voxelmoor:sand");
}

TEST(CopyOverlayChunk, AlternatingSourcesEachMapTheirOwnNumbering) {
  // Two readers' worlds number the same states differently; merging from one, then the other, then
  // the first again (grown meanwhile) must never reuse the other's remap.
  auto filled = [](std::vector<std::string> names, ChunkPos pos) {
    LoadedWorld world(kOverworld);
    BlockStateId last = 0;
    for (std::string& name : names) last = world.intern_state(state(std::move(name)));
    Chunk chunk{std::nullopt, pos, {}, true};
    Section section;
    section.states = SharedArray<BlockStateId, kSectionBlocks>::uniform(last);
    chunk.sections[0] = Shared<Section>::make(std::move(section));
    world.chunks[pos] = Shared<Chunk>::make(std::move(chunk));
    return world;
  };
  LoadedWorld a = filled({"voxelmoor:sand", "voxelmoor:stone"}, {0, 0});
  const LoadedWorld b = filled({"voxelmoor:stone", "voxelmoor:dirt", "voxelmoor:sand"}, {1, 0});
  Target target;

  ASSERT_EQ(target.world.copy_overlay_chunk(a, 0, 0), true);
  ASSERT_EQ(target.world.copy_overlay_chunk(b, 1, 0), true);
  LoadedWorld moved = std::move(target.world);
  const LoadedWorld grown = filled({"voxelmoor:sand", "voxelmoor:stone", "voxelmoor:clay"}, {2, 0});
  a.intern_state(state("voxelmoor:clay"));
  a.chunks[{2, 0}] = grown.chunks.at({2, 0});
  ASSERT_EQ(moved.copy_overlay_chunk(a, 2, 0), true);
  ASSERT_EQ(moved.copy_overlay_chunk(b, 1, 0), false);

  EXPECT_EQ(moved.block_state_ref_at(5, 3, 5)->name, "voxelmoor:stone");
  EXPECT_EQ(moved.block_state_ref_at(21, 3, 5)->name, "voxelmoor:sand");
  EXPECT_EQ(moved.block_state_ref_at(37, 3, 5)->name, "voxelmoor:clay");
}

TEST(OverlayError, Texts) {
  EXPECT_EQ(overlay_error_text(OverlayError::DifferentDimension), "chunk belongs to a different dimension");
  EXPECT_EQ(overlay_error_text(OverlayError::MissingChunk), "source does not contain the requested chunk");
  EXPECT_EQ(overlay_error_text(OverlayError::PositionMismatch), "chunk position does not match its key");
  EXPECT_EQ(overlay_error_text(OverlayError::UnknownBlockStateId), "chunk contains an unknown block-state ID");
  EXPECT_EQ(overlay_error_text(OverlayError::UnknownBiomeId), "chunk contains an unknown biome ID");
  EXPECT_EQ(overlay_error_text(OverlayError::EditConflict), "source chunk conflicts with a pending block edit");
}

}  // namespace
}  // namespace loam
