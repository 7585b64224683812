/*
 * Checks an entity chunk's root before it is wrapped in a shared EntityChunk, and later hands out
 * its entity list. decode refuses duplicate root fields, a wrong data version, a position other
 * than the one asked for and an Entities value of the wrong shape, in that order. integer_sequence
 * and is_compound_list supply the type tests for the last two.
 */
#include "persistence/entity_chunk.h"

#include <fmt/format.h>

#include <set>

#include "persistence/chunk_nbt.h"

namespace loam {

namespace entity_chunk {

Result<std::optional<std::vector<std::int32_t>>> integer_sequence(const NbtTag& v, std::string_view numbers_message) {
  if (const auto* b = v.get_if<NbtByteArray>()) return std::optional(std::vector<std::int32_t>(b->begin(), b->end()));
  if (const auto* i = v.get_if<NbtIntArray>()) return std::optional(*i);
  if (const auto* l = v.get_if<NbtLongArray>()) {
    std::vector<std::int32_t> out;
    out.reserve(l->size());
    // Keeps the low 32 bits: 4294967295 becomes -1 and 4294967296 becomes 0.
    for (std::int64_t x : *l) out.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(x)));
    return std::optional(std::move(out));
  }
  if (const auto* list = v.list()) return std::optional(LOAM_TRY(NbtTag::i32_list(list->elements, numbers_message)));
  return std::nullopt;
}

bool is_compound_list(const NbtTag& v) {
  const auto* l = v.list();
  return l && (l->element_type == TagId::Compound || (l->element_type == TagId::End && l->elements.empty()));
}

Result<EntityChunk> decode(NbtRoot root, std::int32_t x, std::int32_t z) {
  const auto* c = root.tag.compound();
  if (!c) return fail("entity chunk must be a compound");
  std::set<std::u16string_view> names;
  for (const auto& e : c->entries) {
    // With each name unique, the lookups by name below have one possible answer.
    if (!names.insert(e.name).second) {
      return fail(fmt::format("entity chunk contains duplicate root field {}", tarn::to_string_lossy(e.name)));
    }
  }
  const NbtTag* version = root.tag.compound_get("DataVersion");
  const auto* v = version ? version->get_if<std::int32_t>() : nullptr;
  if (!v) return fail("entity chunk is missing integer DataVersion");
  if (*v != kSupportedDataVersion) {
    return fail(fmt::format("unsupported entity chunk DataVersion {}; expected {}", *v, kSupportedDataVersion));
  }
  const NbtTag* position = root.tag.compound_get("Position");
  if (!position) return fail("entity chunk position must be an integer sequence");
  const auto pos = LOAM_TRY(integer_sequence(*position, "entity chunk position must contain numbers"));
  if (!pos) return fail("entity chunk position must be an integer sequence");
  // Compares length and order as well, so exactly two numbers, x then z, are accepted.
  if (*pos != std::vector<std::int32_t>{x, z}) return fail("entity chunk position does not match its region entry");
  if (const NbtTag* entities = root.tag.compound_get("Entities"); entities && !is_compound_list(*entities)) {
    return fail("entity chunk Entities must be a list of compounds");
  }
  // The move comes last because version, position and c point into root.
  return EntityChunk{Shared<NbtRoot>::make(std::move(root)), x, z};
}

std::span<const NbtTag> entities_list(const EntityChunk& chunk) {
  if (!chunk.root) return {};
  const NbtTag* entities = chunk.root->tag.compound_get("Entities");
  const NbtList* l = entities ? entities->list() : nullptr;
  if (!l) return {};
  // The span borrows from the chunk's shared root and is valid only while that root lives.
  return l->elements;
}

}  // namespace entity_chunk

}  // namespace loam
