#pragma once

#include "persistence/nbt_tag.h"

namespace loam {

// Equality of NBT values by meaning, beside the bitwise `operator==` that the codec keeps: Float and
// Double compare as numbers (NaN unequal to itself, 0.0 equal to -0.0); everything else by kind and
// content, lists by element type too, compounds entry by entry in stored order.
bool nbt_eq(const NbtTag& a, const NbtTag& b);

}  // namespace loam
