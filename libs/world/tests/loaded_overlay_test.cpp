/*
 * Exercises merging one chunk from a source world into a target world that numbers its block
 * states and biomes differently. A copy leaves the source as it was, while a take moves the chunk
 * and its per-chunk records out of it. Either call answers true when it merged, false when the
 * target already had the chunk, or an OverlayError when it refused, in which case neither world
 * may change. The tests build a Source and a Target, break or vary one of them, merge, and then
 * compare by name, because ids mean something only next to the registry that issued them.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "world/loaded.h"

namespace loam {
namespace {

// Carries no properties, so two states made here are equal exactly when their names are.
BlockState loaded_overlay_state(std::string name) { return BlockState{std::move(name), {}}; }

// Source and target share this dimension, since a merge between different ones is refused before
// any chunk is looked at.
constexpr const char* kOverworld = "voxelmoor:overworld";

// A freshly decoded world: its own numbering, one chunk with sections 0 and 1.
struct Source {
  // Has to be declared before the ids, whose initializers intern into it. Interning order fixes
  // the numbering: sand is 0, stone is 1 and the biome desert is 0.
  LoadedWorld world{kOverworld};
  BlockStateId sand = world.intern_state(loaded_overlay_state("voxelmoor:sand"));
  BlockStateId stone = world.intern_state(loaded_overlay_state("voxelmoor:stone"));
  NameId desert = world.intern_name("voxelmoor:desert");

  // The default chunk (2, -3) covers blocks x 32 to 47 and z -48 to -33, which is where the
  // coordinates used throughout the tests come from.
  explicit Source(ChunkPos pos = {2, -3}) {
    Chunk chunk{std::string("voxelmoor:full"), pos, {}, true};
    Section low;
    low.states = SharedArray<BlockStateId, kSectionBlocks>::uniform(stone);
    low.biomes = SharedArray<NameId, kSectionBiomeCells>::uniform(desert);
    // A byte holds two 4-bit levels, so 0xFF is level 15 for both of its blocks.
    low.sky_light = SharedArray<std::uint8_t, kSectionLightBytes>::uniform(0xFF);
    // One differing cell turns the uniform array into a mixed one, so a merge has to renumber it
    // cell by cell. The later tests that compare array pointers rely on this section being mixed.
    low.states.make_mut()[Section::block_index(1, 2, 3)] = sand;
    chunk.sections[0] = Shared<Section>::make(std::move(low));
    chunk.sections[1] = Shared<Section>::make();  // no arrays at all
    world.chunks[pos] = Shared<Chunk>::make(std::move(chunk));
    // Ticks live in a map beside the chunks and not inside the Chunk, so a merge has to carry them
    // over separately.
    world.block_ticks[pos] = {TickRecord{"voxelmoor:sand", 33, 2, -45, 2, 0}};
  }
  // Chunk and section must already be there: operator[] on an absent section key would insert a
  // null handle instead of failing.
  Section& section(ChunkPos pos, std::int8_t sy) { return world.chunks[pos].make_mut().sections[sy].make_mut(); }
};

// A running world with its own, different numbering.
struct Target {
  // Air is 0 and stone is 1 here. The source's sand is also 0, so an id carried over without
  // remapping would read as air, whereas stone happens to be 1 in both worlds and would not reveal
  // the slip.
  LoadedWorld world{kOverworld};
  BlockStateId air = world.intern_state(loaded_overlay_state("voxelmoor:air"));
  BlockStateId stone = world.intern_state(loaded_overlay_state("voxelmoor:stone"));
};

// Checks a plain merge: the ids, the light and status, and the bookkeeping the target keeps for
// the position outside the chunk itself.
TEST(CopyOverlayChunk, RemapsIdsAndCarriesPerChunkData) {
  Source source;
  Target target;
  target.world.requested_chunks.insert({2, -3});
  target.world.fluid_ticks[{2, -3}] = {TickRecord{"voxelmoor:water", 32, 0, -48, 1, 0}};  // not in source

  ASSERT_EQ(target.world.copy_overlay_chunk(source.world, 2, -3), true);

  // Block (32 + 1, 2, -48 + 3) is sand, the rest stone, in the target's own ids.
  const BlockStateId sand = *target.world.block_states.find(loaded_overlay_state("voxelmoor:sand"));
  EXPECT_EQ(target.world.block_state_at(33, 2, -45), sand);
  EXPECT_EQ(target.world.block_state_at(32, 0, -48), target.stone);
  EXPECT_EQ(target.world.biome_cell_at(40, 10, -40), "voxelmoor:desert");
  EXPECT_EQ(target.world.light_at(32, 0, -48, 1), 15);
  const Chunk& merged = *target.world.chunks.at({2, -3});
  EXPECT_EQ(merged.status, "voxelmoor:full");
  EXPECT_TRUE(merged.light_on);
  // Absent arrays must stay absent. Filling them with a default would turn "no data" into a claim
  // about the blocks and biomes there.
  EXPECT_FALSE(merged.sections.at(1)->states.has_value());
  EXPECT_FALSE(merged.sections.at(1)->biomes.has_value());
  // New sections, never the source's.
  EXPECT_FALSE(Shared<Section>::same(merged.sections.at(0), source.world.chunks.at({2, -3})->sections.at(0)));

  // The merge settles the request for this position. The target's old fluid ticks go as well: the
  // source has no list for the chunk, and that absence replaces what was there instead of leaving
  // it.
  EXPECT_FALSE(target.world.requested_chunks.contains({2, -3}));
  EXPECT_EQ(target.world.block_ticks.at({2, -3}).size(), 1u);
  EXPECT_FALSE(target.world.fluid_ticks.contains({2, -3}));
}

TEST(CopyOverlayChunk, InternsTheWholeSourceRegistryAsATail) {
  Source source;
  source.world.intern_state(loaded_overlay_state("voxelmoor:unused"));
  Target target;
  // Two states, air and stone. The source brings sand and unused, so the registry ends at four,
  // although no block of the chunk is unused.
  const std::size_t before = target.world.block_states.size();
  ASSERT_EQ(target.world.copy_overlay_chunk(source.world, 2, -3), true);
  // sand and unused are new; stone was known. New ids lie at or above the old length.
  EXPECT_EQ(target.world.block_states.size(), before + 2);
  // Growth only at the end keeps the ids in chunks merged earlier valid.
  EXPECT_GE(*target.world.block_states.find(loaded_overlay_state("voxelmoor:unused")), before);

  // A second chunk from the same, since grown, source maps the new tail too.
  Source other({3, -3});
  // The chunk can be lent to this source because both interned sand and stone in the same order,
  // so its ids mean the same in either.
  source.world.chunks[{3, -3}] = other.world.chunks.at({3, -3});
  // Gravel becomes id 3 in a source that had three states at the first merge. A remap kept from
  // then ends at id 2 and has to be extended before this chunk can be translated.
  const BlockStateId gravel = source.world.intern_state(loaded_overlay_state("voxelmoor:gravel"));
  source.section({3, -3}, 0).states.make_mut()[0] = gravel;
  ASSERT_EQ(target.world.copy_overlay_chunk(source.world, 3, -3), true);
  EXPECT_EQ(target.world.block_state_ref_at(48, 0, -48)->name, "voxelmoor:gravel");
  EXPECT_EQ(target.world.block_state_ref_at(49, 0, -48)->name, "voxelmoor:stone");
}

// Runs each way of breaking the input through both merges, expecting the same error and no trace
// of the attempt in either world.
TEST(CopyOverlayChunk, RefusalsInCheckOrderLeaveTheTargetAlone) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas below cannot capture and must reach everything
    // through the two arguments.
    void (*breaks)(Source&, Target&);
    OverlayError expected;
  };
  const Case cases[] = {
      {"other dimension before anything else",
       [](Source& s, Target&) {
         // Clearing the chunks as well makes MissingChunk apply too, so getting DifferentDimension
         // shows which check comes first.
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
         // The source knows ids 0 and 1, which makes 2 the smallest invalid one and catches a
         // bound that is off by one. Cell 4095 is the last of the section, so the scan must run to
         // the end.
         s.section({2, -3}, 0).states.make_mut()[4095] = 2;
       },
       OverlayError::UnknownBlockStateId},
      {"biome id equal to the source length",
       [](Source& s, Target&) {
         // The same boundary for biomes: one name is interned, so 1 is the first unknown id,
         // placed in the last of the 64 cells.
         s.section({2, -3}, 0).biomes.make_mut()[63] = 1;
       },
       OverlayError::UnknownBiomeId},
      {"edit in a section the source lacks",
       [](Source&, Target& t) {
         // y 40 lies in section 2, which the source does not have, so there is no block to compare
         // the edit with.
         t.world.record_block_change({32, 40, -48}, loaded_overlay_state("voxelmoor:air"), loaded_overlay_state("voxelmoor:dirt"));
       },
       OverlayError::EditConflict},
      {"edit in a section without states",
       [](Source&, Target& t) {
         // y 16 is the lowest row of section 1, which exists but has no states array. That counts
         // as a conflict just like an absent section.
         t.world.record_block_change({32, 16, -48}, loaded_overlay_state("voxelmoor:air"), loaded_overlay_state("voxelmoor:dirt"));
       },
       OverlayError::EditConflict},
      {"edit over a block that is neither its original nor its current",
       [](Source&, Target& t) {
         // The source has stone here, which matches neither dirt, the edit's original, nor gravel,
         // its result.
         t.world.record_block_change({32, 0, -48}, loaded_overlay_state("voxelmoor:dirt"), loaded_overlay_state("voxelmoor:gravel"));
       },
       OverlayError::EditConflict},
      {"edit over an unknown source id",
       [](Source& s, Target& t) {
         // Cell 0 is block (32, 0, -48), so the bad id sits right under an edit that would
         // conflict too. The id error must win, as an unknown id cannot be compared with a state.
         s.section({2, -3}, 0).states.make_mut()[0] = 9;
         t.world.record_block_change({32, 0, -48}, loaded_overlay_state("voxelmoor:dirt"), loaded_overlay_state("voxelmoor:gravel"));
       },
       OverlayError::UnknownBlockStateId},
  };
  for (const bool take : {false, true}) {
    for (const Case& c : cases) {
      Source source;
      Target target;
      target.world.requested_chunks.insert({2, -3});
      c.breaks(source, target);
      // Counted after the case has run, because setting it up may itself change the target. What
      // matters is that the refused merge adds nothing.
      const std::size_t states = target.world.block_states.size();
      const std::size_t names = target.world.names.size();
      const PendingEdits edits = *target.world.edits;
      const auto source_chunk = source.world.chunks.find({2, -3});
      // Optional because some cases remove the chunk. Keeping the handle lets the check below
      // compare identity, which would also notice a chunk replaced by an equal one.
      const std::optional<Shared<Chunk>> held =
          source_chunk == source.world.chunks.end() ? std::nullopt : std::optional{source_chunk->second};
      const std::string what = std::string(c.what) + (take ? " (take)" : " (copy)");

      EXPECT_EQ(take ? target.world.take_overlay_chunk(source.world, 2, -3)
                     : target.world.copy_overlay_chunk(source.world, 2, -3),
                std::unexpected(c.expected))
          << what;
      // Unchanged registries show that the validation is finished before the first source state is
      // interned.
      EXPECT_EQ(target.world.block_states.size(), states) << what;
      EXPECT_EQ(target.world.names.size(), names) << what;
      EXPECT_TRUE(target.world.chunks.empty()) << what;
      EXPECT_TRUE(target.world.requested_chunks.contains({2, -3})) << what;
      EXPECT_TRUE(target.world.block_ticks.empty()) << what;
      EXPECT_EQ(*target.world.edits, edits) << what;
      // The source keeps what a refused take would have moved.
      if (held) {
        EXPECT_TRUE(Shared<Chunk>::same(*held, source.world.chunks.at({2, -3}))) << what;
      }
      // Holds even where the chunk was cleared, since the cases leave the tick map alone.
      EXPECT_EQ(source.world.block_ticks.size(), 1u) << what;
    }
  }
}

// The rule for a pending edit depends on the source's block: if it equals the edit's original, the
// edited state is written over it; if it already equals the edited state, it stays; anything else
// is the conflict tested above.
TEST(CopyOverlayChunk, PendingEditsAreReappliedOrKept) {
  Source source;
  Target target;
  // The source still shows the original: the edit is re-applied over it.
  target.world.record_block_change({32, 0, -48}, loaded_overlay_state("voxelmoor:stone"), loaded_overlay_state("voxelmoor:glass"));
  // The source already shows the edited state (sand at (33, 2, -45)).
  target.world.record_block_change({33, 2, -45}, loaded_overlay_state("voxelmoor:dirt"), loaded_overlay_state("voxelmoor:sand"));
  // An edit in another chunk is irrelevant, even an impossible one.
  target.world.record_block_change({0, 5000, 0}, std::nullopt, loaded_overlay_state("voxelmoor:gravel"));

  ASSERT_EQ(target.world.copy_overlay_chunk(source.world, 2, -3), true);
  EXPECT_EQ(target.world.block_state_ref_at(32, 0, -48)->name, "voxelmoor:glass");
  EXPECT_EQ(target.world.block_state_ref_at(33, 2, -45)->name, "voxelmoor:sand");
  // A neighbour without an edit keeps the source's block, so the re-applied edit touched its own
  // cell and not the uniform section around it.
  EXPECT_EQ(target.world.block_state_ref_at(34, 0, -48)->name, "voxelmoor:stone");
  EXPECT_EQ(target.world.edits->size(), 3u);  // edits stay pending
}

TEST(CopyOverlayChunk, ExistingChunkIsLeftAsItIs) {
  Source source;
  Target target;
  target.world.chunks[{2, -3}] = Shared<Chunk>::make(Chunk{std::nullopt, {2, -3}, {}, false});
  // This edit would conflict with the source's stone. Getting false and not EditConflict shows
  // that a chunk already present ends the merge before edits are weighed.
  target.world.record_block_change({32, 0, -48}, loaded_overlay_state("voxelmoor:dirt"), loaded_overlay_state("voxelmoor:gravel"));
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
  // The extra state takes id 2 in the copy, so sand becomes 3 there but 2 in the target. One remap
  // cannot serve both worlds, though both started from the same registry.
  copy.intern_state(loaded_overlay_state("voxelmoor:shifts_every_id"));
  ASSERT_EQ(target.world.copy_overlay_chunk(source.world, 2, -3), true);
  ASSERT_EQ(copy.copy_overlay_chunk(source.world, 2, -3), true);
  EXPECT_EQ(copy.block_state_ref_at(33, 2, -45)->name, "voxelmoor:sand");
  EXPECT_EQ(target.world.block_state_ref_at(33, 2, -45)->name, "voxelmoor:sand");

  // Copied after a merge, so it carries over whatever the target remembers about this source. The
  // chunks are cleared because a merge into an occupied position would just return false.
  LoadedWorld replaced = target.world;
  replaced.chunks.clear();
  replaced.block_states = BlockStateRegistry();
  // With the registry restarted, first is 0 and sand and stone follow as 1 and 2. A remap
  // remembered from the old registry would send sand to 2, which is stone here.
  replaced.intern_state(loaded_overlay_state("voxelmoor:first"));
  ASSERT_EQ(replaced.copy_overlay_chunk(source.world, 2, -3), true);
  EXPECT_EQ(replaced.block_state_ref_at(33, 2, -45)->name, "voxelmoor:sand");
}

TEST(CopyOverlayChunk, AlternatingSourcesEachMapTheirOwnNumbering) {
  // Two readers' worlds number the same states differently; merging from one, then the other, then
  // the first again (grown meanwhile) must never reuse the other's remap.
  auto filled = [](std::vector<std::string> names, ChunkPos pos) {
    LoadedWorld world(kOverworld);
    BlockStateId last = 0;
    // The last name given becomes the block that fills the section, so the list must not be empty.
    for (std::string& name : names) last = world.intern_state(loaded_overlay_state(std::move(name)));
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
  // Moving the target between merges checks that the next ones still translate correctly from the
  // world's new place.
  LoadedWorld moved = std::move(target.world);
  const LoadedWorld grown = filled({"voxelmoor:sand", "voxelmoor:stone", "voxelmoor:clay"}, {2, 0});
  // Clay gets id 2 in a, the same as in grown, so grown's chunk can be lent to a. In b id 2 is
  // sand, so using b's remap by mistake would show sand where clay belongs.
  a.intern_state(loaded_overlay_state("voxelmoor:clay"));
  a.chunks[{2, 0}] = grown.chunks.at({2, 0});
  ASSERT_EQ(moved.copy_overlay_chunk(a, 2, 0), true);
  // Chunk (1, 0) was merged from b above, so this answers false and changes nothing.
  ASSERT_EQ(moved.copy_overlay_chunk(b, 1, 0), false);

  EXPECT_EQ(moved.block_state_ref_at(5, 3, 5)->name, "voxelmoor:stone");
  EXPECT_EQ(moved.block_state_ref_at(21, 3, 5)->name, "voxelmoor:sand");
  EXPECT_EQ(moved.block_state_ref_at(37, 3, 5)->name, "voxelmoor:clay");
}

// Every block, biome and light level of chunk (2, -3), by name, and its per-chunk data.
struct ChunkContents {
  std::vector<std::optional<std::string>> blocks;
  std::vector<std::optional<std::string_view>> biomes;
  std::vector<std::optional<std::uint8_t>> light;
  std::optional<std::string> status;
  bool light_on = false;
  std::vector<std::int8_t> sections;
  std::vector<TickRecord> block_ticks, fluid_ticks;
  std::optional<BlockEntityData::Tag> block_entities, overrides;

  friend bool operator==(const ChunkContents&, const ChunkContents&) = default;
};

// Walks the blocks in a fixed order so that two worlds' lists line up position by position. The
// chunk must be present. Rows 0 to 47 cover sections 0 to 2; a section above them shows up just by
// its key in the section list.
ChunkContents contents(const LoadedWorld& world) {
  ChunkContents c;
  const ChunkPos pos{2, -3};
  for (std::int32_t y = 0; y < 48; ++y) {
    for (std::int32_t z = -48; z < -32; ++z) {
      for (std::int32_t x = 32; x < 48; ++x) {
        const BlockState* state = world.block_state_ref_at(x, y, z);
        c.blocks.push_back(state ? std::optional{state->name} : std::nullopt);
        // One sample per 4 x 4 x 4 biome cell, taken at its corner: 4 x 4 x 12 = 192 of them. The
        // remainder test also works for negative z, as -48 % 4 is 0.
        if (x % 4 == 0 && y % 4 == 0 && z % 4 == 0) c.biomes.push_back(world.biome_cell_at(x, y, z));
        c.light.push_back(world.light_at(x, y, z, 0));
        c.light.push_back(world.light_at(x, y, z, 1));
      }
    }
  }
  const Chunk& chunk = *world.chunks.at(pos);
  c.status = chunk.status;
  c.light_on = chunk.light_on;
  for (const auto& [sy, section] : chunk.sections) c.sections.push_back(sy);
  // An absent list and an empty one come out the same, so the comparison does not tell them apart.
  auto list = [&](const auto& lists) {
    const auto it = lists.find(pos);
    return it == lists.end() ? std::vector<TickRecord>{} : it->second;
  };
  c.block_ticks = list(world.block_ticks);
  c.fluid_ticks = list(world.fluid_ticks);
  if (const auto it = world.block_entities.find(pos); it != world.block_entities.end())
    c.block_entities = it->second.tag;
  if (const auto it = world.block_entity_overrides.find(pos); it != world.block_entity_overrides.end())
    c.overrides = it->second.tag;
  return c;
}

// A source with a mixed section, a uniform one, one without arrays, a null section handle, fluid
// ticks and block entities, and a second chunk that a take must leave alone.
Source rich_source() {
  Source source;
  const BlockStateId gravel = source.world.intern_state(loaded_overlay_state("voxelmoor:gravel"));
  // Stored before section() is called for it, because that helper expects the handle to exist.
  source.world.chunks[{2, -3}].make_mut().sections[2] = Shared<Section>::make();
  Section& upper = source.section({2, -3}, 2);
  upper.states = SharedArray<BlockStateId, kSectionBlocks>::uniform(gravel);
  // The two halves of the byte differ, 3 and 7, so light whose nibbles were swapped on the way
  // would show in the comparison.
  upper.block_light = SharedArray<std::uint8_t, kSectionLightBytes>::uniform(0x37);
  // A null handle, unlike section 1, which is a real section without arrays. A merge must get past
  // it without dereferencing it.
  source.world.chunks[{2, -3}].make_mut().sections[3] = Shared<Section>();
  source.world.fluid_ticks[{2, -3}] = {TickRecord{"voxelmoor:water", 34, 1, -40, 5, -1}};
  source.world.block_entities[{2, -3}] = BlockEntityData{BlockEntityData::Tag::Unusable, {}};
  source.world.block_entity_overrides[{2, -3}] = BlockEntityData{};
  Source other({5, 5});
  source.world.chunks[{5, 5}] = other.world.chunks.at({5, 5});
  source.world.block_ticks[{5, 5}] = other.world.block_ticks.at({5, 5});
  return source;
}

TEST(TakeOverlayChunk, MergesWhatACopyMergesAndEmptiesTheSourceOfIt) {
  // Targets numbered apart from the source, the same with an edit to re-apply, and numbered like it
  // (nothing to renumber): the taken chunk must read as the copied one in each.
  const std::vector<void (*)(Target&)> targets = {
      [](Target&) {},
      [](Target& t) {
        t.world.record_block_change({32, 0, -48}, loaded_overlay_state("voxelmoor:stone"), loaded_overlay_state("voxelmoor:glass"));
      },
      [](Target& t) {
        // Sand and stone get 0 and 1 as in the source, and gravel then joins as 2, so the ids
        // carry over unchanged. Replacing the world leaves the Target's air and stone members out
        // of step with it; this test reads by name and does not use them.
        t.world = LoadedWorld(kOverworld);
        t.world.intern_state(loaded_overlay_state("voxelmoor:sand"));
        t.world.intern_state(loaded_overlay_state("voxelmoor:stone"));
      },
  };
  // Each also with the source's ids checked ahead, as the chunk reader checks them.
  for (std::size_t i = 0; i < 2 * targets.size(); ++i) {
    // Half the index picks the target and its lowest bit the advance check, so i = 3 is the target
    // with an edit, fed by checked sources.
    Target copied, taken;
    targets[i / 2](copied);
    targets[i / 2](taken);
    // Two equal sources are needed because the take empties the one it is given.
    Source reference = rich_source();
    Source source = rich_source();
    if (i % 2 == 1) {
      ASSERT_TRUE(reference.world.check_chunk_ids({2, -3}));
      ASSERT_TRUE(source.world.check_chunk_ids({2, -3}));
    }

    ASSERT_EQ(copied.world.copy_overlay_chunk(reference.world, 2, -3), true) << i;
    ASSERT_EQ(taken.world.take_overlay_chunk(source.world, 2, -3), true) << i;
    EXPECT_EQ(contents(taken.world), contents(copied.world)) << i;
    // Compares order as well as content, so a take must intern new states in the same sequence as
    // a copy.
    EXPECT_EQ(taken.world.block_states.values(), copied.world.block_states.values()) << i;
    EXPECT_EQ(taken.world.names.values(), copied.world.names.values()) << i;
    using States = SharedArray<BlockStateId, kSectionBlocks>;
    const BlockStateId gravel = *taken.world.block_states.find(loaded_overlay_state("voxelmoor:gravel"));
    // A uniform section has to come out as the shared uniform array for its new id. A full array
    // with 4096 equal cells would read the same but fail here.
    EXPECT_TRUE(States::same(taken.world.chunks.at({2, -3})->sections.at(2)->states, States::uniform(gravel))) << i;

    EXPECT_FALSE(source.world.chunks.contains({2, -3})) << i;
    EXPECT_FALSE(source.world.block_ticks.contains({2, -3})) << i;
    EXPECT_FALSE(source.world.fluid_ticks.contains({2, -3})) << i;
    EXPECT_FALSE(source.world.block_entities.contains({2, -3})) << i;
    EXPECT_FALSE(source.world.block_entity_overrides.contains({2, -3})) << i;
    EXPECT_TRUE(source.world.chunks.contains({5, 5})) << i;
    EXPECT_TRUE(source.world.block_ticks.contains({5, 5})) << i;
  }
}

TEST(TakeOverlayChunk, HandsOverArraysOnlyTheSourceHeldAndNeverWritesSharedOnes) {
  Source alone;
  // The address is noted before the take and later just compared, to tell a moved array from a
  // copied one.
  const std::array<BlockStateId, kSectionBlocks>* mixed = alone.world.chunks.at({2, -3})->sections.at(0)->states.get();
  Target target;
  ASSERT_EQ(target.world.take_overlay_chunk(alone.world, 2, -3), true);
  // Same address, yet sand went from id 0 to 2: the array was renumbered in place, which is
  // allowed because nobody else held it.
  EXPECT_EQ(target.world.chunks.at({2, -3})->sections.at(0)->states.get(), mixed);
  EXPECT_EQ(target.world.block_state_ref_at(33, 2, -45)->name, "voxelmoor:sand");
  EXPECT_EQ(target.world.block_state_ref_at(32, 0, -48)->name, "voxelmoor:stone");

  // A copy of the source world shares its chunks: after the take it still reads its own ids.
  Source shared;
  // This copy becomes a second holder of the chunk, so the take must renumber a copy of the array.
  // Written in place, sand would become id 2, which this world's two-state registry does not know.
  const LoadedWorld kept = shared.world;
  Target other;
  ASSERT_EQ(other.world.take_overlay_chunk(shared.world, 2, -3), true);
  EXPECT_EQ(other.world.block_state_ref_at(33, 2, -45)->name, "voxelmoor:sand");
  EXPECT_EQ(kept.block_state_ref_at(33, 2, -45)->name, "voxelmoor:sand");
  EXPECT_EQ(kept.block_state_ref_at(32, 0, -48)->name, "voxelmoor:stone");
  EXPECT_EQ(kept.block_ticks.at({2, -3}).size(), 1u);
}

// When a chunk's registry begins like the target's, its ids can stay and its arrays move over
// unwritten. This checks that for three chunks, and that a fourth whose numbering departs is still
// translated.
TEST(TakeOverlayChunk, ChunksNumberedInOneStreamOfTheTargetsRegistriesKeepTheirIds) {
  Target target;
  const NameId plains = target.world.intern_name("voxelmoor:plains");
  // A reader's registries, started from the target's: each chunk read adds its states to them and
  // takes a following copy, so every chunk's numbering begins like every other's.
  BlockStateRegistry stream = target.world.block_states;
  const NameRegistry names = target.world.names;
  using States = SharedArray<BlockStateId, kSectionBlocks>;
  // Builds a world with one chunk of stone, air in cell 1 and, if given, the extra state in cell
  // 2. With grow_apart false the extra is added to the stream before the copy is made; with true
  // it is added to the source's own copy, so the stream does not learn of it.
  const auto read = [&](ChunkPos pos, std::optional<BlockState> extra, bool grow_apart) {
    LoadedWorld source(kOverworld);
    Section low;
    low.states = States::uniform(target.stone);
    low.states.make_mut()[1] = target.air;
    if (extra && !grow_apart) low.states.make_mut()[2] = stream.intern(*extra);
    source.block_states = stream.following_copy();
    if (extra && grow_apart) low.states.make_mut()[2] = source.intern_state(*extra);
    source.names = names.following_copy();
    low.biomes = SharedArray<NameId, kSectionBiomeCells>::uniform(plains);
    Chunk chunk{std::string("voxelmoor:full"), pos, {}, true};
    chunk.sections[0] = Shared<Section>::make(std::move(low));
    source.chunks[pos] = Shared<Chunk>::make(std::move(chunk));
    return source;
  };
  // The stream holds air 0 and stone 1, so sand becomes 2. Clay then becomes 3 in its own copy,
  // and the stream, unaware of it, gives 3 to gravel next.
  LoadedWorld sand = read({2, -3}, loaded_overlay_state("voxelmoor:sand"), false);
  // One that added a state of its own rather than the stream's, numbered as the stream then numbers gravel.
  LoadedWorld apart = read({5, -3}, loaded_overlay_state("voxelmoor:clay"), true);
  LoadedWorld gravel = read({3, -3}, loaded_overlay_state("voxelmoor:gravel"), false);
  LoadedWorld known = read({4, -3}, std::nullopt, false);
  // The arrays are held here too, so that a renumbering has to copy them.
  const auto held = [](const LoadedWorld& w, ChunkPos pos) { return w.chunks.at(pos)->sections.at(0)->states; };
  const States sands = held(sand, {2, -3}), gravels = held(gravel, {3, -3}), knowns = held(known, {4, -3}),
               clays = held(apart, {5, -3});

  // Taken in another order than they were read, as replies may come.
  ASSERT_EQ(target.world.take_overlay_chunk(gravel, 3, -3), true);
  // The gravel chunk came first and its registry also lists sand, so the target already has sand
  // at 2 and gravel at 3. The chunks still to come from the stream therefore find their ids in
  // place.
  ASSERT_EQ(target.world.take_overlay_chunk(known, 4, -3), true);
  ASSERT_EQ(target.world.take_overlay_chunk(sand, 2, -3), true);
  ASSERT_EQ(target.world.take_overlay_chunk(apart, 5, -3), true);
  const LoadedWorld& merged = target.world;
  const auto kept = [&](ChunkPos pos, const States& array) {
    return States::same(merged.chunks.at(pos)->sections.at(0)->states, array);
  };
  EXPECT_TRUE(kept({2, -3}, sands));
  EXPECT_TRUE(kept({3, -3}, gravels));
  EXPECT_TRUE(kept({4, -3}, knowns));
  EXPECT_FALSE(kept({5, -3}, clays));
  // The held array still has clay under 3, the stream's id for gravel. This shows both that the
  // two numberings really collided and that the take did not write to an array someone else holds.
  EXPECT_EQ((*clays)[2], *stream.find(loaded_overlay_state("voxelmoor:gravel")));
  // The first number is the chunk's x. Offset 2 is the cell with the extra state, which in chunk
  // 4, read without one, is plain stone.
  for (const auto& [x, name] : std::vector<std::pair<std::int32_t, std::string>>{
           {2, "voxelmoor:sand"}, {3, "voxelmoor:gravel"}, {4, "voxelmoor:stone"}, {5, "voxelmoor:clay"}}) {
    EXPECT_EQ(merged.block_state_ref_at(x * 16 + 2, 0, -48)->name, name) << x;
    EXPECT_EQ(merged.block_state_ref_at(x * 16 + 1, 0, -48)->name, "voxelmoor:air") << x;
    EXPECT_EQ(merged.block_state_ref_at(x * 16, 0, -48)->name, "voxelmoor:stone") << x;
    EXPECT_EQ(merged.biome_cell_at(x * 16, 0, -48), "voxelmoor:plains") << x;
  }
  // Air, stone, sand, gravel and clay: states that arrived with several chunks were added once.
  EXPECT_EQ(merged.block_states.size(), 5u);
}

// A passed check may spare the merge a second scan, but it must lapse as soon as the arrays or the
// registry differ from what was checked. Each case alters one of them after the check and expects
// the refusal an unchecked chunk would get.
TEST(TakeOverlayChunk, ACheckedChunkIsTrustedOnlyWhileItHoldsTheArraysThatWereChecked) {
  using States = SharedArray<BlockStateId, kSectionBlocks>;
  using Biomes = SharedArray<NameId, kSectionBiomeCells>;
  struct Case {
    const char* name;
    void (*after_check)(Source&);
    OverlayError refusal;
  };
  const std::vector<Case> cases = {
      {"states replaced", [](Source& s) { s.section({2, -3}, 0).states = States::uniform(9); },
       OverlayError::UnknownBlockStateId},
      {"states written", [](Source& s) { s.section({2, -3}, 0).states.make_mut()[5] = 9; },
       OverlayError::UnknownBlockStateId},
      {"biomes replaced", [](Source& s) { s.section({2, -3}, 0).biomes = Biomes::uniform(4); },
       OverlayError::UnknownBiomeId},
      {"section added",
       [](Source& s) {
         // The arrays that were checked are unchanged here, so comparing just those would overlook
         // this section and its unknown id 7.
         Section extra;
         extra.states = States::uniform(7);
         s.world.chunks[{2, -3}].make_mut().sections[4] = Shared<Section>::make(std::move(extra));
       },
       OverlayError::UnknownBlockStateId},
      {"registry shortened", [](Source& s) { s.world.block_states = BlockStateRegistry(); },
       OverlayError::UnknownBlockStateId},
  };
  for (const Case& c : cases) {
    Source source;
    // Has to succeed first, so that the refusal below can stem from nothing but the change made
    // afterwards.
    ASSERT_TRUE(source.world.check_chunk_ids({2, -3})) << c.name;
    c.after_check(source);
    Target target;
    const std::size_t states = target.world.block_states.size();
    EXPECT_EQ(target.world.take_overlay_chunk(source.world, 2, -3), std::unexpected(c.refusal)) << c.name;
    EXPECT_FALSE(target.world.chunks.contains({2, -3})) << c.name;
    EXPECT_EQ(target.world.block_states.size(), states) << c.name;
    EXPECT_TRUE(source.world.chunks.contains({2, -3})) << c.name;
  }

  // Untouched, the check lets go of the arrays before they are renumbered where they lie.
  Source source;
  const std::array<BlockStateId, kSectionBlocks>* mixed = source.world.chunks.at({2, -3})->sections.at(0)->states.get();
  Section& low = source.section({2, -3}, 0);
  // The source knows two states, so 9 makes the check fail until stone is put back. The next
  // failure has another cause: there is no chunk at (9, 9).
  low.states.make_mut()[7] = 9;
  EXPECT_FALSE(source.world.check_chunk_ids({2, -3}));
  low.states.make_mut()[7] = source.stone;
  EXPECT_FALSE(source.world.check_chunk_ids({9, 9}));
  ASSERT_TRUE(source.world.check_chunk_ids({2, -3}));
  Target target;
  ASSERT_EQ(target.world.take_overlay_chunk(source.world, 2, -3), true);
  // The address also survives the write made after the failed check, so neither a failed nor a
  // passed check may keep a hold on the array; a second holder would have forced a copy.
  EXPECT_EQ(target.world.chunks.at({2, -3})->sections.at(0)->states.get(), mixed);
  EXPECT_EQ(target.world.block_state_ref_at(33, 2, -45)->name, "voxelmoor:sand");
  EXPECT_EQ(target.world.block_state_ref_at(32, 0, -48)->name, "voxelmoor:stone");
}

// The occupied position must be noticed before anything is moved out, otherwise the source would
// lose a chunk and ticks that the target never received.
TEST(TakeOverlayChunk, AChunkAlreadyThereLeavesTheSourceWhole) {
  Source source;
  Target target;
  target.world.chunks[{2, -3}] = Shared<Chunk>::make(Chunk{std::nullopt, {2, -3}, {}, false});
  const Shared<Chunk> held = source.world.chunks.at({2, -3});
  EXPECT_EQ(target.world.take_overlay_chunk(source.world, 2, -3), false);
  EXPECT_TRUE(Shared<Chunk>::same(held, source.world.chunks.at({2, -3})));
  EXPECT_EQ(source.world.block_ticks.at({2, -3}).size(), 1u);
  EXPECT_TRUE(target.world.block_ticks.empty());
}

// Compares the wording exactly, so changing a message means changing it here as well.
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
