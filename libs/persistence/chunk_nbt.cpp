#include "persistence/chunk_nbt.h"

#include <fmt/format.h>

#include <algorithm>
#include <bitset>
#include <cstring>

#include "persistence/palette.h"

namespace loam::chunk_nbt {
namespace {

Result<std::int32_t> required_int(const NbtTag& root, std::string_view key) {
  const NbtTag* v = root.compound_get(key);
  const auto* i = v ? v->get_if<std::int32_t>() : nullptr;
  if (!i) return fail(fmt::format("chunk is missing integer {}", key));
  return *i;
}

// The palette list of a block_states or biomes compound, when it holds one of an allowed element type.
const NbtList* palette_list(const NbtTag& storage, bool allow_compounds) {
  const NbtTag* p = storage.compound() ? storage.compound_get("palette") : nullptr;
  const NbtList* l = p ? p->list() : nullptr;
  if (!l) return nullptr;
  if (l->element_type == TagId::String || (allow_compounds && l->element_type == TagId::Compound)) return l;
  return nullptr;
}

// The packed data of a storage compound: none when absent, an error when not a long array. The
// message, "section {y} {what} data is not a long array", is only built for a failure.
Result<const NbtLongArray*> packed_data(const NbtTag& storage, std::int8_t y, std::string_view what) {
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
  if (!bytes || bytes->size() != kLightArrayBytes) {
    return fail(fmt::format("section {} {} must be a 2048-byte array", y, key));
  }
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
  // Most saved light arrays hold one level throughout (dark below ground, fully lit above it) and
  // become the shared instance of that level. Comparing the array with itself one byte further on
  // finds them at the library's speed, where the element-wise test would walk all 2,048 bytes.
  if (std::memcmp(data, data + 1, kLightArrayBytes - 1) == 0)
    return SharedArray<std::uint8_t, kLightArrayBytes>::uniform(data[0]);
  return SharedArray<std::uint8_t, kLightArrayBytes>::copy_of(
      std::span<const std::uint8_t, kLightArrayBytes>(data, kLightArrayBytes));
}

// Points the sections' palette texts at copies they share, for a tree they do not share: one block
// of texts for the whole document, since a block per section would cost as much as the copies.
void own_texts(std::vector<RawSection>& sections) {
  std::size_t count = 0;
  for (const RawSection& section : sections) {
    if (section.biome_palette) count += section.biome_palette->size();
    if (section.block_palette)
      for (const PaletteState& state : *section.block_palette) count += 1 + 2 * state.properties.size();
  }
  std::vector<TarnString> texts;
  texts.reserve(count);  // never grown again: the views below point into its strings
  const auto own = [&](std::u16string_view& text) { text = texts.emplace_back(text); };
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
  const auto shared = Shared<std::vector<TarnString>>::make(std::move(texts));
  for (RawSection& section : sections) section.own_texts = shared;
}

// The section heights met so far, one bit per signed byte.
using SeenSections = std::bitset<256>;

// `source`, when set, is the document holding `s`: the packed indices then stay where they are.
Result<RawSection> read_section(const NbtTag& s, SeenSections& seen, const Shared<NbtRoot>& source) {
  const NbtTag* y_tag = s.compound_get("Y");
  const auto* y_byte = y_tag ? y_tag->get_if<std::int8_t>() : nullptr;
  if (!y_byte) return fail("chunk section is missing byte Y");
  const std::int8_t y = *y_byte;
  const auto slot = static_cast<std::uint8_t>(y);
  if (seen.test(slot)) return fail(fmt::format("duplicate chunk section Y {}", y));
  seen.set(slot);

  RawSection out;
  out.y = y;
  if (const NbtTag* states = s.compound_get("block_states")) {
    const NbtList* palette = palette_list(*states, true);
    if (!palette) return fail(fmt::format("section {} has no block-state palette", y));
    std::vector<PaletteState> entries;
    entries.reserve(palette->elements.size());
    for (const auto& e : palette->elements) entries.push_back(LOAM_TRY(read_palette_state(e, y)));
    const auto* data = LOAM_TRY(packed_data(*states, y, "block-state"));
    out.block_indices = LOAM_TRY(with_context(
        palette::read_indices(entries.size(), data, palette::kBlocksPerSection, palette::kMinBlockBits, source),
        [&] { return fmt::format("invalid block-state storage in section {}", y); }));
    out.block_palette = std::move(entries);
  }
  if (const NbtTag* biomes = s.compound_get("biomes")) {
    const NbtList* palette = palette_list(*biomes, false);
    if (!palette) return fail(fmt::format("section {} has no biome palette", y));
    std::vector<std::u16string_view> names;
    names.reserve(palette->elements.size());
    for (const NbtTag& e : palette->elements) names.emplace_back(*e.string());
    const auto* data = LOAM_TRY(packed_data(*biomes, y, "biome"));
    out.biome_indices = LOAM_TRY(with_context(
        palette::read_indices(names.size(), data, palette::kBiomesPerSection, palette::kMinBiomeBits, source),
        [&] { return fmt::format("invalid biome storage in section {}", y); }));
    out.biome_palette = std::move(names);
  }
  out.block_light = LOAM_TRY(light(s, "BlockLight", y));
  out.sky_light = LOAM_TRY(light(s, "SkyLight", y));
  out.texts = source;  // none for a tree not shared: `sections_of` gives the texts their copies
  return out;
}

Result<std::vector<RawSection>> sections_of(const NbtTag& root, const Shared<NbtRoot>& source) {
  const NbtTag* sections = root.compound_get("sections");
  if (!sections) return std::vector<RawSection>{};
  const NbtList* l = sections->list();
  if (l && l->elements.empty()) return std::vector<RawSection>{};
  if (!l || l->element_type != TagId::Compound) return fail("chunk sections must be a compound list");
  std::vector<RawSection> out;
  out.reserve(l->elements.size());
  SeenSections seen;
  for (const auto& s : l->elements) out.push_back(LOAM_TRY(read_section(s, seen, source)));
  if (!source) own_texts(out);
  return out;
}

Result<ChunkDocument> check_header(NbtRoot root, std::int32_t x, std::int32_t z) {
  const NbtTag& tag = root.tag;
  const std::int32_t x_pos = LOAM_TRY(required_int(tag, "xPos"));
  const std::int32_t z_pos = LOAM_TRY(required_int(tag, "zPos"));
  if (x_pos != x || z_pos != z) {
    return fail(fmt::format("chunk coordinates ({}, {}) do not match region entry ({}, {})", x_pos, z_pos, x, z));
  }
  const std::int32_t version = LOAM_TRY(required_int(tag, "DataVersion"));
  if (version != kSupportedDataVersion) {
    return fail(fmt::format("unsupported chunk DataVersion {}; expected {}", version, kSupportedDataVersion));
  }
  ChunkDocument doc;
  if (const NbtTag* status = tag.compound_get("Status")) {
    const auto* s = status->string();
    if (!s) return fail("chunk Status must be a string");
    doc.status = *s;
  }
  // Shared before the sections are read, so that they can point into it rather than copy.
  doc.root = Shared<NbtRoot>::make(std::move(root));
  doc.sections = LOAM_TRY(sections_of(doc.root->tag, doc.root));
  doc.x = x;
  doc.z = z;
  doc.data_version = version;
  return doc;
}

}  // namespace

Result<std::optional<ChunkDocument>> read_header(RegionCache& terrain, const std::filesystem::path& region_dir,
                                                 std::int32_t x, std::int32_t z) {
  auto root = terrain.get(region_dir, x, z);
  if (root && !*root) return std::nullopt;
  Result<ChunkDocument> doc = root ? check_header(std::move(**root), x, z) : std::unexpected(std::move(root).error());
  if (!doc) {
    terrain.evict(x, z);
    return std::unexpected(std::move(doc).error());
  }
  return std::optional(std::move(*doc));
}

Result<ChunkDocument> decode_stored(const StoredChunk& stored) {
  return check_header(LOAM_TRY(read_stored_nbt(stored)), stored.x, stored.z);
}

Result<std::vector<RawSection>> read_sections(const NbtTag& root) { return sections_of(root, {}); }

Result<PaletteState> read_palette_state(const NbtTag& entry, std::int8_t section_y) {
  const NbtTag* e = &entry;
  if (const auto* c = e->compound(); c && c->entries.size() == 1 && c->entries[0].name.empty()) {
    e = &c->entries[0].value;
  }
  const auto no_identifier = [&] {
    return fail(fmt::format("section {} contains a block state without an identifier", section_y));
  };
  if (const auto* s = e->string()) return PaletteState{*s, {}};
  if (!e->compound()) return no_identifier();
  const NbtTag* id = e->compound_get("id");
  const bool by_id = id != nullptr;
  const NbtTag* name = by_id ? id : e->compound_get("Name");
  if (!name || !name->string()) return no_identifier();
  PaletteState out{*name->string(), {}};
  if (const NbtTag* props = e->compound_get(by_id ? "properties" : "Properties")) {
    const auto* c = props->compound();
    if (!c) return fail("block-state properties are not a compound");
    out.properties.reserve(c->entries.size());
    for (const NbtEntry& property : c->entries) {
      const TarnString* value = property.value.string();
      if (!value) return fail("block-state property is not a string");
      out.properties.emplace_back(property.name, *value);
    }
  }
  return out;
}

bool is_full_status(const ChunkDocument& document) {
  return document.status && tarn::eq_str(*document.status, "voxelmoor:full");
}

}  // namespace loam::chunk_nbt
