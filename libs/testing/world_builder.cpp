#include "testing/world_builder.h"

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
  for (std::size_t i = 0; i < 4 * 256; ++i) spec.block_indices[i] = 0;
  spec.biome_palette = {"voxelmoor:plains"};
  return chunk_compound(x, z, {section(spec)});
}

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
    std::filesystem::create_directories(folder);
    region.write(folder, rx, rz);
  }
}

}  // namespace loam::testing
