#include "persistence/section_walks.h"

#include <fmt/format.h>
#include <xxhash.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "core/processor.h"
#include "persistence/nbt.h"
#include "persistence/palette.h"

namespace loam::chunk_nbt {
namespace {

#if defined(LOAM_AVX2)
// Every byte against the first, a line's worth at a time: one load a vector, where comparing the
// array with itself a byte further on takes two, one of them across a line boundary. A mixed array
// mostly differs within its first bytes, and the check then reads no further line.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i differs_from(const std::uint8_t* at, __m256i level) {
  return _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), level);
}

[[gnu::target("avx2")]] bool one_level_wide(const std::uint8_t* data) {
  static_assert(kLightArrayBytes % 64 == 0);
  const __m256i level = _mm256_set1_epi8(static_cast<char>(data[0]));
  for (const std::uint8_t* at = data; at < data + kLightArrayBytes; at += 64) {
    const __m256i any = _mm256_or_si256(differs_from(at, level), differs_from(at + 32, level));
    if (!_mm256_testz_si256(any, any)) return false;
  }
  return true;
}
#endif

// Whether the array holds one level throughout. Both checks stop at the first block that differs; the
// baseline one compares every byte with the one after it through the library.
bool one_level(const std::uint8_t* data) {
#if defined(LOAM_AVX2)
  if (processor_has_avx2()) return one_level_wide(data);
#endif
  return std::memcmp(data, data + 1, kLightArrayBytes - 1) == 0;
}

}  // namespace

SharedArray<std::uint8_t, kLightArrayBytes> light_of(const std::uint8_t* data) {
  if (one_level(data)) return SharedArray<std::uint8_t, kLightArrayBytes>::uniform(data[0]);
  return SharedArray<std::uint8_t, kLightArrayBytes>::copy_of_mixed(
      std::span<const std::uint8_t, kLightArrayBytes>(data, kLightArrayBytes));
}

SharedArray<std::uint8_t, kLightArrayBytes> UniformLights::of(const std::uint8_t* data) {
  if (!one_level(data))
    return SharedArray<std::uint8_t, kLightArrayBytes>::copy_of_mixed(
        std::span<const std::uint8_t, kLightArrayBytes>(data, kLightArrayBytes));
  for (std::size_t i = 0; i < used_; ++i)
    if (levels_[i] == data[0]) return arrays_[i];
  auto array = SharedArray<std::uint8_t, kLightArrayBytes>::uniform(data[0]);
  if (used_ < arrays_.size()) {
    levels_[used_] = data[0];
    arrays_[used_++] = array;
  }
  return array;
}

std::unexpected<Error> bad_light(std::int8_t y, std::string_view key) {
  return fail(fmt::format("section {} {} must be a 2048-byte array", y, key));
}

Result<void> first_of(SeenSections& seen, std::int8_t y) {
  const auto slot = static_cast<std::uint8_t>(y);
  if (seen.test(slot)) return fail(fmt::format("duplicate chunk section Y {}", y));
  seen.set(slot);
  return {};
}

namespace {

// The sections list of a document is read from its bytes, which the NBT read has already checked,
// rather than from a tree: a chunk's sections are nearly all of its tags, and the tree would cost an
// allocation per tag only to be copied out of and dropped. The rules, their order and their messages
// are those of chunk_nbt's tree readers; a compound's key is its last entry of that name, as
// `NbtTag::compound_get` finds it.
namespace raw {

std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// A value of a compound or list: its tag id and where its payload starts.
struct Value {
  TagId id = TagId::End;
  const std::uint8_t* at = nullptr;
};

// The end of the payload of type `t` at `p`.
const std::uint8_t* skip(TagId t, const std::uint8_t* p) {
  switch (t) {
    case TagId::Byte: return p + 1;
    case TagId::Short: return p + 2;
    case TagId::Int:
    case TagId::Float: return p + 4;
    case TagId::Long:
    case TagId::Double: return p + 8;
    case TagId::ByteArray: return p + 4 + be32(p);
    case TagId::IntArray: return p + 4 + std::size_t{4} * be32(p);
    case TagId::LongArray: return p + 4 + std::size_t{8} * be32(p);
    case TagId::String: return p + 2 + be16(p);
    case TagId::List: {
      const auto element = static_cast<TagId>(p[0]);
      const std::uint32_t n = be32(p + 1);
      p += 5;
      for (std::uint32_t i = 0; i < n; ++i) p = skip(element, p);
      return p;
    }
    case TagId::Compound:
      for (;;) {
        const auto id = static_cast<TagId>(*p++);
        if (id == TagId::End) return p;
        p = skip(id, p + 2 + be16(p));
      }
    case TagId::End: break;
  }
  return p;
}

// An entry's name, as its bytes of modified UTF-8.
struct Name {
  Name(const std::uint8_t* name_bytes, std::size_t name_size) : bytes(name_bytes), size(name_size) {}

