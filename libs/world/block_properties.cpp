/*
 * Looks up block state properties by name and checks that a set of them are all plain booleans.
 */
#include "world/block_properties.h"

namespace loam {

const std::string* find_property(const PropertyMap& properties, std::string_view key) {
  for (const auto& [name, value] : properties) {
    const int order = std::string_view(name).compare(key);
    if (order == 0) return &value;
    // The map iterates in ascending key order, so a larger name means `key` is absent.
    if (order > 0) break;
  }
  return nullptr;
}

bool properties_contain_all(std::span<const std::string_view> names, const PropertyMap& properties) {
  for (std::string_view name : names) {
    const std::string* value = find_property(properties, name);
    if (value == nullptr || (*value != "true" && *value != "false")) return false;
  }
  return true;
}

}  // namespace loam
