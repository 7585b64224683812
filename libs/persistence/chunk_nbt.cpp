/*
 * Turns stored chunk payloads into checked `ChunkDocument`s and keeps the palette texts their
 * sections view. `read_header` fetches a payload through the region cache and hands it to
 * `decode_stored`, which parses the root tree while the sections entry is held out and decoded
 * from its bytes; `check_header` then validates the two together. `read_sections` takes the other
 * route, from a section list already in a tree, and copies the texts so that the result outlives
 * that tree. Failures travel as `Result` errors, and the first one ends the read of its chunk.
 */
#include "persistence/chunk_nbt.h"

#include <fmt/format.h>

#include <algorithm>

#include "persistence/nbt.h"
#include "persistence/palette.h"
#include "persistence/region.h"
#include "persistence/section_walks.h"

namespace loam {

// Capacities run 16 KiB, 32 KiB, 64 KiB and then stay at 64 KiB; a larger request gets a block of
// exactly its own size. The unused tail of the previous block is given up, since `last_` and
// `used_` describe the newest block only. `room` sets `used_` back to 0 afterwards, because its
// units are not taken yet.
void* PaletteTexts::grow(std::size_t bytes) {
  // Blocks grow with the document, up to a size that serves the largest chunks in a few.
  capacity_ = std::max(bytes, std::min(kMaxBlockBytes, std::max(kFirstBlockBytes, 2 * capacity_)));
  // The bytes start uninitialised, so a caller must write its room before reading it.
  blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(capacity_));
  last_ = blocks_.back().get();
  used_ = bytes;
  return last_;
}

namespace {

// Palette texts are nearly all ASCII, whose units are its bytes: widened in one pass the compiler
// vectorises, where the general decode takes them a byte and a branch at a time.
bool widen_ascii(const std::uint8_t* bytes, std::size_t n, char16_t* out) {
  // A false return leaves `out` unwritten, so the caller can decode into the same room.
  if (!nbt::is_ascii(bytes, n)) return false;
  for (std::size_t i = 0; i < n; ++i) out[i] = bytes[i];
  return true;
}

}  // namespace

std::u16string_view PaletteTexts::add(std::u16string_view text) {
  char16_t* units = room(text.size());
  std::copy(text.begin(), text.end(), units);
  take(text.size());
  return {units, text.size()};
}

// Room for `n` units always suffices, since modified UTF-8 spends at least one byte on each unit.
// Only the decoded count is taken: the two bytes C3 A9 give one unit, and the spare one goes to
// the next text.
std::u16string_view PaletteTexts::add_modified_utf8(const std::uint8_t* bytes, std::size_t n) {
  char16_t* units = room(n);
  const std::size_t count = widen_ascii(bytes, n, units) ? n : nbt::decode_checked_string(bytes, n, units);
  take(count);
  return {units, count};
}

std::optional<std::u16string_view> PaletteTexts::add_unchecked_modified_utf8(const std::uint8_t* bytes, std::size_t n) {
  char16_t* units = room(n);
  std::size_t count = n;
  if (!widen_ascii(bytes, n, units)) {
    const std::optional<std::size_t> decoded = nbt::decode_string(bytes, n, units);
    // Returning before `take` leaves the room free, so the next text overwrites whatever a failed
    // decode wrote there.
    if (!decoded) return std::nullopt;
    count = *decoded;
  }
  take(count);
  return std::u16string_view(units, count);
}