  const std::uint8_t* bytes;
  std::size_t size;

  // Whether the name's units are the ASCII `key`'s. A name of the key's length matches only byte for
  // byte; a longer one only through overlong forms (which are valid), so it is decoded first.
  bool is(std::string_view key) const {
    if (size == key.size()) return same_bytes(bytes, key.data(), size);
    return size > key.size() && !ascii() && decodes_to(key);
  }

 private:
  // Names are a few bytes long, and a call into the library's comparison costs more than the bytes.
  static bool same_bytes(const std::uint8_t* a, const char* b, std::size_t n) {
    const auto word = [](const void* p, std::size_t at, std::size_t width) {
      std::uint64_t v = 0;
      std::memcpy(&v, static_cast<const std::uint8_t*>(p) + at, width);
      return v;
    };
    if (n >= 8) {
      if (n > 16) return std::memcmp(a, b, n) == 0;
      return word(a, 0, 8) == word(b, 0, 8) && word(a, n - 8, 8) == word(b, n - 8, 8);
    }
    if (n >= 4) return word(a, 0, 4) == word(b, 0, 4) && word(a, n - 4, 4) == word(b, n - 4, 4);
    for (std::size_t i = 0; i < n; ++i)
      if (a[i] != static_cast<std::uint8_t>(b[i])) return false;
    return true;
  }

  // Tested once, and only for a name longer than a key it is compared with.
  bool ascii() const {
    if (ascii_ < 0) ascii_ = nbt::is_ascii(bytes, size) ? 1 : 0;
    return ascii_ == 1;
  }

  [[gnu::noinline]] bool decodes_to(std::string_view key) const {
    TarnString units(size, u'\0');
    units.resize(nbt::decode_checked_string(bytes, size, units.data()));
    return tarn::eq_str(units, key);
  }

