/*
 * Decides how breaking treats a block and how well the held stack mines it. Both answers depend on
 * installed tables as well as on the block, so missing data leads to a refusal or an empty result
 * in most branches. edge_chunks_full is a separate check on the neighbouring chunks.
 */
#include "session/blocks/uses/block_breaking.h"

#include <array>
#include <optional>

#include "session/blocks/growth/crops.h"
#include "session/residency/world_tables.h"
#include "world/block_traits.h"
#include "world/collision.h"

namespace loam {
namespace {

bool has_tool_component(const ItemStack& stack) { return stack.components.compound_get("voxelmoor:tool") != nullptr; }

}  // namespace

bool edge_chunks_full(const BlockReads& reads, const IVec3& position) {
  const std::optional<IVec3> at = reads.absolute_position(position);
  if (!at) return false;
  const auto neighbour_full = [&](const IVec3& d) {
    IVec3 n;
    if (__builtin_add_overflow(at->x, d.x, &n.x) || __builtin_add_overflow(at->z, d.z, &n.z)) return false;
    return reads.chunk_full_at(n.x, n.z);
  };
  // Chunks are 16 blocks wide, and the mask also works below zero: x = -1 gives 15, the last
  // column of its chunk. A corner block needs both side neighbours, but the diagonal chunk is not
  // asked for.
  if ((at->x & 15) == 15 && !neighbour_full(IVec3{1, 0, 0})) return false;
  if ((at->x & 15) == 0 && !neighbour_full(IVec3{-1, 0, 0})) return false;
  if ((at->z & 15) == 15 && !neighbour_full(IVec3{0, 0, 1})) return false;
  if ((at->z & 15) == 0 && !neighbour_full(IVec3{0, 0, -1})) return false;
  return true;
}

BreakFamily break_family(const BlockReads& reads, BlockStateId id, const BlockState& state) {
  const std::string_view name = state.name;
  const BlockTraits traits = reads.world.world->traits(id);
  const NamedBlock block = traits.kind;
  const auto valid = [](bool ok) { return ok ? BreakFamily::Special : BreakFamily::Invalid; };
  if (traits.is_stairs_kind()) return valid(reads.known_stairs_octants(id).has_value());
  // Without the installed set of asset ids, or with a name that isn't in it, a slab is Invalid
  // even when its state is sound.
  if (traits.is_slab_kind()) {
    const auto& known = reads.installed.blockstate_asset_ids;
    return valid(known && (*known)->contains(name) &&
                 collision::is_slab_or_stairs(state, traits) == OptionalBool::True);
  }
  if (traits.has(BlockFlag::Crop)) return valid(crop_kind_and_age(state).has_value());
  if (block == NamedBlock::Ladder) return valid(collision::ladder_props(state).has_value());
  if (block == NamedBlock::HoneyBlock || block == NamedBlock::Lodestone) return valid(state.properties.empty());
  // Snow is accepted without a look at its properties, unlike the families above, which must first
  // prove their state readable.
  if (block == NamedBlock::Snow || block == NamedBlock::SnowBlock) return BreakFamily::Special;
  return BreakFamily::General;
}

namespace block_breaking {

std::optional<ToolEvaluation> evaluate_held_tool(const WorldTables& installed, std::string_view block_name,
                                                 const std::optional<ItemStack>& held,
                                                 const std::optional<BlockMiningClass>& mining_class) {
  if (!mining_class) return std::nullopt;
  if (held && has_tool_component(*held)) {
    // A tool component can't be judged without the mining tags, so the result is empty here, while
    // a stack without one falls back to its plain mining speed below.
    if (!installed.mining_tags) return std::nullopt;
    return tools::tool_rule_speed(*mining_class, *held, block_name, **installed.mining_tags);
  }
  const ItemStack* stack = held ? &*held : nullptr;
  if (!installed.mining_tags) return tools::mining_speed(*mining_class, stack);
  const auto& flags = (*installed.mining_tags)->block_flags;
  const auto entry = flags.find(block_name);
  // Once tags are installed, a block without an entry gives no result; it does not fall back to
  // the untagged speed.
  if (entry == flags.end()) return std::nullopt;
  return tools::mining_evaluation(*mining_class, stack, entry->second);
}

}  // namespace block_breaking

}  // namespace loam
