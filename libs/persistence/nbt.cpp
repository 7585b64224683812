#include "persistence/nbt.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <compare>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace loam::nbt {
namespace {

constexpr std::string_view kTooLargeForTarget = "number too large to fit in target type";

Error unknown_tag(std::uint8_t id) { return Error::msg(fmt::format("unknown NBT tag type {}", id)); }

// A big-endian element of an array in the input, read as it is walked, so that an array is built
// in one pass straight from the bytes.
template <typename T>
class BigEndianElements {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = T;
  using difference_type = std::ptrdiff_t;
  using pointer = const T*;
  using reference = T;

  BigEndianElements() = default;
  explicit BigEndianElements(const std::uint8_t* p) : p_(p) {}

  T operator*() const {
    using U = std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                 std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;
    U u;
    std::memcpy(&u, p_, sizeof(U));
    if constexpr (std::endian::native == std::endian::little) u = std::byteswap(u);
    return std::bit_cast<T>(u);
  }
  T operator[](difference_type n) const { return *(*this + n); }
  BigEndianElements& operator++() {
    p_ += sizeof(T);
    return *this;
  }
  BigEndianElements operator++(int) {
    BigEndianElements old = *this;
    ++*this;
    return old;
  }
  BigEndianElements& operator--() {
    p_ -= sizeof(T);
    return *this;
  }
  BigEndianElements operator--(int) {
    BigEndianElements old = *this;
    --*this;
    return old;
  }
  BigEndianElements& operator+=(difference_type n) {
    p_ += n * static_cast<difference_type>(sizeof(T));
    return *this;
  }
  BigEndianElements& operator-=(difference_type n) { return *this += -n; }
  friend BigEndianElements operator+(BigEndianElements it, difference_type n) { return it += n; }
  friend BigEndianElements operator+(difference_type n, BigEndianElements it) { return it += n; }
  friend BigEndianElements operator-(BigEndianElements it, difference_type n) { return it -= n; }
  friend difference_type operator-(BigEndianElements a, BigEndianElements b) {
    return (a.p_ - b.p_) / static_cast<difference_type>(sizeof(T));
  }
  friend bool operator==(BigEndianElements a, BigEndianElements b) { return a.p_ == b.p_; }
  friend auto operator<=>(BigEndianElements a, BigEndianElements b) { return a.p_ <=> b.p_; }

 private:
  const std::uint8_t* p_ = nullptr;
};

// Every value is read into the place it will stay in (a list's element, a compound entry, the
// root), never built apart and moved there: a document of a thousand tags would otherwise move each
// of them several times.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> input) : data_(input.data()), end_(input.data() + input.size()) {}

  bool at_end() const { return data_ == end_; }
  std::size_t left() const { return static_cast<std::size_t>(end_ - data_); }

  Result<std::uint8_t> u8() {
    if (data_ == end_) return truncated();
    return *data_++;
  }

  template <typename T>
  Result<T> number() {
    if (left() < sizeof(T)) return truncated();
    T v = load<T>(data_);
    data_ += sizeof(T);
    return v;
  }

  Result<void> read_string(TarnString& out) {
    if (left() < 2) return truncated();
    const std::size_t n = (std::size_t(data_[0]) << 8) | data_[1];
    data_ += 2;
    if (left() < n) return truncated();
    const std::uint8_t* p = data_;
    data_ += n;
    return decode_modified_utf8(p, n, out);
  }