  mutable int ascii_ = -1;
};

// Calls `visit(id, name, value)` for each entry of the compound at `p`, in order; gives its end.
template <typename Visit>
const std::uint8_t* each_entry(const std::uint8_t* p, Visit&& visit) {
  for (;;) {
    const auto id = static_cast<TagId>(*p++);
    if (id == TagId::End) return p;
    const Name name(p + 2, be16(p));
    const std::uint8_t* value = name.bytes + name.size;
    visit(id, name, value);
    p = skip(id, value);
  }
}

// What one walk over a compound finds: the last entries named by its keys, its first entry, its
// number of entries and its end.
template <std::size_t N>
struct Scan {
  std::array<std::optional<Value>, N> found;
  std::optional<Value> first;
  bool first_unnamed = false;
  std::size_t entries = 0;
  const std::uint8_t* end = nullptr;
};

template <std::size_t N>
Scan<N> scan(const std::uint8_t* p, const std::array<std::string_view, N>& keys) {
  Scan<N> out;
  out.end = each_entry(p, [&](TagId id, const Name& name, const std::uint8_t* value) {
    if (out.entries++ == 0) {
      out.first = Value{id, value};
      out.first_unnamed = name.size == 0;
    }
    for (std::size_t k = 0; k < N; ++k) {
      if (name.is(keys[k])) {
        out.found[k] = Value{id, value};
        break;
      }
    }
  });
  return out;
}

std::u16string_view text(PaletteTexts& texts, const std::uint8_t* string) {
  return texts.add_modified_utf8(string + 2, be16(string));
}

// The elements of the list at `p`: their type and count, and where the first starts.
struct Elements {
  TagId type;
  std::uint32_t count;
  const std::uint8_t* first;
};
Elements elements(const std::uint8_t* p) { return {static_cast<TagId>(p[0]), be32(p + 1), p + 5}; }

// A block_states or biomes value, with the last palette and data entries found in it when it is a
// compound.
struct Storage {
  TagId id = TagId::End;
  std::optional<Value> palette;
  std::optional<Value> data;
};

// `palette_list`: the palette of a storage compound, when it is a list of an allowed element type.
std::optional<Elements> palette_list(const Storage& storage, bool allow_compounds) {
  if (storage.id != TagId::Compound || !storage.palette || storage.palette->id != TagId::List) return std::nullopt;
  const Elements list = elements(storage.palette->at);
  if (list.type == TagId::String || (allow_compounds && list.type == TagId::Compound)) return list;
  return std::nullopt;
}

// `packed_data`: the long array of a storage compound as a payload, none when absent.
Result<std::optional<std::span<const std::uint8_t>>> packed_data(const Storage& storage, std::int8_t y,
                                                                 std::string_view what) {
  const std::optional<Value>& data = storage.data;
  if (!data) return std::nullopt;
  if (data->id != TagId::LongArray) return fail(fmt::format("section {} {} data is not a long array", y, what));
  return std::span<const std::uint8_t>(data->at, skip(TagId::LongArray, data->at));
}

// `read_palette_state` on the list element `e`; `end` is set to the element's end.
Result<PaletteState> palette_state(Value e, std::int8_t section_y, PaletteTexts& texts, const std::uint8_t*& end) {
  constexpr std::array<std::string_view, 4> kKeys = {"id", "Name", "properties", "Properties"};
  const auto no_identifier = [&] {
    return fail(fmt::format("section {} contains a block state without an identifier", section_y));
  };
  if (e.id == TagId::String) {
    end = skip(TagId::String, e.at);
    return PaletteState{text(texts, e.at), {}};
  }
  if (e.id != TagId::Compound) return no_identifier();
  Scan<4> fields = scan(e.at, kKeys);
  end = fields.end;
  if (fields.entries == 1 && fields.first_unnamed) {
    e = *fields.first;
    if (e.id == TagId::String) return PaletteState{text(texts, e.at), {}};
    if (e.id != TagId::Compound) return no_identifier();
    fields = scan(e.at, kKeys);
  }
  const auto& [id, name_key, lower_properties, upper_properties] = fields.found;
  const bool by_id = id.has_value();
  const std::optional<Value>& name = by_id ? id : name_key;
  if (!name || name->id != TagId::String) return no_identifier();
  PaletteState out{text(texts, name->at), {}};
  if (const std::optional<Value>& props = by_id ? lower_properties : upper_properties) {
    if (props->id != TagId::Compound) return fail("block-state properties are not a compound");
    std::size_t count = 0;
    each_entry(props->at, [&](TagId, const Name&, const std::uint8_t*) { ++count; });
    out.properties.reserve(count);
    bool strings = true;
    each_entry(props->at, [&](TagId value_id, const Name& property, const std::uint8_t* value) {
      if (!strings) return;
      if (value_id != TagId::String) {
        strings = false;
        return;
      }
      out.properties.emplace_back(texts.add_modified_utf8(property.bytes, property.size), text(texts, value));
    });
    if (!strings) return fail("block-state property is not a string");
  }
  return out;
}

// `read_section` on the compound at `p`, into `out`, a section made for it in the result's vector (a
// section built apart and moved there cost a move and a destruction of each of its parts); `end` is
// set to the compound's end. A storage compound is walked once, for its palette and data, and that walk
// also finds where it ends.
Result<void> section(const std::uint8_t* p, SeenSections& seen, PaletteTexts& texts, UniformLights& lights,
                     palette::PackedWords& words, const std::uint8_t*& end, RawSection& out) {
  std::optional<Value> y_tag, block_light, sky_light;
  std::optional<Storage> states, biomes;
  for (;;) {
    const auto id = static_cast<TagId>(*p++);
    if (id == TagId::End) break;
    const Name name(p + 2, be16(p));
    const std::uint8_t* value = name.bytes + name.size;
    p = nullptr;
    if (name.is("Y")) {
      y_tag = Value{id, value};
    } else if (name.is("BlockLight")) {
      block_light = Value{id, value};
    } else if (name.is("SkyLight")) {
      sky_light = Value{id, value};
    } else if (const bool block = name.is("block_states"); block || name.is("biomes")) {
      Storage storage{id, std::nullopt, std::nullopt};
      if (id == TagId::Compound) {
        const Scan<2> fields = scan<2>(value, {"palette", "data"});
        storage.palette = fields.found[0];
        storage.data = fields.found[1];
        p = fields.end;
      }
      (block ? states : biomes) = storage;
    }
    if (p == nullptr) p = skip(id, value);
  }
  end = p;
  if (!y_tag || y_tag->id != TagId::Byte) return fail("chunk section is missing byte Y");
  const auto y = static_cast<std::int8_t>(*y_tag->at);
  LOAM_TRY(first_of(seen, y));

  out.y = y;
  if (states) {
    const std::optional<Elements> palette = palette_list(*states, true);
    if (!palette) return fail(fmt::format("section {} has no block-state palette", y));
    BlockPalette entries;
    entries.reserve(palette->count);
    const std::uint8_t* e = palette->first;
    for (std::uint32_t i = 0; i < palette->count; ++i)
      entries.push_back(LOAM_TRY(palette_state(Value{palette->type, e}, y, texts, e)));
    const auto data = LOAM_TRY(packed_data(*states, y, "block-state"));
    out.block_indices =
        LOAM_TRY(with_context(palette::read_big_endian_indices(entries.size(), data, palette::kBlocksPerSection,
                                                               palette::kMinBlockBits, words),
                              [&] { return fmt::format("invalid block-state storage in section {}", y); }));
    out.block_palette = std::move(entries);
  }
  if (biomes) {
    const std::optional<Elements> palette = palette_list(*biomes, false);
    if (!palette) return fail(fmt::format("section {} has no biome palette", y));
    BiomePalette names;
    names.reserve(palette->count);
    const std::uint8_t* e = palette->first;
    for (std::uint32_t i = 0; i < palette->count; ++i, e = skip(TagId::String, e)) names.push_back(text(texts, e));
    const auto data = LOAM_TRY(packed_data(*biomes, y, "biome"));
    out.biome_indices = LOAM_TRY(with_context(
        palette::read_big_endian_indices(names.size(), data, palette::kBiomesPerSection, palette::kMinBiomeBits, words),
        [&] { return fmt::format("invalid biome storage in section {}", y); }));
    out.biome_palette = std::move(names);
  }
  const auto light_at = [&](const std::optional<Value>& v,
                            std::string_view key) -> Result<SharedArray<std::uint8_t, kLightArrayBytes>> {
    if (!v) return SharedArray<std::uint8_t, kLightArrayBytes>();
    if (v->id != TagId::ByteArray || be32(v->at) != kLightArrayBytes) return bad_light(y, key);
    return lights.of(v->at + 4);
  };
  out.block_light = LOAM_TRY(light_at(block_light, "BlockLight"));
  out.sky_light = LOAM_TRY(light_at(sky_light, "SkyLight"));
  return {};
}

// About the longs a section keeps: half of a chunk's sections vary, most of them four or five bits
// wide (256 to 342 longs), the rest are uniform and keep none.
constexpr std::size_t kExpectedWordsPerSection = 160;

// `sections_of` on the payload of the chunk compound's last sections entry.
Result<std::vector<RawSection>> sections(const std::optional<nbt::RawPayload>& held) {
  if (!held) return std::vector<RawSection>{};
  if (held->id != TagId::List) return fail("chunk sections must be a compound list");
  const Elements list = elements(held->bytes.data());
  if (list.count == 0) return std::vector<RawSection>{};
  if (list.type != TagId::Compound) return fail("chunk sections must be a compound list");
  std::vector<RawSection> out;
  out.reserve(list.count);
  SeenSections seen;
  PaletteTexts texts;
  UniformLights lights;
  palette::PackedWords words(list.count * kExpectedWordsPerSection);
  const std::uint8_t* p = list.first;
  for (std::uint32_t i = 0; i < list.count; ++i)
    LOAM_TRY(section(p, seen, texts, lights, words, p, out.emplace_back()));
  const auto shared = Shared<PaletteTexts>::make(std::move(texts));
  for (RawSection& s : out) s.texts = shared;
  return out;
}

// The texts one walk has widened, by their bytes: a chunk's palettes name the same few blocks,
// properties and values in section after section, and a text met again takes the units already in
// the store instead of being checked and widened anew. Equal bytes decode to equal units, so what a
// walk gives is the same either way; a text that finds no free slot nearby is widened as if new.
class SeenTexts {
 public:
  std::optional<std::u16string_view> add(PaletteTexts& texts, const std::uint8_t* bytes, std::size_t n) {
    const Key key = key_of(bytes, n);
    std::size_t at = key.hash() & (kSlots - 1);
    for (std::size_t probe = 0; probe < kProbes; ++probe, at = (at + 1) & (kSlots - 1)) {
      Slot& slot = slots_[at];
      if (!used_.test(at)) {
        const std::optional<std::u16string_view> units = texts.add_unchecked_modified_utf8(bytes, n);
        if (units) {
          slot = Slot{key, bytes, units->data(), static_cast<std::uint32_t>(units->size())};
          used_.set(at);
        }
        return units;
      }
      if (slot.key == key && same_middle(slot.bytes, bytes, n)) return std::u16string_view(slot.units, slot.count);
    }
    return texts.add_unchecked_modified_utf8(bytes, n);
  }

