#pragma once

#include <span>
#include <string>
#include <string_view>

#include "world/block_state.h"

namespace loam {

using PropertyMap = decltype(BlockState::properties);

// The value stored under `key`, or null. Property maps hold a handful of entries, so a scan in key
// order beats building a std::string key for the map's own lookup.
const std::string* find_property(const PropertyMap& properties, std::string_view key);

// True when every listed name is present with the value "true" or "false"; an empty list gives true.
bool properties_contain_all(std::span<const std::string_view> names, const PropertyMap& properties);

}  // namespace loam
