#pragma once

#include <compare>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "resources/game_resources.h"

namespace loam::registry_ids {

// Where a listed id goes in its registry: the order of the file names, then the namespaces, then the
// listing, so a-b sorts before a ("-" is below ".").
struct RegistryOrderKey {
  std::string file_name;  // the path and ".json"
  std::string ns;
  std::size_t position = 0;

  friend auto operator<=>(const RegistryOrderKey&, const RegistryOrderKey&) = default;
};

RegistryOrderKey order_key(const ResourceId& id, std::size_t position);

// Every entry of one registry folder, each canonical and unique, ordered by (path + ".json", namespace):
// a-b, a, a_b, since "-" sorts below "." and "_" above it.
Result<std::vector<ResourceId>> collect(const GameResources& resources, std::string_view folder);

}  // namespace loam::registry_ids