 private:
  // The length and the first and last eight bytes (all of them, for a text of 16 or fewer): block
  // names share their namespace and often their ending ("_ore"), but seldom both ends at one length.
  struct Key {
    std::uint64_t first;
    std::uint64_t last;
    std::size_t n;
    friend bool operator==(const Key&, const Key&) = default;
    std::size_t hash() const {
      const std::uint64_t h = (first * 0xC2B2AE3D27D4EB4Fu) ^ ((last ^ n) * 0x165667B19E3779F9u);
      return static_cast<std::size_t>(h >> 40);
    }
  };
  // Whether two texts of length n whose keys are equal have the same bytes between their first and
  // last eight, compared a word at a time in place: the names a palette repeats are a few words long,
  // too short for a library call to pay for itself. The last word may overlap the last eight.
  static bool same_middle(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
    for (std::size_t i = 8; i + 8 < n; i += 8) {
      std::uint64_t x;
      std::uint64_t y;
      std::memcpy(&x, a + i, sizeof x);
      std::memcpy(&y, b + i, sizeof y);
      if (x != y) return false;
    }
    return true;
  }

  static Key key_of(const std::uint8_t* bytes, std::size_t n) {
    Key key{0, 0, n};
    if (n >= 8) {
      std::memcpy(&key.first, bytes, sizeof key.first);
      std::memcpy(&key.last, bytes + n - 8, sizeof key.last);
    } else if (n >= 4) {
      // Two halves that overlap where the text is shorter than eight: with the length they hold
      // every byte, at two loads for any length.
      std::uint32_t low = 0;
      std::uint32_t high = 0;
      std::memcpy(&low, bytes, sizeof low);
      std::memcpy(&high, bytes + n - 4, sizeof high);
      key.first = low | std::uint64_t{high} << 32;
    } else if (n > 0) {
      key.first = bytes[0] | std::uint64_t{bytes[n / 2]} << 8 | std::uint64_t{bytes[n - 1]} << 16;
    }
    return key;
  }

