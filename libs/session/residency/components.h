#pragma once

#include <vector>

#include "persistence/nbt_tag.h"

// Copies of a components compound's entries without the components a comparison must not see, in
// their order. A tag that is no compound yields nothing.
namespace loam::components {

// Drops "voxelmoor:banner_patterns" only when it is an empty list, which equals no patterns.
NbtEntries without_empty_banner_patterns(const NbtTag& components);
NbtEntries without_potion_contents(const NbtTag& components);
NbtEntries without_banner_patterns_and_name(const NbtTag& components);

}  // namespace loam::components
