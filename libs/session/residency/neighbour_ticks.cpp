/*
 * Resolves the name through the shared block table first, so falling kinds are chosen by enum
 * value and other blocks give none.
 */
#include "session/residency/neighbour_ticks.h"

#include "core/checked_position.h"
#include "world/block_traits.h"

namespace loam::neighbour_ticks {

std::optional<std::uint8_t> falling_kind(std::string_view name) {
  switch (block_traits::saved_named_block(name)) {
    case NamedBlock::Sand: return 0;
    case NamedBlock::RedSand: return 1;
    case NamedBlock::Gravel: return 2;
    default: return std::nullopt;
  }
}

}  // namespace loam::neighbour_ticks