  struct Slot {
    Key key;
    const std::uint8_t* bytes;  // the text's bytes in the walked input
    const char16_t* units;      // its units in the store
    std::uint32_t count;
  };
  static constexpr std::size_t kSlots = 128;
  static constexpr std::size_t kProbes = 8;
  std::bitset<kSlots> used_;
  std::array<Slot, kSlots> slots_;
};

// The block states with properties one walk has read, by their bytes: a chunk's palettes list the
// same states section after section, and bytes read once read the same way again (the same state,
// the same tags counted, the same end), so a state met again takes the one already read instead of
// having its texts checked and looked up one by one. A state that finds no free slot nearby is read
// as if new.
class SeenStates {
 public:
  struct State {
    const std::uint8_t* bytes;  // in the walked input
    std::size_t size;
    std::uint64_t hash;
    std::uint32_t tags;
    std::u16string_view name;
    const PaletteProperty* properties;  // in the document's store, which keeps them as long as itself
    std::size_t count;
  };

  const State* find(const std::uint8_t* bytes, std::size_t size, std::uint64_t hash) const {
    std::size_t at = hash & (kSlots - 1);
    for (std::size_t probe = 0; probe < kProbes && used_.test(at); ++probe, at = (at + 1) & (kSlots - 1)) {
      const State& s = slots_[at];
      if (s.hash == hash && s.size == size && std::memcmp(s.bytes, bytes, size) == 0) return &s;
    }
    return nullptr;
  }

  void add(const State& state) {
    std::size_t at = state.hash & (kSlots - 1);
    for (std::size_t probe = 0; probe < kProbes; ++probe, at = (at + 1) & (kSlots - 1)) {
      if (!used_.test(at)) {
        slots_[at] = state;
        used_.set(at);
        return;
      }
    }
  }

 private:
  static constexpr std::size_t kSlots = 64;
  static constexpr std::size_t kProbes = 4;
  std::bitset<kSlots> used_;
  std::array<State, kSlots> slots_;
};

// The sections list read as the NBT read checks it, in one walk over bytes not yet checked. It takes
// only sections of the usual shape, sound and valid: any entry of another name, type or repetition,
// any text that is not plain, any rule of the decode above that would fail, makes it give up, and the
// payload goes the checked way (the NBT read's own walk, then `sections`), which names every failure
// in its order. What it gives is what `sections` would.
class CheckingWalk {
 public:
  explicit CheckingWalk(std::span<const std::uint8_t> rest) : p_(rest.data()), end_(rest.data() + rest.size()) {}

