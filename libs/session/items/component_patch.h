#pragma once

#include <cstdint>
#include <string_view>

#include "persistence/nbt_tag.h"

// The checks that decide whether the system understands an item's component patch. They never
// fail: every check answers accepted or not, and the maximum stack size is meaningful only when
// accepted.
namespace loam {

struct PatchCheck {
  bool accepted = false;
  std::uint32_t max_stack_size = 0;

  friend bool operator==(const PatchCheck&, const PatchCheck&) = default;
};

// The patch against the item's own prototype.
PatchCheck item_prototype(std::string_view id, const NbtTag& components);
// A Compound of enchantment ids (any namespace, each once) to levels 1..255.
bool enchantment_levels_valid(const NbtTag& value);
// `item_prototype` with well-formed enchantment maps of any ids set aside.
PatchCheck item_prototype_with_enchantments(std::string_view id, const NbtTag& components);

struct ComponentPatch {
  // The check every producer of stacks uses: the prototype with enchantments, else the equipment rules.
  static PatchCheck validate(std::string_view id, const NbtTag& components);
};

}  // namespace loam