  // `out` is a tag made just before, still holding its default value (see `build`).
  Result<void> read_payload(TagId t, std::uint32_t depth, NbtTag& out) {
    if (depth > kMaxDepth) return fail(fmt::format("NBT nesting exceeds {}", kMaxDepth));
    if (++tags_ > kMaxTags) return fail("NBT contains too many tags");
    switch (t) {
      case TagId::Byte: build<std::int8_t>(out, static_cast<std::int8_t>(LOAM_TRY(u8()))); return {};
      case TagId::Short: build<std::int16_t>(out, LOAM_TRY(number<std::int16_t>())); return {};
      case TagId::Int: build<std::int32_t>(out, LOAM_TRY(number<std::int32_t>())); return {};
      case TagId::Long: build<std::int64_t>(out, LOAM_TRY(number<std::int64_t>())); return {};
      case TagId::Float: build<float>(out, LOAM_TRY(number<float>())); return {};
      case TagId::Double: build<double>(out, LOAM_TRY(number<double>())); return {};
      case TagId::ByteArray: return array<std::int8_t>(out);
      case TagId::IntArray: return array<std::int32_t>(out);
      case TagId::LongArray: return array<std::int64_t>(out);
      case TagId::String: return read_string(build<TarnString>(out));
      case TagId::List: return read_list(depth, out);
      case TagId::Compound: return read_compound(depth, out);
      case TagId::End: break;
    }
    return fail("NBT root cannot be an end tag");  // callers refuse End before reaching here
  }

 private:
  // Every payload is read into a tag made for it just before (a list element, an entry, the root),
  // which holds its default byte and has nothing to destroy: the value is built over that byte, where
  // an assignment to the variant would first dispatch on the alternative it held, once per tag.
  template <typename T, typename... Args>
  static T& build(NbtTag& fresh, Args&&... args) {
    return *std::get_if<T>(std::construct_at(&fresh.value, std::in_place_type<T>, std::forward<Args>(args)...));
  }

  template <typename T>
  static T load(const std::uint8_t* p) {
    if constexpr (sizeof(T) == 1) {
      return std::bit_cast<T>(*p);
    } else {
      return *BigEndianElements<T>(p);
    }
  }

  static std::unexpected<Error> truncated() { return fail("truncated NBT"); }

  // Widens the bytes to units and says whether all of them were ASCII. The groups of bytes overlap
  // at the end of the string rather than finishing it a byte at a time: a name or an identifier is
  // mostly a few bytes longer than a whole number of groups.
  static bool widen_ascii(const std::uint8_t* p, char16_t* units, std::size_t n) {
#if defined(__SSE2__)
    if (n >= 8) {
      const __m128i zero = _mm_setzero_si128();
      __m128i high = zero;
      if (n >= 16) {
        const auto widen16 = [&](std::size_t i) {
          const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
          high = _mm_or_si128(high, bytes);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(units + i), _mm_unpacklo_epi8(bytes, zero));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(units + i + 8), _mm_unpackhi_epi8(bytes, zero));
        };
        std::size_t i = 0;
        for (; i + 16 <= n; i += 16) widen16(i);
        if (i != n) widen16(n - 16);
      } else {
        const auto widen8 = [&](std::size_t i) {
          const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + i));
          high = _mm_or_si128(high, bytes);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(units + i), _mm_unpacklo_epi8(bytes, zero));
        };
        widen8(0);
        widen8(n - 8);
      }
      return _mm_movemask_epi8(high) == 0;
    }
