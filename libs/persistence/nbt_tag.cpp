#include "persistence/nbt_tag.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "core/saturating.h"
#include "persistence/nbt.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LOAM_NBT_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(LOAM_NBT_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#define LOAM_NBT_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define LOAM_NBT_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define LOAM_NBT_POISON(p, n) static_cast<void>(0)
#define LOAM_NBT_UNPOISON(p, n) static_cast<void>(0)
#endif

namespace loam {

namespace nbt_storage {
namespace {

// A slab's blocks follow its count. The count starts at `kBias` and loses one for each block
// dropped; when the thread that cuts blocks from it moves on to another slab, it takes away the
// bias less the blocks it handed out, so the count reaches zero exactly once, with the last block
// gone, whichever comes last and on whichever thread.
struct Slab {
  std::atomic<std::size_t> live;
};

// A slab sits on a multiple of its own size, so a block finds its slab from its address alone.
using detail::kBlockAlign;
using detail::kFirstBlock;
static_assert(sizeof(Slab) <= kFirstBlock && kFirstBlock % kBlockAlign == kFirstBlock);
static_assert(std::has_single_bit(kSlabBytes));
constexpr std::size_t kBias = std::size_t{1} << 48;
// Emptied slabs kept for the next documents this thread reads, so that reading one after another
// does not go to the heap for its slabs each time.
constexpr std::size_t kSpareSlabs = 4;

// A block's room in its slab: whole multiples of 16, so that every block starts 8 past one. A block
// of no bytes still takes room, so that no two blocks share an address.
constexpr std::size_t block_bytes(std::size_t bytes) {
  return (std::max<std::size_t>(bytes, 1) + kBlockAlign - 1) & ~(kBlockAlign - 1);
}

Slab* slab_of(void* p) {
  return reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(p) & ~(std::uintptr_t{kSlabBytes} - 1));
}

void* new_slab() { return ::operator new (kSlabBytes, std::align_val_t{kSlabBytes}); }

void delete_slab(Slab* slab) noexcept {
  slab->live.~atomic();
  // The unsized forms: clang leaves sized deallocation off unless asked, and the sizes tell the heap
  // nothing it does not know.
  ::operator delete (slab, std::align_val_t{kSlabBytes});
}

struct ThreadSlabs {
  unsigned scopes = 0;
  Slab* current = nullptr;
  std::byte* next = nullptr;
  std::byte* end = nullptr;
  std::size_t issued = 0;
  std::array<Slab*, kSpareSlabs> spares{};
  std::size_t spare_count = 0;
  // Spares are kept only by a thread that will give them back at its end: one that has read.
  bool keeps_spares = false;
};

// Trivially destroyed, so that blocks dropped by other thread-local objects' destructors at the
// thread's end still find it.
thread_local ThreadSlabs t_slabs;

void release(Slab* slab) noexcept {
  ThreadSlabs& t = t_slabs;
  if (t.keeps_spares && t.spare_count < kSpareSlabs) {
    t.spares[t.spare_count++] = slab;
    return;
  }
  delete_slab(slab);
}

void retire(ThreadSlabs& t) noexcept {
  Slab* slab = std::exchange(t.current, nullptr);
  t.next = t.end = nullptr;
  if (slab == nullptr) return;
  const std::size_t bias = kBias - t.issued;
  if (slab->live.fetch_sub(bias, std::memory_order_acq_rel) == bias) release(slab);
}

void refill(ThreadSlabs& t) {
  retire(t);
  void* memory = t.spare_count != 0 ? t.spares[--t.spare_count] : new_slab();
  // A block dropped while its slab lives is out of bounds to the address sanitizer, as it would be
  // on the heap, until the slab is cut up again.
  LOAM_NBT_UNPOISON(memory, kSlabBytes);
  Slab* slab = static_cast<Slab*>(memory);
  std::construct_at(&slab->live, kBias);
  t.current = slab;
  t.next = static_cast<std::byte*>(memory) + kFirstBlock;
  t.end = static_cast<std::byte*>(memory) + kSlabBytes;
  t.issued = 0;
}

// Gives the thread's slabs back when it ends.
struct ThreadEnd {
  ThreadEnd() { t_slabs.keeps_spares = true; }
  ~ThreadEnd() {
    ThreadSlabs& t = t_slabs;
    t.keeps_spares = false;
    retire(t);
    while (t.spare_count != 0) {
      delete_slab(t.spares[--t.spare_count]);
    }
  }
};
}  // namespace

void* detail::allocate_in_slab(std::size_t bytes) {
  ThreadSlabs& t = t_slabs;
  const std::size_t total = block_bytes(bytes);
  if (static_cast<std::size_t>(t.end - t.next) < total) refill(t);
  std::byte* block = t.next;
  t.next += total;
  ++t.issued;
  return block;
}

void detail::deallocate_in_slab(void* p, std::size_t bytes) noexcept {
  static_cast<void>(bytes);  // only the address sanitizer's poisoning needs it
  LOAM_NBT_POISON(p, block_bytes(bytes));
  Slab* origin = slab_of(p);
  if (origin->live.fetch_sub(1, std::memory_order_acq_rel) == 1) release(origin);
}

Scope::Scope() {
  // Made with the thread's first scope, so that its end gives the slabs back.
  thread_local ThreadEnd end;
  static_cast<void>(end);
  if (t_slabs.scopes++ == 0) detail::slab_blocks_below = kMaxSlabBlock + 1;
}

Scope::~Scope() {
  if (--t_slabs.scopes == 0) detail::slab_blocks_below = 0;
}

}  // namespace nbt_storage

