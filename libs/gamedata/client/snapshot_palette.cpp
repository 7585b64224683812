/*
 * Turns a set of registry ids into a list of id and value pairs; block_states and biomes both go
 * through palette_of and differ in the registry and the failure message.
 */
#include "gamedata/client/snapshot_palette.h"

#include <string_view>

namespace loam::snapshot_palette {
namespace {

template <typename Value>
Result<std::vector<std::pair<std::uint32_t, Value>>> palette_of(const InternRegistry<Value>& registry,
                                                                const std::set<std::uint32_t>& ids,
                                                                std::string_view message) {
  std::vector<std::pair<std::uint32_t, Value>> palette;
  palette.reserve(ids.size());
  // std::set iterates in ascending order without duplicates, so a request for {1, 0} yields the
  // pair for 0 and then the one for 1.
  for (const std::uint32_t id : ids) {
    const Value* value = registry.get(id);
    if (value == nullptr) return fail(std::string(message));
    palette.emplace_back(id, *value);
  }
  return palette;
}

}  // namespace

Result<BlockStatePalette> block_states(const BlockStateRegistry& registry, const std::set<BlockStateId>& ids) {
  return palette_of(registry, ids, "invalid block state ID");
}

Result<BiomePalette> biomes(const NameRegistry& registry, const std::set<NameId>& ids) {
  return palette_of(registry, ids, "invalid biome ID");
}

}  // namespace loam::snapshot_palette
