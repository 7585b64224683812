/*
 * Builds a small loaded world in memory from a spec and lets a test edit it directly, with no
 * saved files to decode. Blocks go through `fill`, which needs a section that already has a block
 * array and fails the test otherwise; light and chunk edits go through `chunk` and `section`,
 * which create what is missing. Edits inside a chunk take their target through `make_mut`, so a
 * world copied out earlier keeps its old contents.
 */
#include "testing/world_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "world/light_block.h"

namespace loam::testing {
namespace {

using LightArray = SharedArray<std::uint8_t, kSectionLightBytes>;

// Two cells share a byte, so the level goes into both halves: 3 becomes 0x33. Levels run from 0 to
// 15.
LightArray uniform_light(std::uint8_t level) {
  return LightArray::uniform(static_cast<std::uint8_t>(level | level << 4));
}

}  // namespace

BlockState block(std::string_view name,
                 std::initializer_list<std::pair<std::string_view, std::string_view>> properties) {
  BlockState state{std::string(name), {}};
  for (const auto& [key, value] : properties) state.properties.emplace(std::string(key), std::string(value));
  return state;
}

WorldFixture::WorldFixture(WorldSpec spec) : spec_(std::move(spec)), world_("voxelmoor:overworld") {
  const BlockStateId fill = world_.intern_state(block(spec_.fill));
  const NameId biome = world_.intern_name(spec_.biome);
  // One array is made and handed to each section with blocks; `make_mut` splits it off when a
  // section is written.
  const auto states = SharedArray<BlockStateId, kSectionBlocks>::uniform(fill);
  const auto biomes = SharedArray<NameId, kSectionBiomeCells>::uniform(biome);
  for (std::int32_t cx = spec_.min_chunk.x; cx <= spec_.max_chunk.x; ++cx) {
    for (std::int32_t cz = spec_.min_chunk.z; cz <= spec_.max_chunk.z; ++cz) {
      Chunk chunk{spec_.status, {cx, cz}, {}, spec_.light_on};
      // `max_y` is exclusive and both bounds round down to whole sections: 0 to 32 gives sections
      // 0 and 1, and with margins -1 to 2.
      const std::int32_t low = (spec_.min_y >> 4) - (spec_.margin_sections ? 1 : 0);
      const std::int32_t high = (spec_.max_y >> 4) - 1 + (spec_.margin_sections ? 1 : 0);
      for (std::int32_t sy = low; sy <= high; ++sy) {
        Section section;
        const bool inside = sy >= (spec_.min_y >> 4) && sy < (spec_.max_y >> 4);
        if (inside) {
          section.states = states;
          section.biomes = biomes;
        }
        if (spec_.block_light) section.block_light = uniform_light(*spec_.block_light);
        if (spec_.sky_light) section.sky_light = uniform_light(*spec_.sky_light);
        chunk.sections[static_cast<std::int8_t>(sy)] = Shared<Section>::make(std::move(section));
      }
      world_.chunks[{cx, cz}] = Shared<Chunk>::make(std::move(chunk));
    }
  }
}

Section* WorldFixture::block_section(IVec3 pos) {
  const auto chunk_it = world_.chunks.find(chunk_of(pos));
  if (chunk_it == world_.chunks.end()) return nullptr;
  const std::int32_t sy = pos.y >> 4;
  // Checked before the cast: section 256 would turn into 0 as an int8, and the wrong blocks would
  // change.
  if (sy < LoadedWorld::kMinSectionY || sy > LoadedWorld::kMaxSectionY) return nullptr;
  Chunk& chunk = chunk_it->second.make_mut();
  const auto section_it = chunk.sections.find(static_cast<std::int8_t>(sy));
  if (section_it == chunk.sections.end()) return nullptr;
  return &section_it->second.make_mut();
}

WorldFixture& WorldFixture::set(IVec3 pos, const BlockState& state) { return fill(pos, pos, state); }

// Corners may come in either order and both are included. The first block with no array to hold it
// is reported and ends the fill; blocks written before it stay changed.
WorldFixture& WorldFixture::fill(IVec3 from, IVec3 to, const BlockState& state) {
  const BlockStateId id = world_.intern_state(state);
  for (std::int32_t x = std::min(from.x, to.x); x <= std::max(from.x, to.x); ++x) {
    for (std::int32_t z = std::min(from.z, to.z); z <= std::max(from.z, to.z); ++z) {
      for (std::int32_t y = std::min(from.y, to.y); y <= std::max(from.y, to.y); ++y) {
        Section* section = block_section({x, y, z});
        if (section == nullptr || !section->states) {
          ADD_FAILURE() << "no block array holds " << x << " " << y << " " << z;
          return *this;
        }
        section->states.make_mut()[Section::block_index(x, y, z)] = id;
      }
    }
  }
  return *this;
}

std::optional<BlockState> WorldFixture::state_at(IVec3 pos) const {
  const BlockState* state = world_.block_state_ref_at(pos.x, pos.y, pos.z);
  if (state == nullptr) return std::nullopt;
  return *state;
}

WorldFixture& WorldFixture::set_block_light(IVec3 pos, std::uint8_t level) {
  Section& s = section(chunk_of(pos), static_cast<std::int8_t>(pos.y >> 4));
  // Starts the array dark, so the section's other cells read 0 from then on instead of having no
  // light.
  if (!s.block_light) s.block_light = uniform_light(0);
  set_light_nibble(s.block_light.make_mut(), pos.x, pos.y, pos.z, level);
  return *this;
}

WorldFixture& WorldFixture::set_sky_light(IVec3 pos, std::uint8_t level) {
  Section& s = section(chunk_of(pos), static_cast<std::int8_t>(pos.y >> 4));
  if (!s.sky_light) s.sky_light = uniform_light(0);
  set_light_nibble(s.sky_light.make_mut(), pos.x, pos.y, pos.z, level);
  return *this;
}

WorldFixture& WorldFixture::sky_lit_from(std::int32_t y) {
  for (auto& [pos, handle] : world_.chunks) {
    for (auto& [sy, section] : handle.make_mut().sections) {
      if (!section || !section->sky_light) continue;
      const std::int32_t base = sy * 16;
      // A row of 256 cells takes 128 bytes, so i / 128 is the row within the section. With y 4,
      // section 0 gets bytes 0 to 511 dark and the rest at 15; levels set earlier are lost.
      section.make_mut().sky_light = LightArray::build([&](auto& light) {
        for (std::size_t i = 0; i < light.size(); ++i)
          light[i] = base + static_cast<std::int32_t>(i / 128) >= y ? 0xFF : 0;
      });
    }
  }
  return *this;
}

Chunk& WorldFixture::chunk(ChunkPos pos) {
  auto& handle = world_.chunks[pos];
  // `operator[]` leaves an empty handle at a new position, which must be filled before use. The
  // new chunk has no sections.
  if (!handle) handle = Shared<Chunk>::make(Chunk{spec_.status, pos, {}, spec_.light_on});
  return handle.make_mut();
}

Section& WorldFixture::section(ChunkPos pos, std::int8_t sy) {
  auto& handle = chunk(pos).sections[sy];
  // The new section has no block array, so `fill` still fails there.
  if (!handle) handle = Shared<Section>::make();
  return handle.make_mut();
}

WorldFixture& WorldFixture::remove_chunk(ChunkPos pos) {
  world_.chunks.erase(pos);
  return *this;
}

WorldFixture& WorldFixture::remove_section(ChunkPos pos, std::int8_t sy) {
  // Goes through `chunk`, so a chunk that was missing exists afterwards, with no sections.
  chunk(pos).sections.erase(sy);
  return *this;
}

WorldFixture& WorldFixture::set_status(ChunkPos pos, std::optional<std::string> status) {
  chunk(pos).status = std::move(status);
  return *this;
}

WorldFixture& WorldFixture::set_light_on(ChunkPos pos, bool on) {
  chunk(pos).light_on = on;
  return *this;
}

}  // namespace loam::testing
