/*
 * Answers whether a chunk holds a changed chest, lends out a world's block loot tables, and turns
 * rolled loot drops into item stacks. The three functions share no state. The conversion is all or
 * nothing: one drop that cannot become a stack fails the whole list.
 */
#include "session/blocks/records/block_loot.h"

#include <fmt/format.h>

#include <limits>
#include <string>
#include <utility>

#include "core/error.h"
#include "session/items/component_patch.h"
#include "session/residency/world_tables.h"

namespace loam {

bool chunk_has_changed_chest(const std::map<IVec3, SavedChest>& records, std::int32_t chunk_x, std::int32_t chunk_z) {
  for (const auto& [position, record] : records) {
    if (chunk_of(position) == ChunkPos{chunk_x, chunk_z} && saved_chest::is_changed(record)) return true;
  }
  return false;
}

const BlockLootTables* installed_loot_tables(const WorldTables& installed) {
  return installed.block_loot_tables ? &**installed.block_loot_tables : nullptr;
}

namespace block_loot {

Result<std::vector<ItemStack>> drops_to_stacks(std::span<const LootDrop> drops) {
  std::vector<ItemStack> stacks;
  for (const LootDrop& drop : drops) {
    // Skipped before validation, so a zero count passes even for an unsupported item.
    if (drop.count == 0) continue;
    const std::string id = drop.item.to_string();
    const NbtTag components{NbtCompound{}};
    const PatchCheck check = ComponentPatch::validate(id, components);
    if (!check.accepted) return fail(fmt::format("unsupported dropped item {}", id));
    // The cast to a signed count would wrap above 2147483647, so a count of 2147483648 yields no
    // stack and ends in the error below.
    std::optional<ItemStack> stack =
        drop.count > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())
            ? std::nullopt
            : ItemStack::make(id, static_cast<std::int32_t>(drop.count), check.max_stack_size, components);
    if (!stack) return fail(fmt::format("invalid dropped item {}", id));
    stacks.push_back(std::move(*stack));
  }
  return stacks;
}

}  // namespace block_loot

}  // namespace loam
