/*
 * Sorts a folder's listed ids by precomputed keys, so each file name text is built once and not at
 * every comparison.
 */
#include "gamedata/documents/registry_ids.h"

#include <algorithm>
#include <utility>

namespace loam::registry_ids {

RegistryOrderKey order_key(const ResourceId& id, std::size_t position) {
  return RegistryOrderKey{id.path + ".json", id.ns, position};
}

Result<std::vector<ResourceId>> collect(const GameResources& resources, std::string_view folder) {
  std::vector<ResourceId> ids = LOAM_TRY(resources.list_data(folder));
  for (const ResourceId& id : ids) {
    // An id is accepted only when its own text parses back to the same id.
    const ResourceId again = LOAM_TRY(ResourceId::parse(id.to_string()));
    if (again != id) return fail("invalid registry resource ID");
  }
  std::vector<std::pair<RegistryOrderKey, std::size_t>> keys;
  keys.reserve(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) keys.emplace_back(order_key(ids[i], i), i);
  std::ranges::sort(keys);
  std::vector<ResourceId> sorted;
  sorted.reserve(ids.size());
  for (const auto& [key, index] : keys) sorted.push_back(std::move(ids[index]));
  ids = std::move(sorted);
  // Equal ids share file name and namespace, so the sort has put them side by side and comparing
  // neighbours finds every duplicate.
  if (std::ranges::adjacent_find(ids) != ids.end()) return fail("duplicate registry resource ID");
  return ids;
}

}  // namespace loam::registry_ids
