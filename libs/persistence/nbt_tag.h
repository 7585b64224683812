#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/error.h"

namespace loam {

// Where the small blocks of NBT trees live. A document of a chunk holds a thousand names, strings and
// entry blocks, freed together a moment later; taken from the general heap one by one, they cost more
// than reading the bytes did. While a `nbt_storage::Scope` is open on a thread, blocks of up to
// `kMaxSlabBlock` bytes are cut in order from large slabs instead, each slab counting the blocks still
// alive in it and going back to the heap with the last of them, on whichever thread drops it: a value
// taken out of a tree and kept stays valid, and keeps only its slab. Blocks made outside a scope, and
// larger ones, come from the heap as before.
namespace nbt_storage {

inline constexpr std::size_t kSlabBytes = 64 * 1024;
inline constexpr std::size_t kMaxSlabBlock = 2048;

namespace detail {

// A slab's blocks are laid out 8 past a multiple of 16; a heap block is asked for at 16 bytes or
// more, which the heap aligns to 16. The address alone tells the two apart, and neither carries a
// header.
inline constexpr std::size_t kBlockAlign = 16;
inline constexpr std::uintptr_t kFirstBlock = 8;
static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= kBlockAlign);

// Blocks of fewer bytes than this are cut from this thread's slabs: none while no scope is open on
// it. Every block a tree makes asks it, so it is one comparison read here rather than behind a call:
// a copy made outside a read, which goes to the heap, then costs what it would with the default
// allocator.
inline thread_local std::size_t slab_blocks_below = 0;

void* allocate_in_slab(std::size_t bytes);
void deallocate_in_slab(void* block, std::size_t bytes) noexcept;

}  // namespace detail

inline void* allocate(std::size_t bytes) {
  if (bytes >= detail::slab_blocks_below) {
    return ::operator new(bytes < detail::kBlockAlign ? detail::kBlockAlign : bytes);
  }
  return detail::allocate_in_slab(bytes);
}

// `bytes` as given to `allocate`.
inline void deallocate(void* block, std::size_t bytes) noexcept {
  // A null block is no slab's and goes to the heap's delete, which ignores it.
  if ((reinterpret_cast<std::uintptr_t>(block) & (detail::kBlockAlign - 1)) != detail::kFirstBlock) {
    ::operator delete(block);
    return;
  }
  detail::deallocate_in_slab(block, bytes);
}

// Opens slab allocation for the blocks this thread makes until it closes; scopes nest.
class Scope {
 public:
  Scope();
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
};

}  // namespace nbt_storage

