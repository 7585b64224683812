/*
 * Answers two questions asked before a block is broken: whether its name is on the operator list,
 * and whether the chunks next to it are full.
 */
#include "session/blocks/block_breaking.h"

#include <array>
#include <optional>

namespace loam {
namespace {

constexpr std::array<std::string_view, 7> kOperatorBlocks = {
    "voxelmoor:jigsaw",
    "voxelmoor:test_block",
    "voxelmoor:command_block",
    "voxelmoor:structure_block",
    "voxelmoor:chain_command_block",
    "voxelmoor:test_instance_block",
    "voxelmoor:repeating_command_block",
};

}  // namespace

bool is_operator_block(std::string_view name) {
  for (std::string_view id : kOperatorBlocks) {
    if (id == name) return true;
  }
  return false;
}

bool edge_chunks_full(const BlockReads& reads, const IVec3& position) {
  const std::optional<IVec3> at = reads.absolute_position(position);
  if (!at) return false;
  const auto neighbour_full = [&](const IVec3& d) {
    IVec3 n;
    // A neighbour beyond 32 bits counts as not full.
    if (__builtin_add_overflow(at->x, d.x, &n.x) || __builtin_add_overflow(at->z, d.z, &n.z)) return false;
    return reads.chunk_full_at(n.x, n.z);
  };
  // The low four bits give the place within a 16-wide chunk, for negative coordinates too: -1 & 15
  // is 15, so x = -1 asks about x = 0. A corner block needs two neighbours, an inner block none.
  if ((at->x & 15) == 15 && !neighbour_full(IVec3{1, 0, 0})) return false;
  if ((at->x & 15) == 0 && !neighbour_full(IVec3{-1, 0, 0})) return false;
  if ((at->z & 15) == 15 && !neighbour_full(IVec3{0, 0, 1})) return false;
  if ((at->z & 15) == 0 && !neighbour_full(IVec3{0, 0, -1})) return false;
  return true;
}

}  // namespace loam
