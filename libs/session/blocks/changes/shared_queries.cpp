/*
 * Small helpers for the block change rules: building a state from text pairs, parsing a small
 * number, classifying slabs and attached-block support, and comparing or prefixing identifiers.
 * They keep no state between calls and do not call one another. Input that cannot be read gives an
 * empty optional, Neither or None, except in component_key_differs, which treats it as fatal.
 */
#include "session/blocks/changes/shared_queries.h"

#include "core/checked_position.h"
#include "session/blocks/changes/attached_support.h"
#include "world/block_traits.h"
#include "world/collision.h"

namespace loam {

BlockState block_state_from_pairs(std::string_view name,
                                  std::span<const std::pair<std::string_view, std::string_view>> pairs) {
  BlockState state{std::string(name), {}};
  for (const auto& [key, value] : pairs) state.properties.insert_or_assign(std::string(key), std::string(value));
  return state;
}

// "+42" gives 42; an empty text and a lone "+" give nothing.
std::optional<std::uint8_t> parse_u8(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Tested after each digit, so value stays at or below 2559 and long input cannot wrap round:
    // "256" is 25 after two digits and is refused at the third.
    if (value > 255) return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

SlabHalf slab_half(const std::optional<Shared<IdTextSet>>& known_block_ids, const BlockState& state,
                   const BlockTraits& traits) {
  if (state.name.size() < 5) return SlabHalf::Neither;
  // While no set of known block ids is installed, a slab state is Neither too.
  if (!traits.has(BlockFlag::Slab) || !known_block_ids || !(*known_block_ids)->contains(state.name)) {
    return SlabHalf::Neither;
  }
  if (collision::is_slab_or_stairs(state, traits) != OptionalBool::True) return SlabHalf::Neither;
  const auto type = state.properties.find("type");
  if (type == state.properties.end()) return SlabHalf::Neither;
  if (type->second == "top") return SlabHalf::Top;
  if (type->second == "bottom") return SlabHalf::Bottom;
  return SlabHalf::Neither;
}

OptionalBool support_class_at(const IVec3& offset, const BlockReads& reads, const IVec3& base) {
  const std::optional<IVec3> p = checked_add(base, offset);
  if (!p) return OptionalBool::None;
  const auto [loaded, id] = reads.full_chunk_block_at(*p);
  const BlockState* state = reads.world.world->state(id);
  if (!loaded || state == nullptr) return OptionalBool::None;
  return support_class_of_state(*state, reads.world.world->traits(id), reads.installed.blockstate_asset_ids);
}

// The key must have been validated before: one that cannot be converted or parsed is fatal, not
// merely different.
bool component_key_differs(const ResourceId& id, const TarnString& key) {
  const std::optional<std::string> text = tarn::to_utf8(key);
  if (!text) fatal("validated component identifier");
  const Result<ResourceId> parsed = ResourceId::parse(*text);
  if (!parsed) fatal("validated component identifier");
  return !(parsed->ns == id.ns && parsed->path == id.path);
}

// Names must come without a namespace, since the prefix is added unconditionally: "stone" becomes
// "voxelmoor:stone".
std::vector<std::string> namespaced_ids(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  out.reserve(names.size());
  for (const std::string& name : names) out.push_back("voxelmoor:" + name);
  return out;
}

}  // namespace loam
