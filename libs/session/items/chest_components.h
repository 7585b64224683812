#pragma once

#include <optional>

#include "core/error.h"
#include "persistence/nbt_tag.h"

namespace loam {

// What a chest item's patch may carry: a custom name and the container's contents, as stored.
struct ChestComponents {
  std::optional<NbtTag> custom_name;
  std::optional<NbtTag> container;
};

namespace chest_components {

// The components of a "voxelmoor:chest" or "voxelmoor:trapped_chest" item.
Result<ChestComponents> read(const NbtTag& components);

}  // namespace chest_components
}  // namespace loam