namespace chunk_nbt {
namespace {

// Only a 32-bit integer tag is accepted: a byte or long of the same value fails with the same
// message as a missing key.
Result<std::int32_t> required_int(const NbtTag& root, std::string_view key) {
  const NbtTag* v = root.compound_get(key);
  const auto* i = v ? v->get_if<std::int32_t>() : nullptr;
  if (!i) return fail(fmt::format("chunk is missing integer {}", key));
  return *i;
}

// The palette list of a block_states or biomes compound, when it holds one of an allowed element type.
const NbtList* palette_list(const NbtTag& storage, bool allow_compounds) {
  // Null also covers a storage tag that is no compound. A list of another element type is refused
  // even when it is empty.
  const NbtTag* p = storage.compound() ? storage.compound_get("palette") : nullptr;
  const NbtList* l = p ? p->list() : nullptr;
  if (!l) return nullptr;
  if (l->element_type == TagId::String || (allow_compounds && l->element_type == TagId::Compound)) return l;
  return nullptr;
}

// The packed data of a storage compound: none when absent, an error when not a long array. The
// message, "section {y} {what} data is not a long array", is only built for a failure.
Result<const NbtLongArray*> packed_data(const NbtTag& storage, std::int8_t y, std::string_view what) {
  // Null is a successful result here and is passed on to `read_indices`. The lookup needs a
  // compound, which callers have established through `palette_list`.
  const NbtTag* d = storage.compound_get("data");
  if (!d) return nullptr;
  const auto* longs = d->get_if<NbtLongArray>();
  if (!longs) return fail(fmt::format("section {} {} data is not a long array", y, what));
  return longs;
}

Result<SharedArray<std::uint8_t, kLightArrayBytes>> light(const NbtTag& section, std::string_view key, std::int8_t y) {
  const NbtTag* v = section.compound_get(key);
  if (!v) return SharedArray<std::uint8_t, kLightArrayBytes>();
  const auto* bytes = v->get_if<NbtByteArray>();
  // The length must be exact: 2048 bytes are 4096 half-bytes, one for each block of a 16 by 16 by
  // 16 section. An absent array is no error and gives a default one.
  if (!bytes || bytes->size() != kLightArrayBytes) return bad_light(y, key);
  return light_of(reinterpret_cast<const std::uint8_t*>(bytes->data()));
}

// Copies the sections' palette texts into one store for the document, for a tree they do not share.
void own_texts(std::vector<RawSection>& sections) {
  PaletteTexts texts;
  const auto own = [&](std::u16string_view& text) { text = texts.add(text); };
  for (RawSection& section : sections) {
    if (section.block_palette) {
      for (PaletteState& state : *section.block_palette) {
        own(state.name);
        for (auto& [name, value] : state.properties) {
          own(name);
          own(value);
        }
      }
    }
    if (section.biome_palette)
      for (std::u16string_view& name : *section.biome_palette) own(name);
  }
  // Moving the store moves the pointers to its blocks, not the blocks, so the views made above
  // stay valid. Every section then holds the same store, even one without palettes.
  const auto shared = Shared<PaletteTexts>::make(std::move(texts));
  for (RawSection& section : sections) section.texts = shared;
}

// The palette texts are views of `s`'s tree.
Result<RawSection> read_section(const NbtTag& s, SeenSections& seen) {
  const NbtTag* y_tag = s.compound_get("Y");
  const auto* y_byte = y_tag ? y_tag->get_if<std::int8_t>() : nullptr;
  if (!y_byte) return fail("chunk section is missing byte Y");
  const std::int8_t y = *y_byte;
  // `seen` spans all sections of one list, and an error here ends the read before any palette is
  // looked at.
  LOAM_TRY(first_of(seen, y));

  RawSection out;
  out.y = y;
  if (const NbtTag* states = s.compound_get("block_states")) {
    const NbtList* palette = palette_list(*states, true);
    if (!palette) return fail(fmt::format("section {} has no block-state palette", y));
    BlockPalette entries;
    entries.reserve(palette->elements.size());
    for (const auto& e : palette->elements) entries.push_back(LOAM_TRY(read_palette_state(e, y)));
    const auto* data = LOAM_TRY(packed_data(*states, y, "block-state"));
    // The indices are read before `entries` is moved from, as they are checked against its size.
    out.block_indices = LOAM_TRY(
        with_context(palette::read_indices(entries.size(), data, palette::kBlocksPerSection, palette::kMinBlockBits),
                     [&] { return fmt::format("invalid block-state storage in section {}", y); }));
    out.block_palette = std::move(entries);
  }
  if (const NbtTag* biomes = s.compound_get("biomes")) {
    const NbtList* palette = palette_list(*biomes, false);
    if (!palette) return fail(fmt::format("section {} has no biome palette", y));
    BiomePalette names;
    names.reserve(palette->elements.size());
    // The unchecked dereference relies on `palette_list` having admitted string lists only.
    for (const NbtTag& e : palette->elements) names.emplace_back(*e.string());
    const auto* data = LOAM_TRY(packed_data(*biomes, y, "biome"));
    out.biome_indices = LOAM_TRY(
        with_context(palette::read_indices(names.size(), data, palette::kBiomesPerSection, palette::kMinBiomeBits),
                     [&] { return fmt::format("invalid biome storage in section {}", y); }));
    out.biome_palette = std::move(names);
  }
  out.block_light = LOAM_TRY(light(s, "BlockLight", y));
  out.sky_light = LOAM_TRY(light(s, "SkyLight", y));
  return out;
}

Result<std::vector<RawSection>> sections_of(const NbtTag& root) {
  const NbtTag* sections = root.compound_get("sections");
  if (!sections) return std::vector<RawSection>{};
  const NbtList* l = sections->list();
  // Tested before the element type, so an empty list of any type means no sections, just like a
  // missing one.
  if (l && l->elements.empty()) return std::vector<RawSection>{};
  if (!l || l->element_type != TagId::Compound) return fail("chunk sections must be a compound list");
  std::vector<RawSection> out;
  out.reserve(l->elements.size());
  SeenSections seen;
  for (const auto& s : l->elements) out.push_back(LOAM_TRY(read_section(s, seen)));
  // Runs once the list is complete; until then the palettes view the tree of `root`.
  own_texts(out);
  return out;
}

Result<ChunkDocument> check_header(nbt::HeldOutRoot read, std::int32_t x, std::int32_t z,
                                   std::optional<std::vector<RawSection>> decoded) {
  const NbtTag& tag = read.root.tag;
  const std::int32_t x_pos = LOAM_TRY(required_int(tag, "xPos"));
  const std::int32_t z_pos = LOAM_TRY(required_int(tag, "zPos"));
  // A payload filed under the wrong region entry is refused here, before its version or sections
  // are considered.
  if (x_pos != x || z_pos != z) {
    return fail(fmt::format("chunk coordinates ({}, {}) do not match region entry ({}, {})", x_pos, z_pos, x, z));
  }
  const std::int32_t version = LOAM_TRY(required_int(tag, "DataVersion"));
  if (version != kSupportedDataVersion) {
    return fail(fmt::format("unsupported chunk DataVersion {}; expected {}", version, kSupportedDataVersion));
  }
  ChunkDocument doc;
  // Status may be absent, which leaves `doc.status` empty; a tag of another type is an error.
  if (const NbtTag* status = tag.compound_get("Status")) {
    const auto* s = status->string();
    if (!s) return fail("chunk Status must be a string");
    doc.status = *s;
  }
  // The sections decoded during the parse are used only if the reader accepted them and the list
  // is still there. Otherwise the held-out bytes are read again by `read_checked_sections`, whose
  // error is the one reported.
  doc.sections = read.decoded && decoded ? std::move(*decoded) : LOAM_TRY(read_checked_sections(read.held_out));
  // `tag` refers into `read.root`, so nothing may look up a header field after this move.
  doc.root = Shared<NbtRoot>::make(std::move(read.root));
  doc.x = x;
  doc.z = z;
  doc.data_version = version;
  return doc;
}

}  // namespace

Result<std::optional<ChunkDocument>> read_header(RegionCache& terrain, const std::filesystem::path& region_dir,
                                                 std::int32_t x, std::int32_t z) {
  auto stored = terrain.get_stored(region_dir, x, z);
  // An absent chunk is a success with no value and evicts nothing. Load errors and decode errors
  // both end up in `doc`, so one branch evicts for either.
  if (stored && !*stored) return std::nullopt;
  Result<ChunkDocument> doc = stored ? decode_stored(**stored) : std::unexpected(std::move(stored).error());
  if (!doc) {
    terrain.evict(x, z);
    return std::unexpected(std::move(doc).error());
  }
  return std::optional(std::move(*doc));
}

Result<ChunkDocument> decode_stored(const StoredChunk& stored) {
  std::optional<ChunkDocument> doc;
  // The held-out sections are views of the decompressed bytes, so they are decoded before those go.
  LOAM_TRY(with_decompressed(stored, [&](std::span<const std::uint8_t> bytes) -> Result<void> {
    // Only the last sections entry counts, and only when the walk vouched for it.
    std::optional<std::vector<RawSection>> decoded;
    const nbt::HeldOutDecoder decode = [&](TagId id,
                                           std::span<const std::uint8_t> rest) -> std::optional<nbt::CheckedPayload> {
      // Each call starts from an empty list, so a repeated sections entry replaces the earlier one
      // instead of adding to it.
      decoded.emplace();
      std::optional<nbt::CheckedPayload> vouched = walk_sections(id, rest, *decoded);
      // A walk that gave up may have filled part of the list; clearing it makes `check_header`
      // take its fallback.
      if (!vouched) decoded.reset();
      return vouched;
    };
    nbt::HeldOutRoot read = LOAM_TRY(nbt::read_root_holding_out(bytes, "sections", decode));
    doc = LOAM_TRY(check_header(std::move(read), stored.x, stored.z, std::move(decoded)));
    return {};
  }));
  // `doc` is set by now, since any failure inside the callback has already returned through
  // `LOAM_TRY`.
  return std::move(*doc);
}

Result<std::vector<RawSection>> read_sections(const NbtTag& root) { return sections_of(root); }

Result<PaletteState> read_palette_state(const NbtTag& entry, std::int8_t section_y) {
  const NbtTag* e = &entry;
  // Unwraps one level of a compound whose only entry has an empty name, the form NBT uses to put
  // mixed types in one list. A string wrapped this way reads like a bare string: a name without
  // properties.
  if (const auto* c = e->compound(); c && c->entries.size() == 1 && c->entries[0].name.empty()) {
    e = &c->entries[0].value;
  }
  const auto no_identifier = [&] {
    return fail(fmt::format("section {} contains a block state without an identifier", section_y));
  };
  if (const auto* s = e->string()) return PaletteState{*s, {}};
  if (!e->compound()) return no_identifier();
  const NbtTag* id = e->compound_get("id");
  // The key that supplies the name also picks the spelling of the properties key. An entry with
  // `id` is searched for `properties` only, and an `id` that is not a string fails even if a valid
  // `Name` stands beside it.
  const bool by_id = id != nullptr;
  const NbtTag* name = by_id ? id : e->compound_get("Name");
  if (!name || !name->string()) return no_identifier();
  PaletteState out{*name->string(), {}};
  if (const NbtTag* props = e->compound_get(by_id ? "properties" : "Properties")) {
    const auto* c = props->compound();
    if (!c) return fail("block-state properties are not a compound");
    out.properties.reserve(c->entries.size());
    for (const NbtEntry& property : c->entries) {
      // Values must be strings already; a number or byte fails the whole entry rather than being
      // converted.
      const TarnString* value = property.value.string();
      if (!value) return fail("block-state property is not a string");
      out.properties.emplace_back(property.name, *value);
    }
  }
  return out;
}

// A document without a status counts as not full.
bool is_full_status(const ChunkDocument& document) {
  return document.status && tarn::eq_str(*document.status, "voxelmoor:full");
}

}  // namespace chunk_nbt
}  // namespace loam
