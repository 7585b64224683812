#pragma once

#include "core/error.h"
#include "persistence/nbt_tag.h"

namespace loam {

// What a chest item's patch may carry: a custom name and the container's contents, both viewing the
// patch they were read from.
struct ChestComponents {
  const NbtTag* custom_name = nullptr;
  const NbtTag* container = nullptr;
  // loot
  const NbtTag* lock = nullptr;  // a compound, viewing the patch as well
};

namespace chest_components {

// The components of a "voxelmoor:chest" or "voxelmoor:trapped_chest" item; any other component, or
// one of these twice, refuses the item, as placing it could not keep that data.
Result<ChestComponents> read(const NbtTag& components);

}  // namespace chest_components
}  // namespace loam