  std::optional<nbt::CheckedPayload> sections(TagId id, std::vector<RawSection>& out) {
    std::uint8_t type = 0;
    std::uint32_t count = 0;
    if (id != TagId::List || !list_head(type, count)) return std::nullopt;
    tags_ = 1 + count;
    if (count != 0) {
      if (type != static_cast<std::uint8_t>(TagId::Compound) || count >= nbt::kMaxTags) return std::nullopt;
      out.reserve(std::min<std::size_t>(count, left() / kMinSectionBytes));
      SeenSections seen;
      // Made where it stays, since the palettes' lists are made in it and keep its address; no other
      // handle sees it before the walk ends.
      const auto shared = Shared<PaletteTexts>::make();
      PaletteTexts& texts = const_cast<PaletteTexts&>(*shared);
      UniformLights lights;
      palette::PackedWords words(count * kExpectedWordsPerSection);
      for (std::uint32_t i = 0; i < count; ++i) {
        RawSection& s = out.emplace_back();
        s.texts = shared;
        if (!section(seen, texts, lights, words, s)) return std::nullopt;
      }
    }
    return nbt::CheckedPayload{p_, tags_};
  }

 private:
  std::size_t left() const { return static_cast<std::size_t>(end_ - p_); }

  bool take(std::size_t n, const std::uint8_t*& at) {
    if (static_cast<std::size_t>(end_ - p_) < n) return false;
    at = p_;
    p_ += n;
    return true;
  }

  // A list's element type and count; the count is bounded by the input left, at one byte an element.
  bool list_head(std::uint8_t& type, std::uint32_t& count) {
    const std::uint8_t* at = nullptr;
    if (!take(5, at)) return false;
    type = at[0];
    count = be32(at + 1);
    return type <= kMaxTagId && count <= kMaxCount && count <= static_cast<std::size_t>(end_ - p_) &&
           (count == 0 || type != 0);
  }

  // The next entry of a compound: its id, 0 at the compound's end, and its name's bytes. Counts its
  // value's tag. A name is either compared byte for byte with the ASCII keys, where one of other bytes
  // (an overlong form of a key, or any name not valid) matches none and ends the walk, or decoded as a
  // text, which checks it. The input left is measured once for the id and the name's length, once for
  // the name: a failed read ends the whole walk, so where it stops does not matter.
  bool entry(std::uint8_t& id, std::string_view& name) {
    const std::size_t left = this->left();
    if (left == 0) return false;
    id = *p_;
    if (id == 0) {
      ++p_;
      return true;
    }
    if (id > kMaxTagId || left < 3) return false;
    const std::size_t n = be16(p_ + 1);
    if (left - 3 < n) return false;
    name = std::string_view(reinterpret_cast<const char*>(p_ + 3), n);
    p_ += 3 + n;
    ++tags_;
    return true;
  }

  bool text(PaletteTexts& texts, std::u16string_view& out) {
    const std::size_t left = this->left();
    if (left < 2) return false;
    const std::size_t n = be16(p_);
    if (left - 2 < n) return false;
    const std::uint8_t* at = p_ + 2;
    p_ += 2 + n;
    const std::optional<std::u16string_view> units = seen_.add(texts, at, n);
    if (!units) return false;
    out = *units;
    return true;
  }

  // An array's payload from its count, as `packed_data` gives it.
  bool array(std::size_t element_size, std::span<const std::uint8_t>& out) {
    const std::uint8_t* first = p_;
    const std::uint8_t* at = nullptr;
    if (!take(4, at)) return false;
    const std::uint32_t n = be32(at);
    if (n > kMaxCount || static_cast<std::size_t>(end_ - p_) / element_size < n) return false;
    p_ += std::size_t{n} * element_size;
    out = std::span<const std::uint8_t>(first, p_);
    return true;
  }

  // A palette's elements: strings, or (for block states) compounds of a Name and string Properties.
  bool block_state(PaletteTexts& texts, TagId type, PaletteState& out) {
    if (type == TagId::String) return text(texts, out.name);
    if (plain_state_ahead()) {
      // As the entry by entry read counts and checks it: the Name entry's tag, its text, the end.
      p_ += kNameEntry.size();
      ++tags_;
      if (!text(texts, out.name)) return false;
      ++p_;
      return true;
    }
    const std::size_t size = named_state_size();
    if (size == 0) return state_compound(texts, out);
    const std::uint64_t hash = XXH3_64bits(p_, size);
    if (const SeenStates::State* seen = seen_states_.find(p_, size, hash)) {
      out.name = seen->name;
      out.properties = PaletteProperties(seen->properties, seen->properties + seen->count,
                                         PaletteAllocator<PaletteProperty>(&texts));
      p_ += size;
      tags_ += seen->tags;
      return true;
    }
    const std::uint8_t* const first = p_;
    const std::uint32_t tags = tags_;
    if (!state_compound(texts, out)) return false;
    if (p_ == first + size)
      seen_states_.add({first, size, hash, tags_ - tags, out.name, out.properties.data(), out.properties.size()});
    return true;
  }

