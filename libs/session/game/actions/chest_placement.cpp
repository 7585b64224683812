/*
 * Places a held chest and, where the chosen state is half of a pair, turns the matching neighbour
 * into the other half. Everything that can refuse without touching the world is checked first, and
 * each refusal hands back the previous link's answer. After that the chest's record is registered,
 * the new block is written and then the partner, with the earlier steps taken back if a write is
 * refused. Block reads and writes use positions relative to the origin, while the chest records
 * are keyed by absolute position.
 */
#include "session/game/actions/chest_placement.h"

#include <cmath>
#include <string>
#include <utility>

#include "core/checked_position.h"
#include "session/blocks/block_entities.h"
#include "session/blocks/block_reads.h"
#include "session/blocks/chest_placement.h"
#include "session/game/state/loaded_game.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/player_placement.h"
#include "session/items/chest_components.h"
#include "session/items/saved_chest.h"
#include "world/block_traits.h"
#include "world/collision.h"

namespace loam {
namespace {

bool is_chest_name(std::string_view name) { return block_traits::classify(name).has(BlockFlag::Chest); }

// A missing property gives nullopt, which compares unequal to every value. A state without "type"
// is therefore handled as not single.
std::optional<std::string> property(const BlockState& state, std::string_view key) {
  const auto it = state.properties.find(std::string(key));
  if (it == state.properties.end()) return std::nullopt;
  return it->second;
}

}  // namespace

namespace chest_placement {

PlaceAnswer place_chest(LoadedGame& game, PlaceAnswer previous, const RayHit& hit) {
  if (previous.placed()) return previous;
  // 1, 2.
  const std::optional<placement::HeldStack> held = placement::held_stack(game, is_chest_name);
  if (!held || !held->stack->resolved()) return previous;
  const Result<ChestComponents> components = chest_components::read(held->stack->components);
  // Placing could not keep the contents of a filled chest item.
  if (!components || components->container != nullptr) return previous;
  const std::string name = held->stack->id;
  // 3, 4.
  const std::optional<placement::PlaceTarget> place = placement::place_target(game, hit, block_interaction_kind);
  if (!place) return previous;
  const IVec3 target = place->target.position;
  bool waterlogged = false;
  // Water is replaced by a waterlogged chest, but only when fluid_block_cache accepts that fluid
  // state; otherwise the placement is refused.
  if (game.world.world->traits(place->target.id).is(NamedBlock::Water)) {
    if (!placement::fluid_block_cache(game, place->target.id)) return previous;
    waterlogged = true;
  }
  // 5.
  const std::optional<IVec3> at = BlockReads(game).absolute_position(target);
  // A position that already has a chest placed in this session is refused before the saved data is
  // consulted.
  if (!at || game.chests.placed.contains(*at)) return previous;
  // The saved chunk may still list a chest at this position. Unless destroyed_saved says that it
  // is gone, the entry blocks the placement, and so does saved data that is absent or cannot be
  // read.
  if (!game.chests.destroyed_saved.contains(*at)) {
    const ChunkPos chunk = chunk_of(*at);
    const BlockEntityData* entities = game.world.world->chunk_block_entities(chunk);
    if (entities == nullptr) return previous;
    const Result<std::optional<SavedChest>> saved = read_chest_block_entities(*entities, chunk.x, chunk.z, *at, true);
    if (!saved || saved->has_value()) return previous;
  }
  // 6.
  if (!std::isfinite(game.player.yaw)) return previous;
  const IVec3 look = horizontal_of_index(yaw_facing_index(game.player.yaw));
  // 7.
  const ChestNeighbourReader read = [&](const IVec3& offset) -> std::optional<BlockState> {
    // An offset that overflows the position, or a block that cannot be read, is reported as no
    // neighbour and does not fail the placement.
    const std::optional<IVec3> n = checked_add(target, offset);
    if (!n) return std::nullopt;
    const std::optional<placement::ReadBlock> block = placement::read_full(game, *n);
    if (!block) return std::nullopt;
    return *block->state;
  };
  std::optional<BlockState> state =
      chest_placement_state(name, look, hit.face, game.player.actions.sneaking != 0, waterlogged, read);
  // 8.
  if (!state || !placement::shape_unobstructed(game, target, *state)) return previous;
  // 9.
  std::optional<std::pair<IVec3, BlockState>> partner;
  // A chest that is not single must find its partner again here: same block name and still
  // "single". A neighbour that already belongs to a pair is never taken over.
  if (property(*state, "type") != std::optional<std::string>("single")) {
    const std::optional<IVec3> offset = collision::chest_props(*state);
    if (!offset) return previous;
    const std::optional<IVec3> partner_at = checked_add(target, *offset);
    if (!partner_at) return previous;
    const std::optional<placement::ReadBlock> block = placement::read_full(game, *partner_at);
    if (!block || block->state->name != name) return previous;
    const std::optional<std::string> type = property(*block->state, "type");
    if (type != std::optional<std::string>("single")) return previous;
    BlockState joined = *block->state;
    // The halves carry opposite types: a new "left" chest turns its neighbour into "right", and
    // any other type turns it into "left". The neighbour's other properties are kept.
    joined.properties["type"] = property(*state, "type") == std::optional<std::string>("left") ? "right" : "left";
    partner.emplace(*partner_at, std::move(joined));
  }
  // 10.
  Result<SavedChest> record = saved_chest::read_items(name, *at, components->custom_name, nullptr, components->lock);
  // Last refusal before anything is changed, so no path above this point needs undo.
  if (!record) return previous;
  // 11.
  const BlockStateId id = intern_block_state(game, std::move(*state));
  // Kept so that the target can be written back if the partner's write is refused.
  const BlockStateId before = place->target.id;
  // From here the chest counts as placed although its block is not written yet, so every failing
  // path below must call undo.
  game.chests.placed.insert(*at);
  game.chests.records.insert_or_assign(*at, std::move(*record));
  const auto undo = [&] {
    game.chests.placed.erase(*at);
    game.chests.records.erase(*at);
  };
  // 12.
  if (!set_block_with_updates(game, target, id)) {
    undo();
    return previous;
  }
  // 13.
  if (partner) {
    const BlockStateId partner_id = intern_block_state(game, std::move(partner->second));
    if (!set_block_with_updates(game, partner->first, partner_id)) {
      // Without its partner the new block would be half of a pair standing alone, so the earlier
      // state is written back before the record is dropped.
      set_block_with_updates(game, target, before);
      undo();
      return previous;
    }
  }
  // 14, 15.
  placement::emit_block_place_event(game, target);
  // Nothing is taken from the stack in this function; the answer only carries the hand that
  // placed.
  return placement::answer_of(held->hand);
}

}  // namespace chest_placement
}  // namespace loam
