/*
 * Steps shared by the handlers that place blocks for the player: choosing the held stack, testing
 * the space, writing the block with its event, and replacing covered soil by dirt. Block targets
 * are relative to the world origin, and emit_player_block_event converts them to absolute
 * positions for the sensors. Failure is reported through an empty or false result, so a handler
 * has to check each step before the next.
 */
#include "session/game/world/player_placement.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "session/blocks/changes/block_reads.h"
#include "session/blocks/changes/cascade.h"
#include "session/blocks/changes/game_events.h"
#include "session/blocks/uses/block_use_tools.h"
#include "session/entities/falling_block.h"
#include "session/entities/player_presence.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/resident_entities.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/game_event_emission.h"
#include "world/collision.h"

namespace loam {
namespace {

constexpr std::string_view kDirtId = "voxelmoor:dirt";
constexpr std::string_view kDirtPathId = "voxelmoor:dirt_path";

}  // namespace

namespace placement {

std::optional<HeldStack> held_stack(const PlayerInventory& inventory, bool (*accepts)(std::string_view)) {
  const HandChoice hand = held_item_is_tool_like(inventory);
  const ItemStack* stack = inventory.slot(hand.kind, hand.index);
  if (stack == nullptr || stack->count == 0 || !accepts(stack->id)) return std::nullopt;
  // The result points into the inventory rather than copying the stack, so it must not outlive a
  // change to that slot.
  return HeldStack{hand, stack};
}

bool shape_unobstructed(const BlockReads& reads, const FallingBlockStore& falling, const PlayerState& player,
                        const IVec3& target, BlockStateId state) {
  const BlockState* block = reads.world.world->state(state);
  if (block == nullptr) return false;
  const std::optional<CollisionShape> shape = collision::collision_shape(*block, reads.world.world->traits(state));
  // A state or shape that cannot be determined counts as obstructed.
  if (!shape) return false;
  if (!placement_unobstructed(reads, falling.blocks, target, *shape)) return false;
  return !player_box_intersects_shape(player_box_of(player), *shape, target);
}

PlaceAnswer place_with_event(BlockWrites& writes, const GameEventContext& events, const IVec3& target,
                             BlockStateId state, const HandChoice& hand) {
  // A refused write yields a default answer, so the hand is reported only for a block that was
  // really placed.
  if (!place_block_with_event(writes, events, target, state)) return PlaceAnswer{};
  return answer_of(hand);
}

void emit_block_place_event(const GameEventContext& events, const IVec3& relative) {
  // Reads the block back from the world, so this must run after the placement; in a chunk that is
  // not full no event is sent.
  const auto [loaded, id] = events.signals.full_chunk_block_at(relative);
  if (!loaded) return;
  placement::emit_player_block_event(events, "voxelmoor:block_place", relative, id);
}

std::optional<std::string_view> placed_soil_block(const BlockReads& reads, const PushedEntities& pushed,
                                                  const IVec3& target, std::string_view name) {
  // Other blocks keep their name without a look at the world. The returned view is either `name`
  // itself or a constant, so the caller's text must outlive it.
  if (!is_low_soil(name)) return name;
  // At the highest y value, adding 1 for the block above would overflow.
  if (target.y == std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  const std::optional<ReadBlock> above = read_full(reads, {target.x, target.y + 1, target.z});
  if (!above) return std::nullopt;
  const SoilKind soil = name == kDirtPathId ? SoilKind::DirtPath : SoilKind::Farmland;
  const OptionalBool covers =
      covers_soil(reads.installed.farmland_maintenance_tag, reads.installed.blockstate_asset_ids, soil, above->state,
                  reads.world.world->traits(above->id));
  if (covers == OptionalBool::None) return std::nullopt;
  if (covers == OptionalBool::False) return name;
  // Only a dirt path that turns to dirt pushes entities out; farmland turns to dirt without it.
  if (soil == SoilKind::DirtPath) push_entities_out_of_blocks(pushed, target);
  return kDirtId;
}

}  // namespace placement

void placement::emit_player_block_event(const GameEventContext& events, std::string_view event, const IVec3& relative,
                                        BlockStateId affected) {
  // Without sensors or vibration tags there is nothing to deliver, so the position and state
  // lookups are skipped.
  if (events.residency.sculk.sensors.empty() || !events.signals.installed.vibration_tags) return;
  const std::optional<IVec3> at = events.signals.absolute_position(relative);
  const BlockState* state = events.signals.world.world->state(affected);
  if (!at || state == nullptr) return;
  const EventSource source{static_cast<std::uint8_t>(events.player.game_mode == GameMode::Spectator ? 1 : 0),
                           static_cast<std::uint8_t>(events.player.actions.sneaking != 0 ? 1 : 0), 0};
  game_events::emit_game_event(events, event, DVec3{at->x + 0.5, at->y + 0.5, at->z + 0.5},
                               game_events::player_entity(events.player), source, std::string_view(state->name));
}

}  // namespace loam
