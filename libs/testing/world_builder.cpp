/*
 * Builds the files of a synthetic saved world. Level data and documents go to disk as soon as
 * their method is called, while terrain, entity and POI chunks pass through `add`, which gathers
 * them by region in `regions_` until `write` puts them out; without that last call no region file
 * appears. The adding methods return the builder, so calls can be chained.
 */
#include "testing/world_builder.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace loam::testing {

Compound WorldBuilder::level_data(std::int32_t data_version) {
  return Compound{{"DataVersion", NbtTag(data_version)}, {"LevelName", str("Synthetic")}, {"Time", std::int64_t{0}}};
}

Compound WorldBuilder::stone_chunk(std::int32_t x, std::int32_t z) {
  SectionSpec spec;
  spec.y = 0;
  spec.block_palette = {block_entry("voxelmoor:stone"), block_entry("voxelmoor:air")};
  spec.block_indices.assign(4096, 1);
  // Indices run layer by layer, 256 to a layer, so the first 1024 cover y 0 to 3 with palette
  // entry 0, stone.
  for (std::size_t i = 0; i < 4 * 256; ++i) spec.block_indices[i] = 0;
  spec.biome_palette = {"voxelmoor:plains"};
  return chunk_compound(x, z, {section(spec)});
}

// With no sections the list is tagged End, since an empty NBT list has no element to take a type
// from.
Compound WorldBuilder::chunk_compound(std::int32_t x, std::int32_t z, std::vector<NbtTag> sections) {
  // Built here rather than with `chunk_document`, whose list of sections depends on the order in
  // which the compiler evaluates its arguments.
  const TagId type = sections.empty() ? TagId::End : TagId::Compound;
  return Compound{{"xPos", NbtTag(x)},
                  {"zPos", NbtTag(z)},
                  {"DataVersion", NbtTag(kDataVersion)},
                  {"Status", str("voxelmoor:full")},
                  {"sections", list(type, std::move(sections))}};
}

WorldBuilder& WorldBuilder::level(const NbtTag& data) { return level_root(Compound{{"Data", data}}); }

WorldBuilder& WorldBuilder::level_root(const NbtTag& root) {
  write_file(folder_ / "level.dat", gzip(nbt_bytes(root)));
  return *this;
}

WorldBuilder& WorldBuilder::add(std::string_view dimension, std::string_view kind, std::int32_t x, std::int32_t z,
                                const NbtTag& document) {
  const auto bytes = nbt_bytes(document);
  // The shift rounds down, so chunk -1 goes to region -1 (a division by 32 would give 0) and chunk
  // 33 to region 1. The first chunk of a region creates its writer.
  regions_[{std::string(dimension), std::string(kind), x >> 5, z >> 5}].chunk(x, z, bytes);
  return *this;
}

WorldBuilder& WorldBuilder::chunk(std::int32_t x, std::int32_t z, const NbtTag& document, std::string_view dimension) {
  return add(dimension, "region", x, z, document);
}
WorldBuilder& WorldBuilder::entity_chunk(std::int32_t x, std::int32_t z, const NbtTag& document,
                                         std::string_view dimension) {
  return add(dimension, "entities", x, z, document);
}
WorldBuilder& WorldBuilder::poi_chunk(std::int32_t x, std::int32_t z, const NbtTag& document,
                                      std::string_view dimension) {
  return add(dimension, "poi", x, z, document);
}

WorldBuilder& WorldBuilder::document(std::string_view relative, const NbtTag& root, bool compressed) {
  const auto bytes = nbt_bytes(root);
  write_file(folder_ / std::filesystem::path(relative), compressed ? gzip(bytes) : bytes);
  return *this;
}

NbtTag WorldBuilder::document_root(const NbtTag& data, std::int32_t data_version) {
  return Compound{{"DataVersion", NbtTag(data_version)}, {"data", data}};
}

void WorldBuilder::write() const {
  for (const auto& [key, region] : regions_) {
    const auto& [dimension, kind, rx, rz] = key;
    const auto folder = folder_ / "dimensions" / dimension / kind;
    // `dimension` may hold slashes, so several levels may have to be made: terrain of
    // voxelmoor/overworld goes to dimensions/voxelmoor/overworld/region.
    std::filesystem::create_directories(folder);
    region.write(folder, rx, rz);
  }
}

namespace {
constexpr std::array<std::int32_t, 4> kSinglePlayerUuid = {0x01234567, 0x0089abcd, 0x00000001, 0x7ffffffe};
}  // namespace

// Changes `level_data` in memory only; the caller still has to write it, after this call, for
// level.dat to name the player.
void write_single_player(const std::filesystem::path& world, Compound& level_data, const NbtTag& player) {
  level_data.put("singleplayer_uuid", NbtTag(NbtIntArray(kSinglePlayerUuid.begin(), kSinglePlayerUuid.end())));
  std::string hex;
  // Eight digits for each part keep the leading zeros, so the cuts below fall at fixed places: the
  // file is 01234567-0089-abcd-0000-00017ffffffe.dat.
  for (std::int32_t part : kSinglePlayerUuid) hex += fmt::format("{:08x}", static_cast<std::uint32_t>(part));
  const std::string name = fmt::format("{}-{}-{}-{}-{}", hex.substr(0, 8), hex.substr(8, 4), hex.substr(12, 4),
                                       hex.substr(16, 4), hex.substr(20));
  write_nbt_file(world / "players" / "data" / (name + ".dat"), player);
}

}  // namespace loam::testing