#endif
    std::uint64_t high = 0;
    const auto widen8 = [&](std::size_t i) {
      std::array<std::uint8_t, 8> bytes;
      std::memcpy(bytes.data(), p + i, bytes.size());
      std::uint64_t word;
      std::memcpy(&word, bytes.data(), sizeof(word));
      high |= word;
      for (std::size_t k = 0; k < bytes.size(); ++k) units[i + k] = bytes[k];
    };
    if (n < 8) {
      for (std::size_t i = 0; i < n; ++i) {
        units[i] = p[i];
        high |= p[i];
      }
    } else {
      std::size_t i = 0;
      for (; i + 8 <= n; i += 8) widen8(i);
      if (i != n) widen8(n - 8);
    }
    return (high & 0x8080808080808080u) == 0;
  }

  static Result<void> decode_modified_utf8(const std::uint8_t* p, std::size_t n, TarnString& out) {
    bool valid = true;
    // Never more units than bytes; the units past the last one written are cut off again.
    out.resize_and_overwrite(n, [&](char16_t* units, std::size_t) { return decode_units(p, n, units, valid); });
    if (!valid) return fail("invalid modified UTF-8");
    return {};
  }

 public:
  // Writes the units of `n` bytes of modified UTF-8 to `units` and gives their number; clears `valid`
  // and stops at the first byte that is not modified UTF-8.
  static std::size_t decode_units(const std::uint8_t* p, std::size_t n, char16_t* units, bool& valid) {
    // Names and identifiers are nearly always ASCII: one unit per byte, widened in the same pass
    // that looks for a byte that is not, so a plain string is touched once.
    if (widen_ascii(p, units, n)) return n;
    std::size_t o = 0;
    std::size_t i = 0;
    while (i < n) {
      const std::uint8_t b = p[i];
      if (b < 0x80) {
        units[o++] = b;
        ++i;
      } else if ((b & 0xE0) == 0xC0) {
        if (i + 1 >= n || (p[i + 1] & 0xC0) != 0x80) {
          valid = false;
          break;
        }
        units[o++] = static_cast<char16_t>(((b & 0x1F) << 6) | (p[i + 1] & 0x3F));
        i += 2;
      } else if ((b & 0xF0) == 0xE0) {
        if (i + 2 >= n || (p[i + 1] & 0xC0) != 0x80 || (p[i + 2] & 0xC0) != 0x80) {
          valid = false;
          break;
        }
        units[o++] = static_cast<char16_t>(((b & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F));
        i += 3;
      } else {
        valid = false;
        break;
      }
    }
    return o;
  }

  // Holds the root compound's entries named `key` out of the tree (see `read_root_holding_out`).
  void hold_out(std::string_view key, const HeldOutDecoder* decoder) {
    hold_out_ = key;
    decoder_ = decoder;
  }
  std::optional<RawPayload> take_held_out() { return std::exchange(held_, std::nullopt); }
  bool held_decoded() const { return held_decoded_; }

 private:
  Result<std::size_t> count(std::size_t element_size) {
    const auto c = LOAM_TRY(number<std::int32_t>());
    if (c < 0) return fail("negative NBT collection length");
    if (left() / element_size < static_cast<std::size_t>(c)) return fail("NBT collection exceeds remaining input");
    return static_cast<std::size_t>(c);
  }

  template <typename T>
  Result<void> array(NbtTag& out) {
    const std::size_t n = LOAM_TRY(count(sizeof(T)));
    if constexpr (sizeof(T) == 1) {
      const auto* first = reinterpret_cast<const T*>(data_);
      build<std::vector<T>>(out, first, first + n);
    } else {
      build<std::vector<T>>(out, BigEndianElements<T>(data_), BigEndianElements<T>(data_ + n * sizeof(T)));
    }
    data_ += n * sizeof(T);
    return {};
  }

  Result<void> read_list(std::uint32_t depth, NbtTag& out) {
    const std::uint8_t element = LOAM_TRY(u8());
    if (element > kMaxTagId) return std::unexpected(unknown_tag(element));
    const std::size_t n = LOAM_TRY(count(1));
    if (n != 0 && element == 0) return fail("nonempty NBT list has end element type");
    if (kMaxTags - tags_ < n) return fail("NBT list contains too many tags");
    NbtList& list = build<NbtList>(out);
    list.element_type = static_cast<TagId>(element);
    list.elements.reserve(n);
    // Every element is a value of the list's entry, for the hints of `read_compound`.
    const std::size_t name = name_key_;
    for (std::size_t i = 0; i < n; ++i) {
      name_key_ = name;
      LOAM_TRY(read_payload(list.element_type, depth + 1, list.elements.emplace_back()));
    }
    return {};
  }

  // A compound's length is known only at its end tag. Compounds of one entry name at one depth mostly
  // have the same shape (palette entries, sections, ticks), so each is read straight into a vector
  // sized like the last such compound, never more than the input left could fill; one that differs is
  // brought to exactly its length afterwards, as it would be if its length had been known. The name
  // tells apart neighbours of different shapes (a section's block states and biomes).
  Result<void> read_compound(std::uint32_t depth, NbtTag& out) {
    std::size_t& hint = size_hints_[(name_key_ * 31 + depth) % size_hints_.size()];
    NbtEntries& entries = build<NbtCompound>(out).entries;
    entries.reserve(std::min(hint, left() / kMinEntryBytes));
    for (;;) {
      const std::uint8_t id = LOAM_TRY(u8());
      if (id == 0) break;
      if (id > kMaxTagId) return std::unexpected(unknown_tag(id));
      NbtEntry& entry = entries.emplace_back();
      LOAM_TRY(read_string(entry.name));
      if (depth == 0 && hold_out_ && tarn::eq_str(entry.name, *hold_out_)) {
        entries.pop_back();
        const std::uint8_t* first = data_;
        const std::uint32_t tags = tags_;
        held_decoded_ = false;
        if (decoder_ != nullptr) {
          const std::optional<CheckedPayload> vouched =
              (*decoder_)(static_cast<TagId>(id), std::span<const std::uint8_t>(first, end_));
          // The count goes on from the decoder's; one that would pass the limit is left to the walk below,
          // which names the failure.
          if (vouched && vouched->tags <= kMaxTags - tags_) {
            tags_ += vouched->tags;
            data_ = vouched->end;
            held_ = RawPayload{static_cast<TagId>(id), std::span<const std::uint8_t>(first, data_)};
            held_decoded_ = true;
            continue;
          }
        }
        if (!passes(static_cast<TagId>(id), depth + 1)) {
          // The walk that names the failure goes again from the same place.
          data_ = first;
          tags_ = tags;
          LOAM_TRY(skip_payload(static_cast<TagId>(id), depth + 1));
        }
        held_ = RawPayload{static_cast<TagId>(id), std::span<const std::uint8_t>(first, data_)};
        continue;
      }
      name_key_ = key_of(entry.name);
      LOAM_TRY(read_payload(static_cast<TagId>(id), depth + 1, entry.value));
    }
    hint = entries.size();
    if (entries.capacity() != entries.size()) entries.shrink_to_fit();
    return {};
  }

  // `skip_payload` with only a yes or no: true exactly when it would succeed, with the input and the
  // count where it would leave them. A held-out payload is nearly always sound and holds most of a
  // document's tags, and a walk that builds no result at each step costs a fraction of one that does.
  bool passes(TagId t, std::uint32_t depth) {
    if (depth > kMaxDepth || ++tags_ > kMaxTags) return false;
    switch (t) {
      case TagId::List: return list_passes(depth);
      case TagId::Compound: return compound_passes(depth);
      case TagId::End: return false;
      default: return leaf_passes(t);
    }
  }

  bool compound_passes(std::uint32_t depth) {
    for (;;) {
      if (data_ == end_) return false;
      const std::uint8_t id = *data_++;
      if (id == 0) return true;
      if (id > kMaxTagId || !string_passes()) return false;
      if (is_leaf(id)) {
        if (depth + 1 > kMaxDepth || ++tags_ > kMaxTags || !leaf_passes(static_cast<TagId>(id))) return false;
      } else if (!passes(static_cast<TagId>(id), depth + 1)) {
        return false;
      }
    }
  }

  bool list_passes(std::uint32_t depth) {
    if (left() < 5) return false;
    const std::uint8_t element = data_[0];
    const auto n = static_cast<std::int32_t>(load<std::uint32_t>(data_ + 1));
    data_ += 5;
    if (element > kMaxTagId || n < 0 || left() < static_cast<std::size_t>(n)) return false;
    if (n == 0) return true;
    if (element == 0 || kMaxTags - tags_ < static_cast<std::size_t>(n)) return false;
    if (!is_leaf(element)) {
      for (std::int32_t i = 0; i < n; ++i)
        if (!passes(static_cast<TagId>(element), depth + 1)) return false;
      return true;
    }
    if (depth + 1 > kMaxDepth) return false;
    tags_ += static_cast<std::uint32_t>(n);
    if (const std::size_t size = fixed_size(static_cast<TagId>(element)); size != 0) {
      if (left() / size < static_cast<std::size_t>(n)) return false;
      data_ += static_cast<std::size_t>(n) * size;
      return true;
    }
    for (std::int32_t i = 0; i < n; ++i)
      if (!leaf_passes(static_cast<TagId>(element))) return false;
    return true;
  }

  bool leaf_passes(TagId t) {
    if (const std::size_t size = fixed_size(t); size != 0) {
      if (left() < size) return false;
      data_ += size;
      return true;
    }
    switch (t) {
      case TagId::ByteArray: return array_passes(1);
      case TagId::IntArray: return array_passes(4);
      case TagId::LongArray: return array_passes(8);
      case TagId::String: return string_passes();
      default: return false;
    }
  }

  bool array_passes(std::size_t element_size) {
    if (left() < 4) return false;
    const auto n = static_cast<std::int32_t>(load<std::uint32_t>(data_));
    data_ += 4;
    if (n < 0 || left() / element_size < static_cast<std::size_t>(n)) return false;
    data_ += static_cast<std::size_t>(n) * element_size;
    return true;
  }

  bool string_passes() {
    if (left() < 2) return false;
    const std::size_t n = (std::size_t(data_[0]) << 8) | data_[1];
    if (left() - 2 < n) return false;
    const std::uint8_t* p = data_ + 2;
    data_ = p + n;
    return is_ascii(p, n) || decodes(p, n);
  }

  // Kept out of the walk, which it would otherwise make too large to inline: strings are nearly all
  // ASCII.
  [[gnu::noinline]] bool decodes(const std::uint8_t* p, std::size_t n) {
    bool valid = true;
    skipped_.resize_and_overwrite(n, [&](char16_t* units, std::size_t) { return decode_units(p, n, units, valid); });
    return valid;
  }

  // `read_payload`'s checks and count, in the same order, with nothing built.
  Result<void> skip_payload(TagId t, std::uint32_t depth) {
    if (depth > kMaxDepth) return nesting_too_deep();
    if (++tags_ > kMaxTags) return too_many_tags();
    switch (t) {
      case TagId::List: return skip_list(depth);
      case TagId::Compound: return skip_compound(depth);
      case TagId::End: return fail("NBT root cannot be an end tag");  // callers refuse End before reaching here
      default: return skip_leaf(t);
    }
  }

  // A payload of a tag that holds no other tags, its depth and count already taken.
  Result<void> skip_leaf(TagId t) {
    switch (t) {
      case TagId::Byte: return skip(1);
      case TagId::Short: return skip(2);
      case TagId::Int:
      case TagId::Float: return skip(4);
      case TagId::Long:
      case TagId::Double: return skip(8);
      case TagId::ByteArray: return skip_array(1);
      case TagId::IntArray: return skip_array(4);
      case TagId::LongArray: return skip_array(8);
      case TagId::String: return check_string();
      default: break;
    }
    return fail("NBT root cannot be an end tag");  // only leaves reach here
  }

  static bool is_leaf(std::uint8_t id) { return id != 0 && id != 9 && id != 10; }

  // The entries' own checks come first for each entry, as `skip_payload` would make them: a leaf is
  // skipped here rather than through a call, since most entries of a document are leaves.
  Result<void> skip_compound(std::uint32_t depth) {
    for (;;) {
      const std::uint8_t id = LOAM_TRY(u8());
      if (id == 0) return {};
      if (id > kMaxTagId) return std::unexpected(unknown_tag(id));
      LOAM_TRY(check_string());
      if (is_leaf(id)) {
        if (depth + 1 > kMaxDepth) return nesting_too_deep();
        if (++tags_ > kMaxTags) return too_many_tags();
        LOAM_TRY(skip_leaf(static_cast<TagId>(id)));
      } else {
        LOAM_TRY(skip_payload(static_cast<TagId>(id), depth + 1));
      }
    }
  }

  Result<void> skip_list(std::uint32_t depth) {
    const std::uint8_t element = LOAM_TRY(u8());
    if (element > kMaxTagId) return std::unexpected(unknown_tag(element));
    const std::size_t n = LOAM_TRY(count(1));
    if (n != 0 && element == 0) return fail("nonempty NBT list has end element type");
    if (kMaxTags - tags_ < n) return fail("NBT list contains too many tags");
    if (n == 0) return {};
    if (!is_leaf(element)) {
      for (std::size_t i = 0; i < n; ++i) LOAM_TRY(skip_payload(static_cast<TagId>(element), depth + 1));
      return {};
    }
    // Every element fails the depth test if the first does, and the count has room for all of them.
    if (depth + 1 > kMaxDepth) return nesting_too_deep();
    const std::size_t size = fixed_size(static_cast<TagId>(element));
    if (size != 0) {
      // Elements of one size end where the input does exactly when one of them is cut short.
      tags_ += static_cast<std::uint32_t>(n);
      if (left() / size < n) return truncated();
      data_ += n * size;
      return {};
    }
    for (std::size_t i = 0; i < n; ++i) {
      ++tags_;
      LOAM_TRY(skip_leaf(static_cast<TagId>(element)));
    }
    return {};
  }

  // The payload size of a number tag; 0 for every other.
  static std::size_t fixed_size(TagId t) {
    switch (t) {
      case TagId::Byte: return 1;
      case TagId::Short: return 2;
      case TagId::Int:
      case TagId::Float: return 4;
      case TagId::Long:
      case TagId::Double: return 8;
      default: return 0;
    }
  }

  static std::unexpected<Error> nesting_too_deep() { return fail(fmt::format("NBT nesting exceeds {}", kMaxDepth)); }
  static std::unexpected<Error> too_many_tags() { return fail("NBT contains too many tags"); }

  // `read_string`'s checks: a string of ASCII bytes is valid as it is, any other is decoded.
  Result<void> check_string() {
    if (left() < 2) return truncated();
    const std::size_t n = (std::size_t(data_[0]) << 8) | data_[1];
    if (left() - 2 < n) return truncated();
    const std::uint8_t* p = data_ + 2;
    if (is_ascii(p, n)) {
      data_ = p + n;
      return {};
    }
    return read_string(skipped_);
  }

  Result<void> skip(std::size_t n) {
    if (left() < n) return truncated();
    data_ += n;
    return {};
  }

  Result<void> skip_array(std::size_t element_size) {
    data_ += LOAM_TRY(count(element_size)) * element_size;
    return {};
  }

  // An entry takes its id, its name's length and at least one byte of payload.
  static constexpr std::size_t kMinEntryBytes = 4;

  std::optional<std::string_view> hold_out_;
  const HeldOutDecoder* decoder_ = nullptr;
  std::optional<RawPayload> held_;
  bool held_decoded_ = false;
  TarnString skipped_;  // the strings of skipped payloads, decoded only to be checked

  const std::uint8_t* data_;
  const std::uint8_t* end_;
  std::uint32_t tags_ = 0;
  // A few units of an entry's name, enough to tell the names of one document apart.
  static std::size_t key_of(const TarnString& name) {
    return name.empty() ? 0 : name.size() * 1'000'003 + name.front() * 131 + name.back();
  }

  // The length of the last compound read for each depth and entry name, by a hash of the two.
  std::array<std::size_t, 64> size_hints_{};
  std::size_t name_key_ = 0;  // the key of the entry whose value is read next
};

