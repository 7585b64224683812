#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "persistence/nbt_tag.h"

// Builders of synthetic NBT documents, compressed payloads, region files and chunk documents for tests.
namespace loam::testing {

using Bytes = std::vector<std::uint8_t>;

NbtTag str(std::string_view text);
NbtTag list(TagId element_type, std::vector<NbtTag> elements);
NbtTag long_array(std::vector<std::int64_t> values);

// A compound built entry by entry, in order; repeated names are kept.
class Compound {
 public:
  Compound() = default;
  Compound(std::initializer_list<std::pair<std::string_view, NbtTag>> entries);
  Compound& put(std::string_view name, NbtTag value);
  Compound& put_units(TarnString name, NbtTag value);
  NbtTag build() const { return NbtTag(compound_); }
  operator NbtTag() const { return build(); }

 private:
  NbtCompound compound_;
};

// Binary NBT of a root; fails the test on a writer error.
Bytes nbt_bytes(const NbtTag& root, std::string_view name = "");

// Writes a document as a file (level.dat, player data, data documents), gzip-compressed unless told
// otherwise; creates the parent folders and returns the path.
std::filesystem::path write_nbt_file(const std::filesystem::path& path, const NbtTag& root, bool gzipped = true,
                                     std::string_view name = "");

Bytes gzip(std::span<const std::uint8_t> data);
Bytes zlib(std::span<const std::uint8_t> data);
// The LZ4Block container: data cut into blocks of at most 2^(level + 10) bytes, each stored (method 1)
// or LZ4-compressed (method 2), then the end block.
Bytes lz4_block_stream(std::span<const std::uint8_t> data, std::uint8_t method = 2, std::uint8_t level = 6);
// Compresses by region compression type: 1 gzip, 2 zlib, 3 stored, 4 LZ4Block.
Bytes compress(std::uint8_t type, std::span<const std::uint8_t> data);

// A region file assembled in memory: sector-aligned payloads after the two 4096-byte tables.
class RegionWriter {
 public:
  // A chunk whose compressed payload is stored inline; `x` and `z` are chunk coordinates.
  RegionWriter& chunk(std::int32_t x, std::int32_t z, std::span<const std::uint8_t> nbt, std::uint8_t type = 2);
  // A chunk stored in an external c.X.Z.tdc file beside the region; `write` creates that file.
  RegionWriter& external_chunk(std::int32_t x, std::int32_t z, std::span<const std::uint8_t> nbt,
                               std::uint8_t type = 2);
  // Raw payload bytes (length field, compression byte and data) placed in fresh sectors, and the
  // location entry that addresses them; `sectors` overrides the count written into the entry.
  RegionWriter& raw_payload(std::int32_t x, std::int32_t z, Bytes payload, std::optional<std::uint8_t> sectors = {});
  // A location entry written as it is, with no payload.
  RegionWriter& raw_location(std::int32_t x, std::int32_t z, std::uint32_t entry);

  Bytes bytes() const;
  // Writes the region file and any external chunk files; returns the region file's path.
  std::filesystem::path write(const std::filesystem::path& folder, std::int32_t region_x, std::int32_t region_z) const;

 private:
  struct Slot {
    std::optional<Bytes> payload;
    std::optional<std::uint8_t> sectors;
    std::uint32_t raw_entry = 0;
  };
  std::map<std::pair<std::int32_t, std::int32_t>, Slot> slots_;
  std::map<std::pair<std::int32_t, std::int32_t>, Bytes> external_;
};

// Packs palette indices the way chunk sections and heightmaps store them: `bits` per entry,
// floor(64 / bits) entries per long, lowest bits first.
std::vector<std::int64_t> pack_indices(std::span<const std::uint32_t> indices, unsigned bits);
// The bits per entry a palette of `length` entries uses, at least `minimum`.
unsigned palette_bits(std::size_t length, unsigned minimum);

// A section compound with a block palette of plain names ("voxelmoor:stone"), or of compound entries
// built by the caller, with packed indices (data omitted for a one-entry palette).
struct SectionSpec {
  std::int8_t y = 0;
  std::vector<NbtTag> block_palette;         // empty: no block_states
  std::vector<std::uint32_t> block_indices;  // 4096 entries, or empty for all zero
  std::vector<std::string> biome_palette;    // empty: no biomes
  std::vector<std::uint32_t> biome_indices;  // 64 entries, or empty for all zero
  std::optional<std::vector<std::int8_t>> block_light;
  std::optional<std::vector<std::int8_t>> sky_light;
};

NbtTag block_entry(std::string_view name, std::vector<std::pair<std::string, std::string>> properties = {});
NbtTag section(const SectionSpec& spec);
// A terrain chunk compound: xPos, zPos, DataVersion 5023, Status and the sections; `extra` entries follow.
Compound chunk_document(std::int32_t x, std::int32_t z, std::vector<NbtTag> sections = {},
                        std::optional<std::string> status = "voxelmoor:full");

// A full chunk shaped like a saved overworld chunk, for benchmarks: 24 sections (y -4 to 19) whose
// palettes shrink with height (stone, ores, dirt, grass and stairs with properties low down, air
// only at the top), coherent runs of indices, biomes, both light arrays, heightmaps, ticks and
// block entities. The same seed gives the same document.
NbtTag realistic_chunk(std::int32_t x, std::int32_t z, std::uint64_t seed);

inline constexpr std::int32_t kDataVersion = 5023;

}  // namespace loam::testing
