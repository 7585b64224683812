#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/position.h"
#include "world/block_state.h"
#include "world/loaded.h"

namespace loam::testing {

// A block state from a name and its properties: block("voxelmoor:oak_slab", {{"type", "bottom"}}).
BlockState block(std::string_view name,
                 std::initializer_list<std::pair<std::string_view, std::string_view>> properties = {});

// The shape of a fixture world.
struct WorldSpec {
  ChunkPos min_chunk{0, 0};  // inclusive
  ChunkPos max_chunk{0, 0};  // inclusive
  std::int32_t min_y = -64;  // build height [min_y, max_y), multiples of 16
  std::int32_t max_y = 320;
  std::optional<std::string> status = std::string("voxelmoor:full");
  bool light_on = true;
  // The level every block-light and sky-light array starts at; none: the sections hold no such array.
  std::optional<std::uint8_t> block_light = 0;
  std::optional<std::uint8_t> sky_light = 15;
  // Sections one below and one above the build height that hold only the light arrays.
  bool margin_sections = true;
  std::string fill = "voxelmoor:air";
  std::string biome = "voxelmoor:plains";
};

// An in-memory `LoadedWorld` for tests: a rectangle of chunks, each with a section per 16 blocks of
// build height holding `fill`, and the light arrays its `WorldSpec` asks for. Blocks are placed by state and
// interned on the way; light and sections can be edited one by one to build the odd cases.
class WorldFixture {
 public:
  explicit WorldFixture(WorldSpec spec = {});

  LoadedWorld& world() { return world_; }
  const LoadedWorld& world() const { return world_; }
  const WorldSpec& spec() const { return spec_; }

  BlockStateId id(const BlockState& state) { return world_.intern_state(state); }
  BlockStateId id(std::string_view name) { return id(block(name)); }

  // Writes blocks without recording them as play edits. Fails the test when no block array holds
  // the position.
  WorldFixture& set(IVec3 pos, const BlockState& state);
  WorldFixture& set(IVec3 pos, std::string_view name) { return set(pos, block(name)); }
  // Every block of the box [from, to], both corners included.
  WorldFixture& fill(IVec3 from, IVec3 to, const BlockState& state);
  WorldFixture& fill(IVec3 from, IVec3 to, std::string_view name) { return fill(from, to, block(name)); }

  // The state stored at a position, or none when no block array holds it.
  std::optional<BlockState> state_at(IVec3 pos) const;
  // The stored levels, as `LoadedWorld::light_at` reads them.
  std::optional<std::uint8_t> block_light(IVec3 pos) const { return world_.light_at(pos.x, pos.y, pos.z, 0); }
  std::optional<std::uint8_t> sky_light(IVec3 pos) const { return world_.light_at(pos.x, pos.y, pos.z, 1); }
  // Writes one level, giving the section an array of zeros first when it has none.
  WorldFixture& set_block_light(IVec3 pos, std::uint8_t level);
  WorldFixture& set_sky_light(IVec3 pos, std::uint8_t level);

  // Every stored sky-light array reads 15 from `y` up and 0 below it: the light of flat ground whose
  // top block is at y - 1. Sections without an array keep none.
  WorldFixture& sky_lit_from(std::int32_t y);

  // Private, writable access; the chunk or section is created empty when missing.
  Chunk& chunk(ChunkPos pos);
  Section& section(ChunkPos pos, std::int8_t sy);
  WorldFixture& remove_chunk(ChunkPos pos);
  WorldFixture& remove_section(ChunkPos pos, std::int8_t sy);
  WorldFixture& set_status(ChunkPos pos, std::optional<std::string> status);
  WorldFixture& set_light_on(ChunkPos pos, bool on);

  std::int8_t lowest_section() const { return static_cast<std::int8_t>(spec_.min_y >> 4); }
  std::int8_t highest_section() const { return static_cast<std::int8_t>((spec_.max_y >> 4) - 1); }

 private:
  Section* block_section(IVec3 pos);

  WorldSpec spec_;
  LoadedWorld world_;
};

}  // namespace loam::testing