// Serialisation in two walks: the first checks the tree and measures its bytes, the second writes them
// into an output made once at its final size. Grown as it was written, a chunk's output was copied
// through every doubling, and the heap gave each growth and its free back to the system as the
// output's blocks reached the top of the heap, so every write touched fresh pages.
class Measure {
 public:
  std::size_t bytes = 0;

  Result<void> string(const TarnString& s) {
    const std::size_t encoded = encoded_bytes(s);
    if (encoded > kMaxStringBytes) {
      return std::unexpected(
          Error::msg(std::string(kTooLargeForTarget)).context("Tarn NBT string exceeds 65535 encoded bytes"));
    }
    bytes += 2 + encoded;
    return {};
  }

  Result<void> payload(const NbtTag& tag, std::uint32_t depth) {
    if (depth > kMaxDepth) return fail(fmt::format("NBT nesting exceeds {}", kMaxDepth));
    return std::visit([&](const auto& v) { return value(v, depth); }, tag.value);
  }

  static std::size_t encoded_bytes(const TarnString& s) {
    std::size_t encoded = 0;
    for (char16_t u : s) encoded += (u >= 1 && u < 0x80) ? 1 : (u < 0x800 ? 2 : 3);
    return encoded;
  }

 private:
  static std::unexpected<Error> collection_too_long() {
    return std::unexpected(
        Error::msg(std::string(kTooLargeForTarget)).context("NBT collection exceeds signed 32-bit length"));
  }

