#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/shared.h"
#include "core/shared_array.h"
#include "persistence/nbt_tag.h"
#include "persistence/palette.h"
#include "persistence/region_cache.h"

namespace loam {

inline constexpr std::int32_t kSupportedDataVersion = 5023;
inline constexpr std::size_t kLightArrayBytes = 2048;

// One block-state palette entry as saved: texts still in UTF-16, properties in document order. The
// texts are views: of the tree the entry was read from, or of the texts a `RawSection` keeps.
struct PaletteState {
  std::u16string_view name;
  std::vector<std::pair<std::u16string_view, std::u16string_view>> properties;

  friend bool operator==(const PaletteState&, const PaletteState&) = default;
};

// A section as saved, checked. Indices stay packed until the decode maps them, and the light arrays
// are the very arrays the decoded section will hold, so a read batch costs little beside its world.
// The palettes' texts are those of the document the section was read from, which `texts` then keeps
// alive: a chunk's palettes repeat a few dozen names hundreds of times, and copying each would cost
// more than the rest of the section. Sections read from a tree they do not share hold copies.
struct RawSection {
  std::optional<std::vector<PaletteState>> block_palette;
  palette::PackedIndices block_indices;  // 4096 when block_palette is present, y << 8 | z << 4 | x
  std::optional<std::vector<std::u16string_view>> biome_palette;
  palette::PackedIndices biome_indices;  // 64 when biome_palette is present
  SharedArray<std::uint8_t, kLightArrayBytes> block_light;
  SharedArray<std::uint8_t, kLightArrayBytes> sky_light;
  std::int8_t y = 0;
  Shared<NbtRoot> texts;                      // the document the palettes' texts lie in, when shared
  Shared<std::vector<TarnString>> own_texts;  // else their copies, shared by the document's sections
};

// A terrain chunk whose header and sections have been checked; the root stays for later readers
// (light flag, ticks, block entities, heightmaps).
struct ChunkDocument {
  std::vector<RawSection> sections;
  std::optional<TarnString> status;
  Shared<NbtRoot> root;
  std::int32_t x = 0;
  std::int32_t z = 0;
  std::int32_t data_version = kSupportedDataVersion;
};

namespace chunk_nbt {

// Reads chunk (x, z) through the terrain cache; none when absent. A failure evicts the chunk's region
// file, so the next read opens it afresh.
Result<std::optional<ChunkDocument>> read_header(RegionCache& terrain, const std::filesystem::path& region_dir,
                                                 std::int32_t x, std::int32_t z);
// A stored payload of chunk (x, z) decompressed, parsed and checked as `read_header` checks it.
Result<ChunkDocument> decode_stored(const StoredChunk& stored);
Result<std::vector<RawSection>> read_sections(const NbtTag& root);
// The entry's texts are views of `entry`'s tree.
Result<PaletteState> read_palette_state(const NbtTag& entry, std::int8_t section_y);
bool is_full_status(const ChunkDocument& document);

}  // namespace chunk_nbt
}  // namespace loam
