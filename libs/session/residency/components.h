#pragma once

#include <vector>

#include "persistence/nbt_tag.h"
#include "resources/resource_id.h"

// Copies of a components compound's entries without the components a comparison must not see, in
// their order. A tag that is no compound yields nothing.
namespace loam::components {

// Drops "voxelmoor:banner_patterns" only when it is an empty list, which equals no patterns.
NbtEntries without_empty_banner_patterns(const NbtTag& components);
NbtEntries without_potion_contents(const NbtTag& components);
NbtEntries without_banner_patterns_and_name(const NbtTag& components);

}  // namespace loam::components

// Removals of named entries from a components compound, in place.
namespace loam::component_entries {

void remove_dyed_color(NbtCompound& entries);
void remove_banner_patterns(NbtCompound& entries);
// The tracker and its removal marker "!voxelmoor:lodestone_tracker".
void remove_lodestone_tracker(NbtCompound& entries);
// Every entry whose key reads as `id`; a key that is no identifier is a broken invariant.
void remove_id(NbtCompound& entries, const ResourceId& id);

}  // namespace loam::component_entries
