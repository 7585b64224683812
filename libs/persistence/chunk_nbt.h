#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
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
// texts are views: of the tree the entry was read from, or of the `PaletteTexts` a `RawSection` keeps.
struct PaletteState {
  std::u16string_view name;
  std::vector<std::pair<std::u16string_view, std::u16string_view>> properties;

  friend bool operator==(const PaletteState&, const PaletteState&) = default;
};

// The palette texts of a document's sections, copied into a few large blocks that never move: a
// chunk's palettes hold hundreds of short texts, and one allocation each would cost more than the
// rest of the section.
class PaletteTexts {
 public:
  // A copy of `text`, valid as long as this store.
  std::u16string_view add(std::u16string_view text);
  // The units of a string's `n` bytes of modified UTF-8, which a read has already checked.
  std::u16string_view add_modified_utf8(const std::uint8_t* bytes, std::size_t n);
  // The same for bytes not yet checked: none, and nothing kept, when they are not modified UTF-8.
  std::optional<std::u16string_view> add_unchecked_modified_utf8(const std::uint8_t* bytes, std::size_t n);

 private:
  // Room for `n` more units in the last block; a new block only now and then, out of line.
  char16_t* room(std::size_t n) { return capacity_ - used_ >= n ? last_ + used_ : grow(n); }
  char16_t* grow(std::size_t n);

  static constexpr std::size_t kBlockUnits = 4096;
  std::vector<std::unique_ptr<char16_t[]>> blocks_;
  char16_t* last_ = nullptr;  // the last block
  std::size_t used_ = 0;      // units used in the last block
  std::size_t capacity_ = 0;  // units the last block holds
};

// A section as saved, checked. Indices stay packed until the decode maps them, and the light arrays
// are the very arrays the decoded section will hold, so a read batch costs little beside its world.
// The palettes' texts lie in `texts`, one store for all the sections of a document.
struct RawSection {
  std::optional<std::vector<PaletteState>> block_palette;
  palette::PackedIndices block_indices;  // 4096 when block_palette is present, y << 8 | z << 4 | x
  std::optional<std::vector<std::u16string_view>> biome_palette;
  palette::PackedIndices biome_indices;  // 64 when biome_palette is present
  SharedArray<std::uint8_t, kLightArrayBytes> block_light;
  SharedArray<std::uint8_t, kLightArrayBytes> sky_light;
  std::int8_t y = 0;
  Shared<PaletteTexts> texts;
};

// A terrain chunk whose header and sections have been checked; the root stays for later readers
// (light flag, ticks, block entities, heightmaps). Its sections are `sections`: the root's tree holds
// every other entry of the chunk compound, but not the sections list, which is decoded from its bytes
// without a tree of its own.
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
// The sections of a chunk compound's tree, their texts copied.
Result<std::vector<RawSection>> read_sections(const NbtTag& root);
// The entry's texts are views of `entry`'s tree.
Result<PaletteState> read_palette_state(const NbtTag& entry, std::int8_t section_y);
bool is_full_status(const ChunkDocument& document);

}  // namespace chunk_nbt
}  // namespace loam