  // The entry that opens a block state's Name string, up to the name's length.
  static constexpr std::array<std::uint8_t, 7> kNameEntry = {
      static_cast<std::uint8_t>(TagId::String), 0, 4, 'N', 'a', 'm', 'e'};
  // That entry with the name's length: where the name's bytes begin.
  static constexpr std::size_t kNameHead = kNameEntry.size() + 2;

  // The length of the name of the block state ahead when it opens with its Name string entry, that
  // entry and the length within the input; none for any other opening.
  std::optional<std::size_t> name_length_ahead() const {
    if (left() < kNameHead || std::memcmp(p_, kNameEntry.data(), kNameEntry.size()) != 0) return std::nullopt;
    return be16(p_ + kNameEntry.size());
  }

  // Whether the block-state compound ahead holds its Name string alone, all within the input: the
  // shape of most states, whose framing is then checked in place.
  bool plain_state_ahead() const {
    const std::optional<std::size_t> n = name_length_ahead();
    return n && left() - kNameHead > *n && p_[kNameHead + *n] == 0;
  }

  // The size of the block-state compound ahead when it holds a Name string and then a Properties
  // compound of strings, and nothing else, all within the input; 0 for any other shape. Only the
  // lengths are read: the entries are checked when the state is read.
  std::size_t named_state_size() const {
    constexpr std::uint8_t kString = static_cast<std::uint8_t>(TagId::String);
    constexpr std::uint8_t kCompound = static_cast<std::uint8_t>(TagId::Compound);
    const auto left = [&](const std::uint8_t* at) { return static_cast<std::size_t>(end_ - at); };
    const std::optional<std::size_t> name = name_length_ahead();
    if (!name) return 0;
    const std::uint8_t* p = p_ + kNameHead;
    if (left(p) < *name) return 0;
    p += *name;
    if (left(p) < 13 || p[0] != kCompound || be16(p + 1) != 10 || std::memcmp(p + 3, "Properties", 10) != 0) return 0;
    p += 13;
    for (;;) {
      if (left(p) < 1) return 0;
      if (*p == 0) break;
      if (*p != kString || left(p) < 3) return 0;
      const std::size_t key = be16(p + 1);
      p += 3;
      if (left(p) < key + 2) return 0;
      p += key;
      const std::size_t value = be16(p);
      p += 2;
      if (left(p) < value) return 0;
      p += value;
    }
    if (left(p) < 2 || p[1] != 0) return 0;
    return static_cast<std::size_t>(p + 2 - p_);
  }

  bool state_compound(PaletteTexts& texts, PaletteState& out) {
    bool named = false;
    bool with_properties = false;
    for (;;) {
      std::uint8_t id = 0;
      std::string_view name;
      if (!entry(id, name)) return false;
      if (id == 0) break;
      if (name == "Name") {
        if (named || id != static_cast<std::uint8_t>(TagId::String) || !text(texts, out.name)) return false;
        named = true;
      } else if (name == "Properties") {
        if (with_properties || id != static_cast<std::uint8_t>(TagId::Compound)) return false;
        with_properties = true;
        // Gathered apart so that the state's own list is made once, at its length.
        thread_local std::vector<PaletteProperty> properties;
        properties.clear();
        for (;;) {
          std::uint8_t value_id = 0;
          std::string_view property;
          if (!entry(value_id, property)) return false;
          if (value_id == 0) break;
          std::u16string_view value;
          if (value_id != static_cast<std::uint8_t>(TagId::String) || !text(texts, value)) return false;
          const auto* bytes = reinterpret_cast<const std::uint8_t*>(property.data());
          const std::optional<std::u16string_view> units = seen_.add(texts, bytes, property.size());
          if (!units) return false;
          properties.emplace_back(*units, value);
        }
        out.properties =
            PaletteProperties(properties.begin(), properties.end(), PaletteAllocator<PaletteProperty>(&texts));
      } else {
        return false;  // "id" and "properties", or another entry: the checked way
      }
    }
    return named;
  }

  struct Storage {
    bool present = false;
    std::size_t palette_length = 0;
    std::optional<std::span<const std::uint8_t>> data;
  };