  template <typename T>
  requires std::is_arithmetic_v<T> Result<void> value(T, std::uint32_t) {
    bytes += sizeof(T);
    return {};
  }

  template <typename T>
  Result<void> value(const std::vector<T>& v, std::uint32_t) {
    if (v.size() > kMaxCollectionCount) return collection_too_long();
    bytes += 4 + v.size() * sizeof(T);
    return {};
  }

  Result<void> value(const TarnString& s, std::uint32_t) { return string(s); }

  Result<void> value(const NbtList& list, std::uint32_t depth) {
    if (list.element_type == TagId::End && !list.elements.empty()) {
      return fail("nonempty NBT list has end element type");
    }
    for (const auto& e : list.elements) {
      if (e.id() != list.element_type) return fail("NBT list has mixed element types");
    }
    if (list.elements.size() > kMaxCollectionCount) return collection_too_long();
    bytes += 5;
    for (const auto& e : list.elements) LOAM_TRY(payload(e, depth + 1));
    return {};
  }

  Result<void> value(const NbtCompound& compound, std::uint32_t depth) {
    for (const auto& e : compound.entries) {
      bytes += 1;
      LOAM_TRY(string(e.name));
      LOAM_TRY(payload(e.value, depth + 1));
    }
    bytes += 1;
    return {};
  }
};

