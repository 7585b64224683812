/*
 * Matches a block name against dirt, coarse dirt and rooted dirt, nothing else.
 */
#include "session/blocks/growth/mud.h"

#include "world/block_traits.h"

namespace loam {

bool convertible_to_mud(std::string_view block_name) {
  return block_traits::named_any(block_name, {NamedBlock::Dirt, NamedBlock::CoarseDirt, NamedBlock::RootedDirt});
}
}  // namespace loam
