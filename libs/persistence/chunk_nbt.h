#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <type_traits>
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

// The palettes of a document's sections, their texts and the lists that hold them, in a few large
// blocks that never move: a chunk's palettes hold hundreds of short texts and dozens of short lists,
// and one allocation each would cost more than the rest of the section. Nothing in it is freed before
// the whole store.
class PaletteTexts {
 public:
  PaletteTexts() = default;
  PaletteTexts(PaletteTexts&&) noexcept = default;
  PaletteTexts& operator=(PaletteTexts&&) noexcept = default;

  // A copy of `text`, valid as long as this store.
  std::u16string_view add(std::u16string_view text);
  // The units of a string's `n` bytes of modified UTF-8, which a read has already checked.
  std::u16string_view add_modified_utf8(const std::uint8_t* bytes, std::size_t n);
  // The same for bytes not yet checked: none, and nothing kept, when they are not modified UTF-8.
  std::optional<std::u16string_view> add_unchecked_modified_utf8(const std::uint8_t* bytes, std::size_t n);

  // Room for `bytes` bytes aligned to `align` (at most 16), valid as long as this store.
  void* allocate(std::size_t bytes, std::size_t align) {
    const std::size_t at = (used_ + align - 1) & ~(align - 1);
    if (at <= capacity_ && capacity_ - at >= bytes) {
      used_ = at + bytes;
      return last_ + at;
    }
    return grow(bytes);
  }

 private:
  // Room for `n` units after the last room, not yet taken: `take` takes the units a text used.
  char16_t* room(std::size_t n) {
    const std::size_t at = (used_ + 1) & ~std::size_t{1};
    if (at <= capacity_ && (capacity_ - at) / sizeof(char16_t) >= n) {
      used_ = at;
      return reinterpret_cast<char16_t*>(last_ + at);
    }
    grow(n * sizeof(char16_t));
    used_ = 0;
    return reinterpret_cast<char16_t*>(last_);
  }
  void take(std::size_t units) { used_ += units * sizeof(char16_t); }
  // A new last block with room for `bytes`, taken: only now and then, out of line.
  void* grow(std::size_t bytes);

  static constexpr std::size_t kFirstBlockBytes = 16 * 1024;
  static constexpr std::size_t kMaxBlockBytes = 64 * 1024;
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* last_ = nullptr;  // the last block
  std::size_t used_ = 0;       // bytes used in the last block
  std::size_t capacity_ = 0;   // bytes the last block holds
};

// The allocator of palette lists: from a document's `PaletteTexts` when it names one, else from the
// heap. A list of a store, and every list its entries hold, lives no longer than the store; dropping it
// gives nothing back (its room goes with the store's). A copy of a list is a list of the heap, owing
// nothing to the store of the one it copies.
template <typename T>
struct PaletteAllocator {
  using value_type = T;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;
  using is_always_equal = std::false_type;

  PaletteAllocator() noexcept = default;
  explicit PaletteAllocator(PaletteTexts* in) noexcept : store(in) {}
  template <typename U>
  PaletteAllocator(const PaletteAllocator<U>& other) noexcept : store(other.store) {}

  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    if (store == nullptr) return std::allocator<T>().allocate(n);
    return static_cast<T*>(store->allocate(n * sizeof(T), alignof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (store == nullptr) std::allocator<T>().deallocate(p, n);
  }
  PaletteAllocator select_on_container_copy_construction() const noexcept { return PaletteAllocator(); }

  template <typename U>
  friend bool operator==(const PaletteAllocator& a, const PaletteAllocator<U>& b) noexcept {
    return a.store == b.store;
  }

  PaletteTexts* store = nullptr;
};

using PaletteProperty = std::pair<std::u16string_view, std::u16string_view>;
using PaletteProperties = std::vector<PaletteProperty, PaletteAllocator<PaletteProperty>>;

// One block-state palette entry as saved: texts still in UTF-16, properties in document order. The
// texts are views: of the tree the entry was read from, or of the `PaletteTexts` a `RawSection` keeps.
struct PaletteState {
  std::u16string_view name;
  PaletteProperties properties;

  friend bool operator==(const PaletteState&, const PaletteState&) = default;
};

using BlockPalette = std::vector<PaletteState, PaletteAllocator<PaletteState>>;
using BiomePalette = std::vector<std::u16string_view, PaletteAllocator<std::u16string_view>>;

// A section as saved, checked. Indices stay packed until the decode maps them, and the light arrays
// are the very arrays the decoded section will hold, so a read batch costs little beside its world.
// The palettes' texts, and the lists of a decode that reads them from bytes, lie in `texts`, one store
// for all the sections of a document.
struct RawSection {
  // First, so that it goes last: the palettes' lists may lie in it.
  Shared<PaletteTexts> texts;
  std::optional<BlockPalette> block_palette;
  palette::PackedIndices block_indices;  // 4096 when block_palette is present, y << 8 | z << 4 | x
  std::optional<BiomePalette> biome_palette;
  palette::PackedIndices biome_indices;  // 64 when biome_palette is present
  SharedArray<std::uint8_t, kLightArrayBytes> block_light;
  SharedArray<std::uint8_t, kLightArrayBytes> sky_light;
  std::int8_t y = 0;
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