// Writes a tree `Measure` has accepted into room it has measured.
class Writer {
 public:
  explicit Writer(std::uint8_t* out) : p_(out) {}

  std::uint8_t* end() const { return p_; }

  void u8(std::uint8_t b) { *p_++ = b; }

  template <typename T>
  void number(T v) {
    using U = std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                 std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;
    U u = std::bit_cast<U>(v);
    if constexpr (std::endian::native == std::endian::little) u = std::byteswap(u);
    std::memcpy(p_, &u, sizeof(U));
    p_ += sizeof(U);
  }

  void string(const TarnString& s) {
    number(static_cast<std::uint16_t>(Measure::encoded_bytes(s)));
    std::uint8_t* p = p_;
    for (char16_t u : s) {
      if (u >= 1 && u < 0x80) {
        *p++ = static_cast<std::uint8_t>(u);
      } else if (u < 0x800) {
        *p++ = static_cast<std::uint8_t>(0xC0 | (u >> 6));
        *p++ = static_cast<std::uint8_t>(0x80 | (u & 0x3F));
      } else {
        *p++ = static_cast<std::uint8_t>(0xE0 | (u >> 12));
        *p++ = static_cast<std::uint8_t>(0x80 | ((u >> 6) & 0x3F));
        *p++ = static_cast<std::uint8_t>(0x80 | (u & 0x3F));
      }
    }
    p_ = p;
  }

