/*
 * Maps a block to the single-item stack that picking it yields. Plain ids are answered first, then
 * switches, shaped families such as doors and fences, slabs and stairs, and last a short list of
 * named blocks; a block that none of these accepts gives none. Banners take another path, because
 * their stack is built from the block entity record in the chunk.
 */
#include "session/blocks/uses/pick_block.h"

#include <string>
#include <utility>

#include "session/blocks/records/block_entities.h"
#include "session/blocks/redstone/redstone_lamp.h"
#include "session/items/item_defaults.h"
#include "world/block_traits.h"
#include "world/block_world.h"
#include "world/collision.h"
#include "world/plain_blocks.h"

namespace loam {
namespace {

constexpr std::uint32_t kBlockKindStack = 64;

std::optional<ItemStack> named_stack(const std::string& name) {
  const std::optional<std::uint32_t> max = item_defaults::default_max_stack_size(name);
  // An item without a known maximum, or with one outside 1 to 99, gives no stack.
  if (!max || name.empty() || *max < 1 || *max > 99) return std::nullopt;
  return ItemStack::make(name, 1, *max, NbtCompound{});
}

bool accepted_by_name(const BlockState& s, const BlockTraits& traits) {
  if (traits.is(NamedBlock::Snow)) return collision::snow_layers(s).has_value();
  if (traits.has(BlockFlag::Chest)) return collision::collision_shape(s, traits).has_value();
  if (traits.is(NamedBlock::Lodestone) || traits.is(NamedBlock::SnowBlock) || traits.is(NamedBlock::HoneyBlock) ||
      traits.is(NamedBlock::RedstoneBlock))
    return s.properties.empty();
  if (traits.is(NamedBlock::RedstoneLamp)) return redstone_lamp::redstone_lamp_lit_state(s) != OptionalBool::None;
  return false;
}

}  // namespace

std::optional<ItemStack> pick_block_stack(const BlockState& s, const BlockTraits& traits) {
  const std::string& n = s.name;
  // Plain ids are accepted by name alone, so the state's properties are not looked at.
  if (plain_blocks::is_plain_block_id(n)) return ItemStack::make(n, 1, kBlockKindStack, NbtCompound{});
  if (traits.switch_block) {
    // A switch state without an outline ends here and does not fall through to the later rules.
    if (!collision::outline_shape(s, traits)) return std::nullopt;
    return named_stack(n);
  }
  if (collision::ladder_props(s) || collision::fence_family(s, traits) != OptionalBool::None ||
      collision::fence_gate_props(s, traits) != OptionalBool::None ||
      collision::door_props(s, traits) != OptionalBool::None ||
      collision::trapdoor_props(s, traits) != OptionalBool::None)
    return named_stack(n);
  if (traits.is_stairs_kind() || traits.is_slab_kind()) {
    if (collision::is_slab_or_stairs(s, traits) != OptionalBool::True) return std::nullopt;
    return named_stack(n);
  }
  if (!accepted_by_name(s, traits)) return std::nullopt;
  return named_stack(n);
}

Result<std::optional<ItemStack>> banner_pick_stack(const GameWorld& world, std::string item_id, const IVec3& position) {
  // The shift rounds down, so x = -1 falls in chunk -1 and x = 16 in chunk 1. A missing chunk or
  // record is a success that holds none; an error comes from reading the banner's components.
  if (!world.world->chunks.contains(ChunkPos{position.x >> 4, position.z >> 4})) return std::optional<ItemStack>{};
  const ChunkPos chunk = chunk_of(position);
  const BlockEntityData* record = world.world->chunk_block_entities(chunk);
  if (record == nullptr) return std::optional<ItemStack>{};
  ItemStack stack = LOAM_TRY(banner_item_components(*record, chunk.x, chunk.z, position, std::move(item_id)));
  return std::optional<ItemStack>(std::move(stack));
}

}  // namespace loam
