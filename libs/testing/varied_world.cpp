/*
 * Makes chunks that differ by position and turns a decoded world into text, so that two decodes
 * can be compared as strings. Nothing in `varied_chunk` is random: palettes, indices, block light
 * and the tick's delay come from one seed worked out from the coordinates, so a position gives the
 * same chunk on each run. `world_text` writes the id tables before the chunks and puts raw ids in
 * the section lines, so a change of numbering shows even where the blocks are the same.
 */
#include "testing/varied_world.h"

#include <fmt/format.h>

#include <vector>

#include "testing/world_builder.h"

namespace loam::testing {
namespace {

template <std::size_t N, typename T>
std::string array_text(const SharedArray<T, N>& array) {
  // Keeps an absent array apart from one of zeros, which starts `0,`.
  if (!array) return "-";
  std::string out;
  for (const T& v : *array) out += fmt::format("{:x},", v);
  return out;
}

}  // namespace

Compound varied_chunk(std::int32_t x, std::int32_t z) {
  // Chunk (0, 0) gets 40 * 131 + 40 * 17 = 5920, the seed in the examples below.
  const std::uint32_t seed = static_cast<std::uint32_t>((x + 40) * 131 + (z + 40) * 17);
  std::vector<NbtTag> sections;
  for (std::int8_t y = -1; y < 3; ++y) {
    testing::SectionSpec spec;
    spec.y = y;
    // Gives 2 to 6 kinds. At y -1 the cast wraps and the unsigned sum comes back to seed - 1, so
    // seed 5920 gives 6, 2, 3 and 4 kinds from the bottom section up.
    const std::uint32_t kinds = 2 + (seed + static_cast<std::uint32_t>(y)) % 5;
    for (std::uint32_t k = 0; k < kinds; ++k) {
      // Steps of 7 modulo 23 scatter the numbers: seed 5920 at y 0 gives block_18, then block_2.
      const std::uint32_t n = (seed / 3 + k * 7 + static_cast<std::uint32_t>(y)) % 23;
      spec.block_palette.push_back(
          testing::block_entry(fmt::format("voxelmoor:block_{}", n), {{"variant", std::to_string(n % 3)}}));
    }
    spec.block_indices.resize(4096);
    for (std::size_t i = 0; i < 4096; ++i) spec.block_indices[i] = static_cast<std::uint32_t>((i * 5 + seed) % kinds);
    spec.biome_palette = {fmt::format("voxelmoor:biome_{}", seed % 7), "voxelmoor:plains"};
    spec.biome_indices.resize(64);
    for (std::size_t i = 0; i < 64; ++i) spec.biome_indices[i] = static_cast<std::uint32_t>((i + seed) & 1);
    // The mask keeps the value within a signed byte, 0 to 127: seed 5920 gives 32.
    spec.block_light = std::vector<std::int8_t>(2048, static_cast<std::int8_t>(seed & 0x7F));
    // -1 is the byte 0xFF, level 15 in both halves.
    spec.sky_light = std::vector<std::int8_t>(2048, -1);
    sections.push_back(testing::section(spec));
  }
  Compound chunk = WorldBuilder::chunk_compound(x, z, std::move(sections));
  chunk.put("isLightOn", NbtTag(std::int8_t{1}));
  chunk.put("fluid_ticks", list(TagId::Compound, {Compound{{"i", str("voxelmoor:water")},
                                                           {"x", NbtTag(x * 16 + 3)},
                                                           {"y", NbtTag(64)},
                                                           {"z", NbtTag(z * 16 + 4)},
                                                           {"t", NbtTag(static_cast<std::int32_t>(seed % 9))},
                                                           {"p", NbtTag(0)}}}));
  // Holds for negative multiples of 3 too, such as chunk (-3, 0), whose remainder is 0.
  if ((x + z) % 3 == 0)
    chunk.put("block_entities", list(TagId::Compound, {Compound{{"id", str("voxelmoor:chest")}, {"x", NbtTag(x)}}}));
  return chunk;
}

std::string world_text(const LoadedWorld& world) {
  std::string out = world.dimension + "\n";
  for (std::size_t id = 0; id < world.block_states.size(); ++id) {
    const BlockState& state = *world.state(static_cast<BlockStateId>(id));
    out += fmt::format("state {} {}", id, state.name);
    for (const auto& [key, value] : state.properties) out += fmt::format(" {}={}", key, value);
    out += "\n";
  }
  for (std::size_t id = 0; id < world.names.size(); ++id)
    out += fmt::format("name {} {}\n", id, *world.name(static_cast<NameId>(id)));
  for (const ChunkPos& pos : world.requested_chunks) out += fmt::format("requested {} {}\n", pos.x, pos.z);
  for (const auto& [pos, chunk] : world.chunks) {
    out += fmt::format("chunk {} {} {} {}\n", pos.x, pos.z, chunk->status.value_or("-"), chunk->light_on);
    for (const auto& [y, section] : chunk->sections)
      out += fmt::format("section {} {} {} {} {}\n", y, array_text(section->states), array_text(section->biomes),
                         array_text(section->block_light), array_text(section->sky_light));
  }
  for (const auto& [pos, ticks] : world.fluid_ticks)
    for (const TickRecord& t : ticks)
      out += fmt::format("fluid {} {} {} {} {} {} {} {}\n", pos.x, pos.z, t.id, t.x, t.y, t.z, t.delay, t.priority);
  for (const auto& [pos, ticks] : world.block_ticks)
    out += fmt::format("block ticks {} {} {}\n", pos.x, pos.z, ticks.size());
  for (const auto& [pos, data] : world.block_entities) {
    // The tag goes in as a number and the buffer as hex, so entity data is compared byte by byte
    // without being parsed.
    out += fmt::format("entities {} {} {}", pos.x, pos.z, static_cast<int>(data.tag));
    if (data.buffer)
      for (std::uint8_t b : *data.buffer) out += fmt::format(" {:02x}", b);
    out += "\n";
  }
  return out;
}

}  // namespace loam::testing