  void payload(const NbtTag& tag) {
    std::visit([&](const auto& v) { value(v); }, tag.value);
  }

 private:
  template <typename T>
  requires std::is_arithmetic_v<T>
  void value(T v) {
    if constexpr (sizeof(T) == 1) {
      u8(static_cast<std::uint8_t>(v));
    } else {
      number(v);
    }
  }

  template <typename T>
  void value(const std::vector<T>& v) {
    number(static_cast<std::int32_t>(v.size()));
    if constexpr (sizeof(T) == 1) {
      if (!v.empty()) std::memcpy(p_, v.data(), v.size());
      p_ += v.size();
    } else {
      for (T x : v) number(x);
    }
  }

  void value(const TarnString& s) { string(s); }

  void value(const NbtList& list) {
    u8(static_cast<std::uint8_t>(list.element_type));
    number(static_cast<std::int32_t>(list.elements.size()));
    for (const auto& e : list.elements) payload(e);
  }

  void value(const NbtCompound& compound) {
    for (const auto& e : compound.entries) {
      u8(static_cast<std::uint8_t>(e.value.id()));
      string(e.name);
      payload(e.value);
    }
    u8(0);
  }

  std::uint8_t* p_;
};

}  // namespace

namespace {

Result<NbtRoot> read_with(Reader& reader, std::span<const std::uint8_t> input) {
  // The tree's small blocks are made and dropped together: they come from slabs (see `NbtAllocator`).
  const nbt_storage::Scope slabs;
  if (input.size() > kMaxInputBytes) return fail(fmt::format("NBT exceeds the {}-byte limit", kMaxInputBytes));
  const std::uint8_t id = LOAM_TRY(reader.u8());
  if (id > kMaxTagId) return std::unexpected(unknown_tag(id));
  if (id == 0) return fail("NBT root cannot be an end tag");
  NbtRoot root;
  LOAM_TRY(reader.read_string(root.name));
  LOAM_TRY(reader.read_payload(static_cast<TagId>(id), 0, root.tag));
  if (!reader.at_end()) return fail("trailing bytes after NBT root");
  return root;
}

}  // namespace

