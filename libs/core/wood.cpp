/*
 * Answers questions about wooden blocks by linear search through the constant tables of the
 * header. The row index in a table is the wood type, so the tables must keep the same order.
 */
#include "core/wood.h"

#include <algorithm>

namespace loam::wood {

std::vector<std::string_view> family_variants() {
  std::vector<std::string_view> names;
  for (const auto& forms : kWoodBlockIds) {
    for (std::string_view name : forms) {
      if (!name.empty()) names.push_back(name);
    }
  }
  return names;
}

bool is_wood_name(std::string_view text) {
  for (std::string_view name : kWoodNames) {
    if (name == text) return true;
  }
  return false;
}

std::optional<std::uint8_t> wood_type_from_planks(std::string_view id) {
  for (std::size_t i = 0; i < kPlanksIds.size(); ++i) {
    if (kPlanksIds[i] == id) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

std::optional<WoodBlock> wood_block_from_name(std::string_view id) {
  if (id.empty()) return std::nullopt;  // would otherwise meet bamboo's empty entries
  for (std::size_t type = 0; type < kWoodBlockIds.size(); ++type) {
    for (std::size_t form = 0; form < 4; ++form) {
      if (kWoodBlockIds[type][form] == id) {
        // The column index packs both flags: form 3 gives stripped 1 and wood 1, form 2 gives
        // stripped 1 and wood 0.
        return WoodBlock{static_cast<std::uint8_t>(form >> 1), static_cast<std::uint8_t>(form & 1),
                         static_cast<std::uint8_t>(type)};
      }
    }
  }
  return std::nullopt;
}

bool is_planks_wood_type(std::string_view name) {
  constexpr std::string_view kPrefix = "voxelmoor:";
  constexpr std::string_view kSuffix = "_planks";
  return std::ranges::any_of(kPlanksIds, [&](std::string_view id) {
    // The length test comes first, so that prefix, name and suffix must fill the id exactly. For
    // "oak" that is 10 + 3 + 7 = 20 characters, and substr cannot start past the end.
    return id.size() == kPrefix.size() + name.size() + kSuffix.size() && id.starts_with(kPrefix) &&
           id.substr(kPrefix.size(), name.size()) == name && id.ends_with(kSuffix);
  });
}

}  // namespace loam::wood
