#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/items/inventory.h"

// The crafting result slot kept in step with the grid, taking crafts and consuming the grid; the
// PlayerInventory members live in crafting.cpp.
namespace loam::crafting {

struct ContainerRemainder {
  std::string_view item;
  std::uint32_t max_stack_size = 0;
};

// What a consumed grid item leaves in its slot (a bucket, a glass bottle), or none.
std::optional<ContainerRemainder> container_remainder(std::string_view item);

// The visible grid's item ids as the recipe matcher reads them (none for an empty slot); width 3 in
// the crafting table, else 2.
std::vector<std::optional<std::string>> grid_items(const PlayerInventory& inv);
std::uint32_t grid_width(const PlayerInventory& inv);

}  // namespace loam::crafting
