/*
 * Decodes one chunk's point-of-interest document and stops at the first irregularity, so a caller
 * gets a complete PoiChunk or an error. decode checks the version, then walks the sections and
 * their records, comparing each position with the chunk coordinates passed in and with the
 * section's own key. unique_poi_field does the lookups by name and section_coordinate turns
 * section keys into numbers. The result also keeps the source document.
 */
#include "persistence/poi_chunk.h"

#include <fmt/format.h>

#include <set>
#include <string>
#include <tuple>

#include "persistence/chunk_nbt.h"
#include "persistence/entity_chunk.h"
#include "persistence/number_text.h"

namespace loam {
namespace {

using entity_chunk::integer_sequence;
using entity_chunk::is_compound_list;

// The shift rounds toward negative infinity: 17 gives 1 and -1 gives -1. A plain -1 / 16 would
// give 0 and place the block in the wrong chunk.
std::int32_t floor_div16(std::int32_t v) { return v >> 4; }

// The value of `key` when it occurs at most once in `compound`.
Result<const NbtTag*> unique_poi_field(const NbtCompound& compound, std::string_view key) {
  // Null stands for an absent field and is no error here; the caller decides whether the field is
  // required.
  const NbtTag* found = nullptr;
  for (const auto& e : compound.entries) {
    if (!tarn::eq_str(e.name, key)) continue;
    if (found) return fail(fmt::format("duplicate POI field {}", key));
    found = &e.value;
  }
  return found;
}

Result<std::int32_t> section_coordinate(const TarnString& key) {
  const auto text = tarn::to_utf8(key);
  if (!text) return fail("invalid POI section name");
  auto y = number_text::parse_int<std::int32_t>(*text);
  if (!y) return std::unexpected(std::move(y).error().context("invalid POI section coordinate"));
  // A key passes only when the number prints back to the same text: "-4" does, "-04" does not. So
  // two different keys cannot mean the same section.
  if (std::to_string(*y) != *text) return fail("noncanonical POI section coordinate");
  return *y;
}

}  // namespace

namespace poi_chunk {

Result<PoiChunk> decode(NbtRoot root, std::int32_t x, std::int32_t z) {
  const auto* c = root.tag.compound();
  if (!c) return fail("POI value must be a compound");
  const NbtTag* version = LOAM_TRY(unique_poi_field(*c, "DataVersion"));
  const auto* v = version ? version->get_if<std::int32_t>() : nullptr;
  if (!v) return fail("POI chunk is missing integer DataVersion");
  if (*v != kSupportedDataVersion) {
    return fail(fmt::format("unsupported POI DataVersion {}; expected {}", *v, kSupportedDataVersion));
  }
  const NbtTag* sections_tag = LOAM_TRY(unique_poi_field(*c, "Sections"));
  const auto* sections = sections_tag ? sections_tag->compound() : nullptr;
  if (!sections) return fail("POI chunk Sections must be a compound");

  PoiChunk out;
  std::set<std::tuple<std::int32_t, std::int32_t, std::int32_t>> positions;
  for (const auto& entry : sections->entries) {
    const std::int32_t section_y = LOAM_TRY(section_coordinate(entry.name));
    const auto* section = entry.value.compound();
    if (!section) return fail("POI value must be a compound");
    PoiSection poi;
    // Valid is optional: when it is absent or not numeric, the section keeps the default false and
    // decoding goes on.
    if (const NbtTag* valid = LOAM_TRY(unique_poi_field(*section, "Valid")); valid && valid->is_numeric()) {
      poi.valid = std::visit(
          [](const auto& n) {
            if constexpr (std::is_arithmetic_v<std::remove_cvref_t<decltype(n)>>) {
              return n != 0;  // NaN compares unequal to zero, so it counts as set
            } else {
              return false;
            }
          },
          valid->value);
    }
    const NbtTag* records = LOAM_TRY(unique_poi_field(*section, "Records"));
    if (!records || !is_compound_list(*records)) return fail("POI section Records must be a list of compounds");
    for (const auto& record_tag : records->list()->elements) {
      const auto* record = record_tag.compound();
      if (!record) return fail("POI value must be a compound");
      const NbtTag* pos_tag = LOAM_TRY(unique_poi_field(*record, "pos"));
      std::optional<std::vector<std::int32_t>> pos;
      if (pos_tag) pos = LOAM_TRY(integer_sequence(*pos_tag, "POI position must contain numbers"));
      if (!pos) return fail("POI position must be an integer sequence");
      if (pos->size() != 3) return fail("POI position must contain three coordinates");
      const auto [px, py, pz] = std::tuple((*pos)[0], (*pos)[1], (*pos)[2]);
      // In chunk x 2 a px from 32 to 47 passes, and under the section key -1 a py from -16 to -1.
      if (floor_div16(px) != x || floor_div16(py) != section_y || floor_div16(pz) != z) {
        return fail("POI position does not match its chunk and section");
      }
      if (!positions.emplace(px, py, pz).second) return fail("duplicate POI position");
      const NbtTag* type = LOAM_TRY(unique_poi_field(*record, "type"));
      if (!type || !type->string()) return fail("POI type must be a string");
      std::int32_t free_tickets = 0;
      // An absent free_tickets counts as 0, while one that is present but not a number fails.
      if (const NbtTag* tickets = LOAM_TRY(unique_poi_field(*record, "free_tickets"))) {
        const auto n = tickets->as_i32();
        if (!n) return fail("POI free_tickets must be a number");
        free_tickets = *n;
      }
      poi.records.push_back(PoiRecord{*type->string(), px, py, pz, free_tickets});
    }
    // Keys are canonical by now, so this catches a section name that occurs twice in the document.
    if (!out.sections.emplace(section_y, std::move(poi)).second) return fail("duplicate POI section");
  }
  out.x = x;
  out.z = z;
  // The pointers used above lead into root, so it is moved after the last read through them.
  out.root = Shared<NbtRoot>::make(std::move(root));
  return out;
}

}  // namespace poi_chunk
}  // namespace loam