  template <typename Element>
  bool storage(PaletteTexts& texts, bool blocks, Storage& storage,
               std::vector<Element, PaletteAllocator<Element>>& palette) {
    if (storage.present) return false;
    storage.present = true;
    bool listed = false;
    for (;;) {
      std::uint8_t id = 0;
      std::string_view name;
      if (!entry(id, name)) return false;
      if (id == 0) break;
      if (name == "palette") {
        std::uint8_t type = 0;
        std::uint32_t count = 0;
        if (listed || id != static_cast<std::uint8_t>(TagId::List) || !list_head(type, count)) return false;
        listed = true;
        const auto element = static_cast<TagId>(type);
        if (element != TagId::String && !(blocks && element == TagId::Compound)) return false;
        if (count > nbt::kMaxTags - tags_) return false;
        tags_ += count;
        // A palette element takes two bytes at least (an empty string).
        palette.reserve(std::min<std::size_t>(count, left() / 2));
        for (std::uint32_t i = 0; i < count; ++i) {
          Element& e = palette.emplace_back();
          if constexpr (std::is_same_v<Element, PaletteState>) {
            if (!block_state(texts, element, e)) return false;
          } else {
            if (!text(texts, e)) return false;
          }
        }
      } else if (name == "data") {
        std::span<const std::uint8_t> data;
        if (storage.data || id != static_cast<std::uint8_t>(TagId::LongArray) || !array(8, data)) return false;
        storage.data = data;
      } else {
        return false;
      }
    }
    storage.palette_length = palette.size();
    return listed;
  }

  bool section(SeenSections& seen, PaletteTexts& texts, UniformLights& lights, palette::PackedWords& words,
               RawSection& out) {
    std::optional<std::int8_t> y;
    std::optional<std::span<const std::uint8_t>> block_light, sky_light;
    Storage states, biomes;
    BlockPalette states_palette{PaletteAllocator<PaletteState>(&texts)};
    BiomePalette biomes_palette{PaletteAllocator<std::u16string_view>(&texts)};
    for (;;) {
      std::uint8_t id = 0;
      std::string_view name;
      if (!entry(id, name)) return false;
      if (id == 0) break;
      if (name == "Y") {
        const std::uint8_t* at = nullptr;
        if (y || id != static_cast<std::uint8_t>(TagId::Byte) || !take(1, at)) return false;
        y = static_cast<std::int8_t>(*at);
      } else if (name == "BlockLight" || name == "SkyLight") {
        auto& light = name == "BlockLight" ? block_light : sky_light;
        std::span<const std::uint8_t> bytes;
        if (light || id != static_cast<std::uint8_t>(TagId::ByteArray) || !array(1, bytes) ||
            bytes.size() != 4 + kLightArrayBytes)
          return false;
        light = bytes.subspan(4);
      } else if (name == "block_states") {
        if (id != static_cast<std::uint8_t>(TagId::Compound) || !storage(texts, true, states, states_palette))
          return false;
      } else if (name == "biomes") {
        if (id != static_cast<std::uint8_t>(TagId::Compound) || !storage(texts, false, biomes, biomes_palette))
          return false;
      } else {
        return false;
      }
    }
    if (!y || seen.test(static_cast<std::uint8_t>(*y))) return false;
    seen.set(static_cast<std::uint8_t>(*y));
    out.y = *y;
    if (states.present) {
      auto indices = palette::read_big_endian_indices(states.palette_length, states.data, palette::kBlocksPerSection,
                                                      palette::kMinBlockBits, words);
      if (!indices) return false;
      out.block_indices = std::move(*indices);
      out.block_palette = std::move(states_palette);
    }
    if (biomes.present) {
      auto indices = palette::read_big_endian_indices(biomes.palette_length, biomes.data, palette::kBiomesPerSection,
                                                      palette::kMinBiomeBits, words);
      if (!indices) return false;
      out.biome_indices = std::move(*indices);
      out.biome_palette = std::move(biomes_palette);
    }
    if (block_light) out.block_light = lights.of(block_light->data());
    if (sky_light) out.sky_light = lights.of(sky_light->data());
    return true;
  }

  static constexpr std::uint32_t kMaxCount = 2'147'483'647;
  // A section this walk takes holds its Y at least: its id, name and byte, and the end of the compound.
  static constexpr std::size_t kMinSectionBytes = 6;

  const std::uint8_t* p_;
  const std::uint8_t* end_;
  std::uint32_t tags_ = 0;
  SeenTexts seen_;
  SeenStates seen_states_;
};

}  // namespace raw

}  // namespace

Result<std::vector<RawSection>> read_checked_sections(const std::optional<nbt::RawPayload>& held) {
  return raw::sections(held);
}

std::optional<nbt::CheckedPayload> walk_sections(TagId id, std::span<const std::uint8_t> rest,
                                                 std::vector<RawSection>& out) {
  return raw::CheckingWalk(rest).sections(id, out);
}

}  // namespace loam::chunk_nbt