Result<NbtRoot> read_root(std::span<const std::uint8_t> input) {
  Reader reader(input);
  return read_with(reader, input);
}

Result<HeldOutRoot> read_root_holding_out(std::span<const std::uint8_t> input, std::string_view key) {
  Reader reader(input);
  reader.hold_out(key, nullptr);
  NbtRoot root = LOAM_TRY(read_with(reader, input));
  return HeldOutRoot{std::move(root), reader.take_held_out(), false};
}

Result<HeldOutRoot> read_root_holding_out(std::span<const std::uint8_t> input, std::string_view key,
                                          const HeldOutDecoder& decode) {
  Reader reader(input);
  reader.hold_out(key, &decode);
  NbtRoot root = LOAM_TRY(read_with(reader, input));
  const bool decoded = reader.held_decoded();
  return HeldOutRoot{std::move(root), reader.take_held_out(), decoded};
}

bool is_ascii(const std::uint8_t* bytes, std::size_t n) {
  // A word at a time: the high bits of every byte are gathered and tested once at the end.
  std::uint64_t high = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, sizeof(word));
    high |= word;
  }
  for (; i < n; ++i) high |= bytes[i];
  return (high & 0x8080808080808080u) == 0;
}

std::size_t decode_checked_string(const std::uint8_t* bytes, std::size_t n, char16_t* out) {
  bool valid = true;
  return Reader::decode_units(bytes, n, out, valid);
}

std::optional<std::size_t> decode_string(const std::uint8_t* bytes, std::size_t n, char16_t* out) {
  bool valid = true;
  const std::size_t units = Reader::decode_units(bytes, n, out, valid);
  if (!valid) return std::nullopt;
  return units;
}

Result<std::vector<std::uint8_t>> write_root(const TarnString& name, const NbtTag& value) {
  Measure measure;
  measure.bytes = 1;
  LOAM_TRY(measure.string(name));
  LOAM_TRY(measure.payload(value, 0));
  if (measure.bytes > kMaxSerializedBytes) {
    return fail(fmt::format("serialized NBT exceeds the {}-byte limit", kMaxSerializedBytes));
  }
  std::vector<std::uint8_t> out(measure.bytes);
  Writer writer(out.data());
  writer.u8(static_cast<std::uint8_t>(value.id()));
  writer.string(name);
  writer.payload(value);
  if (writer.end() != out.data() + out.size()) fatal("NBT writer and its measure disagree");
  return out;
}

}  // namespace loam::nbt
