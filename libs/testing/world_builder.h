#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "persistence/nbt_tag.h"
#include "testing/nbt_builder.h"

namespace loam::testing {

// A synthetic saved world written into a folder: level.dat, region files of terrain, entity and POI
// chunks per dimension, and data documents. Chunks are collected and written by `write`.
class WorldBuilder {
 public:
  explicit WorldBuilder(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // The `Data` compound of a minimal level.dat.
  static Compound level_data(std::int32_t data_version = kDataVersion);
  // A terrain chunk of one section at y 0: stone below y 4, air above, the biome plains.
  static Compound stone_chunk(std::int32_t x, std::int32_t z);
  // A terrain chunk compound (xPos, zPos, DataVersion, Status full) with the given sections.
  static Compound chunk_compound(std::int32_t x, std::int32_t z, std::vector<NbtTag> sections);

  // Writes level.dat now, gzip-compressed, with `data` as its `Data` compound.
  WorldBuilder& level(const NbtTag& data);
  // Writes level.dat now with the whole root given.
  WorldBuilder& level_root(const NbtTag& root);

  WorldBuilder& chunk(std::int32_t x, std::int32_t z, const NbtTag& document,
                      std::string_view dimension = "voxelmoor/overworld");
  WorldBuilder& entity_chunk(std::int32_t x, std::int32_t z, const NbtTag& document,
                             std::string_view dimension = "voxelmoor/overworld");
  WorldBuilder& poi_chunk(std::int32_t x, std::int32_t z, const NbtTag& document,
                          std::string_view dimension = "voxelmoor/overworld");

  // Writes a data document now (for example "data/voxelmoor/weather.dat"), gzip-compressed or plain.
  WorldBuilder& document(std::string_view relative, const NbtTag& root, bool compressed = true);
  // A document root {DataVersion 5023, data}.
  static NbtTag document_root(const NbtTag& data, std::int32_t data_version = kDataVersion);

  // Writes the region files of every chunk added so far.
  void write() const;
  const std::filesystem::path& folder() const { return folder_; }

 private:
  WorldBuilder& add(std::string_view dimension, std::string_view kind, std::int32_t x, std::int32_t z,
                    const NbtTag& document);

  std::filesystem::path folder_;
  // (dimension path, storage kind, region x, region z) -> region
  std::map<std::tuple<std::string, std::string, std::int32_t, std::int32_t>, RegionWriter> regions_;
};

// The player of a saved single-player world: the fixed id its level data names, and that player's file
// under players/data.
void write_single_player(const std::filesystem::path& world, Compound& level_data, const NbtTag& player);

}  // namespace loam::testing