// The allocator of NBT trees' strings and entry blocks. It holds no state: every block's address says
// where it came from, so any two allocators are interchangeable and trees move and swap as with the
// default one.
template <typename T>
struct NbtAllocator {
  using value_type = T;
  NbtAllocator() noexcept = default;
  template <typename U>
  NbtAllocator(const NbtAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    static_assert(alignof(T) <= 8, "NBT blocks are aligned to 8 bytes");
    if (n > std::numeric_limits<std::size_t>::max() / 2 / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(nbt_storage::allocate(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { nbt_storage::deallocate(p, n * sizeof(T)); }

  template <typename U>
  friend bool operator==(const NbtAllocator&, const NbtAllocator<U>&) noexcept {
    return true;
  }
};

// NBT strings are kept as UTF-16 code units, unvalidated, so that lone surrogates and U+0000 read from
// a file are written back unchanged. Text enters and leaves only through the conversions in `tarn`.
using TarnString = std::basic_string<char16_t, std::char_traits<char16_t>, NbtAllocator<char16_t>>;

// For unordered containers keyed by NBT strings. Not noexcept on purpose: libstdc++'s hash tables keep
// each key's hash beside it only for a hasher that may throw, and hashing a whole key again on every
// rehash and bucket walk costs more than the word kept.
struct TarnStringHash {
  std::size_t operator()(std::u16string_view units) const { return std::hash<std::u16string_view>{}(units); }
};

namespace tarn {

// True when `units` is exactly the UTF-16 encoding of `text`; a lone surrogate equals no text.
bool eq_str(std::u16string_view units, std::string_view text);
// UTF-16 encoding of UTF-8 `text`; characters above U+FFFF become surrogate pairs.
TarnString from_str(std::string_view text);
// UTF-8 text with every unpaired surrogate replaced by U+FFFD.
std::string to_string_lossy(std::u16string_view units);
// UTF-8 text, or none when `units` holds an unpaired surrogate.
std::optional<std::string> to_utf8(std::u16string_view units);
// Debug form: TarnString(104, 105).
std::string debug(std::u16string_view units);

}  // namespace tarn

enum class TagId : std::uint8_t {
  End = 0,
  Byte = 1,
  Short = 2,
  Int = 3,
  Long = 4,
  Float = 5,
  Double = 6,
  ByteArray = 7,
  String = 8,
  List = 9,
  Compound = 10,
  IntArray = 11,
  LongArray = 12,
};

inline constexpr std::uint8_t kMaxTagId = 12;

struct NbtTag;
struct NbtEntry;

// Every element's id equals `element_type`; the type is End only for a list without elements.
struct NbtList {
  TagId element_type = TagId::End;
  std::vector<NbtTag> elements;

  friend bool operator==(const NbtList&, const NbtList&);
};

// Entries in insertion order; names may repeat and lookups take the last one.
using NbtEntries = std::vector<NbtEntry, NbtAllocator<NbtEntry>>;

struct NbtCompound {
  NbtEntries entries;

  friend bool operator==(const NbtCompound&, const NbtCompound&);
};

using NbtByteArray = std::vector<std::int8_t>;
using NbtIntArray = std::vector<std::int32_t>;
using NbtLongArray = std::vector<std::int64_t>;

// One NBT value. The variant index plus one is the tag id. Floating-point payloads are compared and
// kept by their bits, so NaN payloads and negative zero survive.
struct NbtTag {
  using Value = std::variant<std::int8_t, std::int16_t, std::int32_t, std::int64_t, float, double, NbtByteArray,
                             TarnString, NbtList, NbtCompound, NbtIntArray, NbtLongArray>;
  Value value;

  // Defined below `NbtEntry`: building the variant names the destructor of every alternative, and
  // `NbtCompound`'s needs `NbtEntry` complete.
  NbtTag();
  template <typename T>
  requires std::is_constructible_v<Value, T&&> &&(!std::is_same_v<std::remove_cvref_t<T>, NbtTag>)NbtTag(T&& v)
      : value(std::forward<T>(v)) {}

  TagId id() const { return static_cast<TagId>(value.index() + 1); }

  template <typename T>
  const T* get_if() const {
    return std::get_if<T>(&value);
  }
  template <typename T>
  T* get_if() {
    return std::get_if<T>(&value);
  }
  const NbtCompound* compound() const { return get_if<NbtCompound>(); }
  const NbtList* list() const { return get_if<NbtList>(); }
  const TarnString* string() const { return get_if<TarnString>(); }

  // The value of the last entry named `key`, or none when this is no compound or has no such entry.
  const NbtTag* compound_get(std::string_view key) const;
  // Byte, Short and Int as they are; Long cut to its low 32 bits; Float and Double truncated toward zero,
  // saturated, NaN as 0; none for every other tag.
  std::optional<std::int32_t> as_i32() const;
  bool is_numeric() const { return value.index() <= 5; }
  NbtTag clone() const;

  static Result<std::vector<std::int32_t>> i32_list(std::span<const NbtTag> elements, std::string_view message);
  // Only for the elements of a List whose element type is String.
  static std::vector<TarnString> string_list(std::span<const NbtTag> elements);
  static Result<std::vector<std::pair<TarnString, TarnString>>> string_pairs(const NbtCompound& compound,
                                                                             std::string_view message);

  friend bool operator==(const NbtTag& a, const NbtTag& b);
};

struct NbtEntry {
  TarnString name;
  NbtTag value;

  friend bool operator==(const NbtEntry&, const NbtEntry&) = default;
};

// The text of a String tag as UTF-8; none for another tag or one holding an unpaired surrogate, which
// has no faithful UTF-8 form.
std::optional<std::string> nbt_string_tag_to_string(const NbtTag& tag);

inline NbtTag::NbtTag() : value(std::int8_t{0}) {}
inline NbtTag NbtTag::clone() const { return *this; }

// A document's root: its name and its value.
struct NbtRoot {
  TarnString name;
  NbtTag tag;

  friend bool operator==(const NbtRoot&, const NbtRoot&) = default;
};

}  // namespace loam
