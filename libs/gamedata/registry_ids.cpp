#include "gamedata/registry_ids.h"

#include <algorithm>
#include <tuple>

namespace loam::registry_ids {

Result<std::vector<ResourceId>> collect(const GameResources& resources, std::string_view folder) {
  std::vector<ResourceId> ids = LOAM_TRY(resources.list_data(folder));
  for (const ResourceId& id : ids) {
    const ResourceId again = LOAM_TRY(ResourceId::parse(id.to_string()));
    if (again != id) return fail("invalid registry resource ID");
  }
  // The key compares the path's file name, so the suffix takes part in the order.
  auto key = [](const ResourceId& id) { return std::tuple(id.path + ".json", std::string_view(id.ns)); };
  std::ranges::sort(ids, [&](const ResourceId& a, const ResourceId& b) { return key(a) < key(b); });
  if (std::ranges::adjacent_find(ids) != ids.end()) return fail("duplicate registry resource ID");
  return ids;
}

}  // namespace loam::registry_ids