namespace tarn {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// A word at a time: every lookup by name tests its key first, and a byte at a time that test was most
// of a lookup in a small compound, its speed hanging on where the loop fell against 64-byte lines.
bool is_ascii(std::string_view text) {
  return nbt::is_ascii(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// `units` equal to ASCII `text`: one unit per byte.
bool same_ascii(std::u16string_view units, std::string_view text) {
  if (units.size() != text.size()) return false;
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (units[i] != static_cast<unsigned char>(text[i])) return false;
  }
  return true;
}

bool is_high(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Decodes UTF-16 to UTF-8; `lossy` replaces unpaired surrogates, otherwise they make the result none.
std::optional<std::string> decode(std::u16string_view units, bool lossy) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u < 0x80) {
      out.push_back(static_cast<char>(u));
    } else if (is_high(u) && i + 1 < units.size() && is_low(units[i + 1])) {
      append_utf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
      ++i;
    } else if (is_high(u) || is_low(u)) {
      if (!lossy) return std::nullopt;
      append_utf8(out, kReplacement);
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

}  // namespace

TarnString from_str(std::string_view text) {
  TarnString out;
  out.reserve(text.size());
  std::size_t i = 0;
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  while (i < text.size()) {
    const unsigned char b = byte(i);
    char32_t c;
    std::size_t len;
    // Text given to us is UTF-8 by convention; a malformed byte becomes U+FFFD rather than being lost.
    if (b < 0x80) {
      c = b, len = 1;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F, len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F, len = 3;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07, len = 4;
    } else {
      out.push_back(char16_t(kReplacement));
      ++i;
      continue;
    }
    bool ok = i + len <= text.size();
    for (std::size_t k = 1; ok && k < len; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) ok = false;
      c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, encoded surrogates and values past U+10FFFF are not UTF-8.
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (c < kMinimum[len] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)) ok = false;
    if (!ok) {
      out.push_back(char16_t(kReplacement));
      ++i;
      continue;
    }
    i += len;
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

bool eq_str(std::u16string_view units, std::string_view text) {
  // Keys and identifiers compared here are nearly always ASCII, whose UTF-16 form is one unit per
  // byte: compare in place, and encode only text that holds other characters.
  if (!is_ascii(text)) return units == from_str(text);
  return same_ascii(units, text);
}

std::string to_string_lossy(std::u16string_view units) { return *decode(units, true); }

std::optional<std::string> to_utf8(std::u16string_view units) { return decode(units, false); }

std::string debug(std::u16string_view units) {
  std::string out = "TarnString(";
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (i) out += ", ";
    out += std::to_string(static_cast<unsigned>(units[i]));
  }
  out += ')';
  return out;
}

}  // namespace tarn

const NbtTag* NbtTag::compound_get(std::string_view key) const {
  const auto* c = compound();
  if (!c) return nullptr;
  // The comparison of `tarn::eq_str`, with what depends on the key alone (is it ASCII, its UTF-16
  // form) worked out once per lookup rather than once per entry: readers look up every key they need
  // this way, in compounds of up to a few dozen entries.
  if (!tarn::is_ascii(key)) {
    const TarnString units = tarn::from_str(key);
    for (auto it = c->entries.rbegin(); it != c->entries.rend(); ++it) {
      if (it->name == units) return &it->value;
    }
    return nullptr;
  }
  for (auto it = c->entries.rbegin(); it != c->entries.rend(); ++it) {
    if (tarn::same_ascii(it->name, key)) return &it->value;
  }
  return nullptr;
}

std::optional<std::int32_t> NbtTag::as_i32() const {
  switch (id()) {
    case TagId::Byte: return *get_if<std::int8_t>();
    case TagId::Short: return *get_if<std::int16_t>();
    case TagId::Int: return *get_if<std::int32_t>();
    case TagId::Long: return static_cast<std::int32_t>(static_cast<std::uint32_t>(*get_if<std::int64_t>()));
    case TagId::Float: return saturating_cast<std::int32_t>(*get_if<float>());
    case TagId::Double: return saturating_cast<std::int32_t>(*get_if<double>());
    default: return std::nullopt;
  }
}

Result<std::vector<std::int32_t>> NbtTag::i32_list(std::span<const NbtTag> elements, std::string_view message) {
  std::vector<std::int32_t> out;
  out.reserve(elements.size());
  for (const auto& e : elements) {
    const auto v = e.as_i32();
    if (!v) return fail(std::string(message));
    out.push_back(*v);
  }
  return out;
}

std::vector<TarnString> NbtTag::string_list(std::span<const NbtTag> elements) {
  std::vector<TarnString> out;
  out.reserve(elements.size());
  for (const auto& e : elements) {
    if (const auto* s = e.string()) out.push_back(*s);
  }
  return out;
}

Result<std::vector<std::pair<TarnString, TarnString>>> NbtTag::string_pairs(const NbtCompound& compound,
                                                                            std::string_view message) {
  std::vector<std::pair<TarnString, TarnString>> out;
  out.reserve(compound.entries.size());
  for (const auto& e : compound.entries) {
    const auto* s = e.value.string();
    if (!s) return fail(std::string(message));
    out.emplace_back(e.name, *s);
  }
  return out;
}

namespace {

std::uint64_t load_word(const unsigned char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Names and short strings are a few dozen bytes, where the library call costs more than comparing
// them a word at a time (the last word overlapping the one before).
bool same_bytes(const void* a, const void* b, std::size_t n) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  if (n > 64) return std::memcmp(x, y, n) == 0;
  if (n < 8) {
    for (std::size_t i = 0; i < n; ++i) {
      if (x[i] != y[i]) return false;
    }
    return true;
  }
  for (std::size_t i = 0; i + 8 < n; i += 8) {
    if (load_word(x + i) != load_word(y + i)) return false;
  }
  return load_word(x + n - 8) == load_word(y + n - 8);
}

// Element-wise equality of integer or code-unit arrays, which is their bytes' equality.
template <typename T>
bool same_units(std::span<const T> a, std::span<const T> b) {
  return a.size() == b.size() && same_bytes(a.data(), b.data(), a.size() * sizeof(T));
}

}  // namespace

bool operator==(const NbtList& a, const NbtList& b) {
  if (a.element_type != b.element_type || a.elements.size() != b.elements.size()) return false;
  for (std::size_t i = 0; i < a.elements.size(); ++i) {
    if (!(a.elements[i] == b.elements[i])) return false;
  }
  return true;
}

bool operator==(const NbtCompound& a, const NbtCompound& b) {
  if (a.entries.size() != b.entries.size()) return false;
  for (std::size_t i = 0; i < a.entries.size(); ++i) {
    const NbtEntry& x = a.entries[i];
    const NbtEntry& y = b.entries[i];
    if (!same_units<char16_t>(x.name, y.name) || !(x.value == y.value)) return false;
  }
  return true;
}

// Written out per kind rather than through the variant's own comparison: merging stacks compares whole
// patches, and the variant's dispatch at every level of nesting cost more than the comparisons.
bool operator==(const NbtTag& a, const NbtTag& b) {
  if (a.value.index() != b.value.index()) return false;
  switch (a.id()) {
    case TagId::Byte: return *a.get_if<std::int8_t>() == *b.get_if<std::int8_t>();
    case TagId::Short: return *a.get_if<std::int16_t>() == *b.get_if<std::int16_t>();
    case TagId::Int: return *a.get_if<std::int32_t>() == *b.get_if<std::int32_t>();
    case TagId::Long: return *a.get_if<std::int64_t>() == *b.get_if<std::int64_t>();
    case TagId::Float:
      return std::bit_cast<std::uint32_t>(*a.get_if<float>()) == std::bit_cast<std::uint32_t>(*b.get_if<float>());
    case TagId::Double:
      return std::bit_cast<std::uint64_t>(*a.get_if<double>()) == std::bit_cast<std::uint64_t>(*b.get_if<double>());
    case TagId::ByteArray: return same_units<std::int8_t>(*a.get_if<NbtByteArray>(), *b.get_if<NbtByteArray>());
    case TagId::String: return same_units<char16_t>(*a.string(), *b.string());
    case TagId::List: return *a.list() == *b.list();
    case TagId::Compound: return *a.compound() == *b.compound();
    case TagId::IntArray: return same_units<std::int32_t>(*a.get_if<NbtIntArray>(), *b.get_if<NbtIntArray>());
    case TagId::LongArray: return same_units<std::int64_t>(*a.get_if<NbtLongArray>(), *b.get_if<NbtLongArray>());
    case TagId::End: break;
  }
  return false;
}

std::optional<std::string> nbt_string_tag_to_string(const NbtTag& tag) {
  const TarnString* text = tag.string();
  if (!text) return std::nullopt;
  return tarn::to_utf8(*text);
}

}  // namespace loam
