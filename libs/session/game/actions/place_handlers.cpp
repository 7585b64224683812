/*
 * Places held blocks that need their own rules for target cell, state or side records. Handlers
 * that take a PlaceAnswer can be run in a row: one that finds a placed answer passes it on, and
 * one that declines returns `previous` unchanged. Most go from held stack to target cell, then to
 * block state and checks, and write to the world last. Banners and chests also keep data beside
 * the block, so their order of writes matters more. place_named_block works alone and answers with
 * the hand it used.
 */
#include "session/game/actions/place_handlers.h"

#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/checked_position.h"
#include "session/blocks/changes/attached_support.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/changes/cascade.h"
#include "session/blocks/containers/chest_placement.h"
#include "session/blocks/placement/attached_placement.h"
#include "session/blocks/placement/slabs_stairs.h"
#include "session/blocks/placement/switches.h"
#include "session/blocks/records/block_entities.h"
#include "session/blocks/redstone/redstone_lamp.h"
#include "session/entities/falling_block.h"
#include "session/entities/player_presence.h"
#include "session/game/state/loaded_game.h"
#include "session/game/world/block_change_cascade.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/player_placement.h"
#include "session/items/chest_components.h"
#include "session/items/item_ids.h"
#include "session/items/saved_chest.h"
#include "world/block_traits.h"
#include "world/button_table.h"
#include "world/collision.h"

namespace loam {
namespace place_handlers {
namespace {

// A missing key gives nullopt, which compares unequal to every value, so a chest state without
// "type" does not count as "single".
std::optional<std::string> property(const BlockState& state, std::string_view key) {
  const auto it = state.properties.find(std::string(key));
  if (it == state.properties.end()) return std::nullopt;
  return it->second;
}

bool is_switch_item(std::string_view id) {
  return id == "voxelmoor:lever" || button_table::button_block_id(id).has_value();
}

// Slabs and stairs compare the hit height to choose a half, and a NaN would make such comparisons
// false without any sign of failure.
bool finite_hit(const RayHit& hit) {
  return std::isfinite(hit.point[0]) && std::isfinite(hit.point[1]) && std::isfinite(hit.point[2]);
}

}  // namespace

// The state depends on both the clicked block and the target cell, so both must be readable before
// the look directions are worked out. The clicked face and kind go into that ordering as well as
// into the state choice.
PlaceAnswer place_ladder(LoadedGame& game, PlaceAnswer previous, const RayHit& hit) {
  if (previous.placed()) return previous;
  const std::optional<placement::HeldStack> held =
      placement::held_stack(*game.inventory, [](std::string_view id) { return id == "voxelmoor:ladder"; });
  if (!held || !placement::stack_check(*held->stack) || !BlockReads(game).is_known_block(held->stack->id))
    return previous;
  const std::optional<IVec3> target = placement::placement_position(BlockReads(game), hit);
  if (!target) return previous;
  const std::optional<ReadBlock> clicked = read_full(BlockReads(game), hit.block);
  const std::optional<ReadBlock> into = read_full(BlockReads(game), *target);
  if (!clicked || !into) return previous;
  const PlaceKind clicked_kind = placement_interaction_kind(*clicked->state, game.world.world->traits(clicked->id));
  const std::optional<std::array<IVec3, 6>> directions =
      nearest_looking_directions(game.player.yaw, game.player.pitch, hit.face, clicked_kind);
  if (!directions) return previous;
  std::optional<BlockState> state =
      ladder_placement_state(*directions, hit.face, clicked_kind, *clicked->state,
                             placement::is_water_source(BlockReads(game), into->id), BlockReads(game), *target);
  if (!state) return previous;
  const BlockStateId id = intern_block_state(StateTables(game), std::move(*state));
  // The obstruction test takes a state id, so the state is interned before it. The world is
  // written after the test, and a blocked cell stays as it was.
  if (!placement::shape_unobstructed(BlockReads(game), game.falling, game.player, *target, id)) return previous;
  return placement::place_with_event(BlockChangeContext(game).writes(), GameEventContext(game), *target, id,
                                     held->hand);
}

// Both blocks share one path because both are tested as a full cube. They differ in the lamp's
// "lit" property, which has to be known before the state is interned.
PlaceAnswer place_redstone_lamp_or_block(LoadedGame& game, PlaceAnswer previous, const RayHit& hit) {
  if (previous.placed()) return previous;
  const std::optional<placement::HeldStack> held = placement::held_stack(*game.inventory, [](std::string_view id) {
    return id == "voxelmoor:redstone_lamp" || id == "voxelmoor:redstone_block";
  });
  if (!held) return previous;
  const std::optional<placement::PlaceTarget> place =
      placement::place_target(BlockReads(game), hit, block_interaction_kind);
  if (!place) return previous;
  const IVec3& target = place->target.position;
  // The player is tested apart from the rest, because the next test is given the falling blocks
  // but not the player.
  if (player_box_intersects_cell(player_box_of(game.player), target)) return previous;
  const ShapeBox unit{0, 0, 0, 1, 1, 1};
  if (!placement::placement_unobstructed(BlockReads(game), game.falling.blocks, target, std::span(&unit, 1)))
    return previous;
  BlockState state{held->stack->id, {}};
  if (held->stack->id == "voxelmoor:redstone_lamp") {
    // The lamp asks with its own cell planned as air, so the block it replaces cannot power it.
    const OptionalBool power = planned_neighbour_signal(target, target, *game.world.world->state(game.blocks.air),
                                                        game.world.world->traits(game.blocks.air), SignalReads(game));
    // None means the signal could not be worked out. The lamp is then not placed, since either
    // value of "lit" would be a guess.
    if (power == OptionalBool::None) return previous;
    state.properties["lit"] = power == OptionalBool::True ? "true" : "false";
  }
  return placement::place_with_event(BlockChangeContext(game).writes(), GameEventContext(game), target,
                                     intern_block_state(StateTables(game), std::move(state)), held->hand);
}

// Works in two steps: pick the cell, then count the layers it will hold. Clicking the top of a
// 3-layer snow block keeps that cell as the target and writes 4 layers. Clicking its side moves to
// the neighbour, where a replaceable block other than snow gives 1 layer and 2 layers of snow
// become 3.
PlaceAnswer place_snow_layer(LoadedGame& game, PlaceAnswer previous, const RayHit& hit) {
  if (previous.placed()) return previous;
  const std::optional<placement::HeldStack> held =
      placement::held_stack(*game.inventory, [](std::string_view id) { return id == "voxelmoor:snow"; });
  if (!held) return previous;
  const std::optional<ReadBlock> clicked = read_full(BlockReads(game), hit.block);
  if (!clicked) return previous;
  std::optional<IVec3> target;
  bool replaces = false;
  if (!game.world.world->traits(clicked->id).is(NamedBlock::Snow)) {
    const PlaceKind kind = block_interaction_kind(*clicked->state, game.world.world->traits(clicked->id));
    // An unclassified block declines here, because it is unknown whether the snow belongs in this
    // cell or beside it.
    if (kind == PlaceKind::Unclassified) return previous;
    replaces = kind == PlaceKind::Replaceable;
    target = replaces ? std::optional(hit.block) : checked_add(hit.block, hit.face);
  } else {
    const std::optional<std::uint8_t> layers = collision::snow_layers(*clicked->state);
    if (!layers) return previous;
    // Eight layers fill the cell, so a click on top of a full one moves to the cell above. With 7
    // or fewer, the top face adds to the clicked block itself.
    replaces = *layers <= 7 && hit.face == kUp;
    target = replaces ? std::optional(hit.block) : checked_add(hit.block, hit.face);
  }
  if (!target) return previous;
  const std::optional<ReadBlock> into = read_full(BlockReads(game), *target);
  if (!into) return previous;
  std::uint8_t count = 1;
  if (!game.world.world->traits(into->id).is(NamedBlock::Snow)) {
    // The target is read afresh because it may be the neighbour of the clicked block, whose kind
    // has not been looked at yet.
    if (block_interaction_kind(*into->state, game.world.world->traits(into->id)) != PlaceKind::Replaceable)
      return previous;
  } else {
    const std::optional<std::uint8_t> layers = collision::snow_layers(*into->state);
    // A neighbour that already has 8 layers cannot take another, so `count` stays within 2 to 8 on
    // this branch.
    if (!layers || *layers >= 8 || (replaces && hit.face != kUp)) return previous;
    count = static_cast<std::uint8_t>(*layers + 1);
  }
  // An undetermined answer declines just as a plain no does.
  if (cascade::snow_layer_can_survive(BlockReads(game), *target) != OptionalBool::True) return previous;
  const BlockStateId id =
      intern_block_state(StateTables(game), BlockState{"voxelmoor:snow", {{"layers", std::to_string(count)}}});
  if (!placement::shape_unobstructed(BlockReads(game), game.falling, game.player, *target, id)) return previous;
  return placement::place_with_event(BlockChangeContext(game).writes(), GameEventContext(game), *target, id,
                                     held->hand);
}

PlaceAnswer place_honey_block(LoadedGame& game, PlaceAnswer previous, const RayHit& hit) {
  if (previous.placed()) return previous;
  const std::optional<placement::HeldStack> held =
      placement::held_stack(*game.inventory, [](std::string_view id) { return id == "voxelmoor:honey_block"; });
  if (!held || !placement::stack_check(*held->stack)) return previous;
  const std::optional<placement::PlaceTarget> place =
      placement::place_target(BlockReads(game), hit, block_interaction_kind);
  if (!place) return previous;
  // Honey has no properties to choose, so neither the look direction nor the hit height matters.
  // Its own shape is still tested against the target cell.
  const BlockStateId id = intern_block_state(StateTables(game), BlockState{"voxelmoor:honey_block", {}});
  if (!placement::shape_unobstructed(BlockReads(game), game.falling, game.player, place->target.position, id))
    return previous;
  return placement::place_with_event(BlockChangeContext(game).writes(), GameEventContext(game), place->target.position,
                                     id, held->hand);
}

// A banner is a block plus a block entity. The entity, the chunk's updated record and the block
// state are all prepared first, so nothing can decline once the block has been written.
PlaceAnswer place_banner(LoadedGame& game, PlaceAnswer previous, const RayHit& hit) {
  if (previous.placed()) return previous;
  const std::optional<placement::HeldStack> held = placement::held_stack(*game.inventory, item_ids::is_banner_id);
  if (!held) return previous;
  const std::optional<placement::PlaceTarget> place =
      placement::place_target(BlockReads(game), hit, block_interaction_kind);
  if (!place) return previous;
  const IVec3& target = place->target.position;
  // Block changes use the origin-relative `target`, while the entity and the chunk lookup need the
  // world position, so both are kept.
  const std::optional<IVec3> at = BlockReads(game).absolute_position(target);
  if (!at) return previous;
  Result<NbtTag> entity = banner_block_entity_from_item(held->stack->id, held->stack->components, *at);
  if (!entity) return previous;
  const ChunkPos chunk = chunk_of(*at);
  const BlockEntityData* record = game.world.world->chunk_block_entities(chunk);
  if (record == nullptr) return previous;
  // The addition gives a new record and leaves the stored one alone, so a later decline needs no
  // undoing.
  Result<BlockEntityData> updated = add_banner_block_entity(*record, chunk.x, chunk.z, *entity);
  if (!updated) return previous;
  std::optional<BlockState> state = banner_placement_state(held->stack->id, game.player.yaw, game.player.pitch,
                                                           hit.face, place->clicked_kind, target, BlockReads(game));
  if (!state) return previous;
  const BlockStateId id = intern_block_state(StateTables(game), std::move(*state));
  // The write and the place event are separate calls here, so that the entity and the chunk record
  // are stored before the event goes out.
  if (!pipeline::set_with_updates(BlockChangeContext(game).writes(), target, id)) return previous;
  game.changes.placed_banner_entities.insert_or_assign(*at, std::move(*entity));
  // The override is kept per chunk and replaces any earlier one, which is why `updated` was built
  // from the chunk's current record.
  game.world_mut().block_entity_overrides[chunk] = std::move(*updated);
  placement::emit_block_place_event(GameEventContext(game), target);
  return placement::answer_of(held->hand);
}

// Takes world positions, unlike the handlers above, and places a block without properties. The
// stack in the hit's slot must carry exactly this name and not be empty. On success the answer is
// that slot's kind, and nullopt means nothing was placed.
std::optional<ItemSlotKind> place_named_block(LoadedGame& game, const BlockHit& hit, std::string_view block_name) {
  const ItemStack* stack = game.inventory->slot(hit.slot_kind, hit.slot_index);
  if (!stack || stack->id != block_name || stack->count == 0) return std::nullopt;
  if (!BlockReads(game).chunk_full_at(hit.position.x, hit.position.z)) return std::nullopt;
  const PlaceKind hit_kind = interaction_kind(BlockReads(game), BlockReads(game).block_at(hit.position));
  std::optional<IVec3> target;
  // A solid block sends the placement to the cell at its clicked face, and a replaceable one gives
  // up its own cell. Other kinds leave the target empty and decline.
  if (hit_kind == PlaceKind::Solid) {
    target = checked_add(hit.position, hit.face);
  } else if (hit_kind == PlaceKind::Replaceable) {
    target = hit.position;
  }
  if (!target) return std::nullopt;
  // This matters for the neighbour case: clicking the top of a solid block at y 64 targets y 65,
  // which must itself be replaceable.
  if (interaction_kind(BlockReads(game), BlockReads(game).block_at(*target)) != PlaceKind::Replaceable)
    return std::nullopt;
  // The player's box is compared in origin-relative coordinates, so the world position is
  // converted for that one test.
  const std::optional<IVec3> local = local_from_world(game.world, *target);
  if (!local) return std::nullopt;
  const bool overlaps = player_box_intersects_cell(player_box_of(game.player), *local);
  if (overlaps || !placement_unobstructed_at(BlockReads(game), game.falling, *target, 1.0)) return std::nullopt;
  if (!place_block_at_world(StateTables(game), BlockChangeContext(game).writes(), GameEventContext(game), *target,
                            BlockState{std::string(block_name), {}}))
    return std::nullopt;
  return hit.slot_kind;
}

// Asks twice whether slabs can merge: first for the clicked block, which picks the cell, then for
// the block in that cell, which decides between a single and a double slab. The second question is
// needed because the neighbour may hold a matching slab even when the clicked block does not
// merge.
PlaceAnswer place_slab(LoadedGame& game, PlaceAnswer previous, const RayHit& hit) {
  if (previous.placed()) return previous;
  const std::optional<placement::HeldStack> held =
      placement::held_stack(*game.inventory, [](std::string_view id) { return slab_kind(id).has_value(); });
  if (!held || !placement::stack_check(*held->stack) || !BlockReads(game).is_known_block(held->stack->id) ||
      !finite_hit(hit))
    return previous;
  const std::string& item = held->stack->id;
  const double hit_y = hit.point[1];
  const std::optional<ReadBlock> clicked = read_full(BlockReads(game), hit.block);
  if (!clicked) return previous;
  // Whether the slab goes into the clicked block itself: by merging with a slab of its kind, or by
  // replacing a block a placement replaces.
  const auto replaces_clicked = [](PlaceKind kind) {
    // An unclassified block maps to None rather than False. False would move the slab to the next
    // cell on the strength of an unknown answer.
    return kind == PlaceKind::Unclassified ? OptionalBool::None : to_optional_bool(kind == PlaceKind::Replaceable);
  };
  const BlockTraits clicked_traits = game.world.world->traits(clicked->id);
  const OptionalBool m1 =
      clicked->state->name == item
          ? slab_can_merge(*clicked->state, clicked_traits, item, true, hit.face, hit_y, hit.block.y)
          : replaces_clicked(placement_interaction_kind(*clicked->state, clicked_traits));
  if (m1 == OptionalBool::None) return previous;
  // True keeps the clicked cell and False steps across the clicked face. An overflowing step
  // leaves no target and declines.
  const std::optional<IVec3> target =
      m1 == OptionalBool::True ? std::optional(hit.block) : checked_add(hit.block, hit.face);
  if (!target) return previous;
  const std::optional<ReadBlock> into = read_full(BlockReads(game), *target);
  if (!into) return previous;
  bool double_slab = false;
  const BlockTraits into_traits = game.world.world->traits(into->id);
  if (into->state->name != item) {
    if (placement_interaction_kind(*into->state, into_traits) != PlaceKind::Replaceable) return previous;
  } else {
    // The height is now measured against the target's own y. For a block at y 64 clicked on its
    // top face, that is 65 and not 64.
    if (slab_can_merge(*into->state, into_traits, item, m1 == OptionalBool::True, hit.face, hit_y, target->y) !=
        OptionalBool::True)
      return previous;
    double_slab = true;
  }
  std::optional<BlockState> state = slab_placement_state(
      item, hit.face, hit_y, target->y, placement::is_water_source(BlockReads(game), into->id), double_slab);
  if (!state) return previous;
  const BlockStateId id = intern_block_state(StateTables(game), std::move(*state));
  if (!placement::shape_unobstructed(BlockReads(game), game.falling, game.player, *target, id)) return previous;
  return placement::place_with_event(BlockChangeContext(game).writes(), GameEventContext(game), *target, id,
                                     held->hand);
}

// Facing is derived from the yaw and the half from the hit height, so both must be finite. The
// state choice can also read the blocks around the target.
PlaceAnswer place_stairs(LoadedGame& game, PlaceAnswer previous, const RayHit& hit) {
  if (previous.placed()) return previous;
  const std::optional<placement::HeldStack> held = placement::held_stack(*game.inventory, loam::stairs_kind);
  if (!held || !placement::stack_check(*held->stack) || !BlockReads(game).is_known_block(held->stack->id))
    return previous;
  if (!std::isfinite(game.player.yaw) || !finite_hit(hit)) return previous;
  const std::optional<IVec3> target = placement::placement_position(BlockReads(game), hit);
  if (!target) return previous;
  const std::optional<ReadBlock> into = read_full(BlockReads(game), *target);
  if (!into) return previous;
  std::optional<BlockState> state =
      stairs_placement_state(held->stack->id, game.player.yaw, hit.face, hit.point[1], target->y,
                             placement::is_water_source(BlockReads(game), into->id), BlockReads(game), *target);
  if (!state) return previous;
  const BlockStateId id = intern_block_state(StateTables(game), std::move(*state));
  if (!placement::shape_unobstructed(BlockReads(game), game.falling, game.player, *target, id)) return previous;
  return placement::place_with_event(BlockChangeContext(game).writes(), GameEventContext(game), *target, id,
                                     held->hand);
}

// Checks everything it can before the first write, then registers the chest, sets its block and
// joins a neighbouring chest if the chosen state calls for one. Two block writes can be needed, so
// this handler has to take back its own changes when one fails.
PlaceAnswer place_chest(LoadedGame& game, PlaceAnswer previous, const RayHit& hit) {
  if (previous.placed()) return previous;
  // 1, 2.
  const std::optional<placement::HeldStack> held = placement::held_stack(*game.inventory, block_traits::is_chest);
  if (!held || !held->stack->resolved()) return previous;
  const Result<ChestComponents> components = chest_components::read(held->stack->components);
  // Placing could not keep the contents of a filled chest item.
  if (!components || components->container != nullptr) return previous;
  const std::string name = held->stack->id;
  // 3, 4.
  const std::optional<placement::PlaceTarget> place =
      placement::place_target(BlockReads(game), hit, block_interaction_kind);
  if (!place) return previous;
  const IVec3 target = place->target.position;
  bool waterlogged = false;
  if (game.world.world->traits(place->target.id).is(NamedBlock::Water)) {
    // A water cell makes the chest waterlogged, but it declines if the fluid lookup has no answer
    // for that water state.
    if (!placement::fluid_block_cache(BlockReads(game), place->target.id)) return previous;
    waterlogged = true;
  }
  // 5.
  const std::optional<IVec3> at = BlockReads(game).absolute_position(target);
  if (!at || game.chests.placed.contains(*at)) return previous;
  // Saved chunk data may still list a chest here. That blocks the placement unless the position is
  // marked as destroyed, in which case the saved entry is ignored. Data that cannot be read also
  // declines.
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
  const ChestNeighbourReader read = [&](const IVec3& offset) -> std::optional<ChestNeighbour> {
    const std::optional<IVec3> n = checked_add(target, offset);
    if (!n) return std::nullopt;
    const std::optional<ReadBlock> block = read_full(BlockReads(game), *n);
    if (!block) return std::nullopt;
    return ChestNeighbour{*block->state, game.world.world->traits(block->id)};
  };
  std::optional<BlockState> state =
      chest_placement_state(name, look, hit.face, game.player.actions.sneaking != 0, waterlogged, read);
  // 8.
  if (!state) return previous;
  const BlockStateId id = intern_block_state(StateTables(game), *state);
  if (!placement::shape_unobstructed(BlockReads(game), game.falling, game.player, target, id)) return previous;
  // 9.
  std::optional<std::pair<IVec3, BlockState>> partner;
  // Any type other than "single" means the new chest forms a pair. The neighbour must then be
  // found, have the same name and still be single, or nothing is placed.
  if (property(*state, "type") != std::optional<std::string>("single")) {
    // The direction to the partner comes from the new chest's own state, so it agrees with the
    // half that was chosen.
    const std::optional<IVec3> offset = collision::chest_props(*state, game.world.world->traits(id));
    if (!offset) return previous;
    const std::optional<IVec3> partner_at = checked_add(target, *offset);
    if (!partner_at) return previous;
    const std::optional<ReadBlock> block = read_full(BlockReads(game), *partner_at);
    if (!block || block->state->name != name) return previous;
    const std::optional<std::string> type = property(*block->state, "type");
    if (type != std::optional<std::string>("single")) return previous;
    BlockState joined = *block->state;
    // The halves must be opposites: a new "left" turns the neighbour into "right", and otherwise
    // the neighbour becomes "left".
    joined.properties["type"] = property(*state, "type") == std::optional<std::string>("left") ? "right" : "left";
    partner.emplace(*partner_at, std::move(joined));
  }
  // 10.
  Result<SavedChest> record = saved_chest::read_items(name, *at, components->custom_name, nullptr, components->lock);
  if (!record) return previous;
  // 11.
  const BlockStateId before = place->target.id;
  // The chest is registered ahead of its block, so code that runs during the block write already
  // finds it. The position was checked to be absent from `placed`, so erasing it restores that
  // set.
  game.chests.placed.insert(*at);
  game.chests.records.insert_or_assign(*at, std::move(*record));
  const auto undo = [&] {
    game.chests.placed.erase(*at);
    game.chests.records.erase(*at);
  };
  // 12.
  if (!pipeline::set_with_updates(BlockChangeContext(game).writes(), target, id)) {
    undo();
    return previous;
  }
  // 13.
  if (partner) {
    const BlockStateId partner_id = intern_block_state(StateTables(game), std::move(partner->second));
    // The partner changes second. If that fails, the first cell is written back to its old id and
    // the chest's entries are dropped before declining.
    if (!pipeline::set_with_updates(BlockChangeContext(game).writes(), partner->first, partner_id)) {
      pipeline::set_with_updates(BlockChangeContext(game).writes(), target, before);
      undo();
      return previous;
    }
  }
  // 14, 15.
  placement::emit_block_place_event(GameEventContext(game), target);
  return placement::answer_of(held->hand);
}

// Tries the six neighbours in look order and attaches to the first one with a sturdy face. A
// failure to read or judge a neighbour ends the search, because skipping it could attach the
// switch to a less preferred side.
PlaceAnswer place_lever_or_button(LoadedGame& game, PlaceAnswer previous, const RayHit& hit) {
  if (previous.placed()) return previous;
  const std::optional<placement::HeldStack> held = placement::held_stack(*game.inventory, is_switch_item);
  if (!held) return previous;
  // A lever's item and block share one id, while a button's block id comes from the table.
  // is_switch_item has already accepted the stack, so that lookup has a value.
  const std::string name = held->stack->id == "voxelmoor:lever"
                               ? held->stack->id
                               : std::string(*button_table::button_block_id(held->stack->id));
  const std::optional<placement::PlaceTarget> place =
      placement::place_target(BlockReads(game), hit, block_interaction_kind);
  if (!place) return previous;
  const std::optional<std::array<IVec3, 6>> directions =
      nearest_looking_directions(game.player.yaw, game.player.pitch, hit.face, place->clicked_kind);
  if (!directions) return previous;
  for (const IVec3& q : *directions) {
    const std::optional<IVec3> at = checked_add(place->target.position, q);
    if (!at) return previous;
    const std::optional<ReadBlock> support = read_full(BlockReads(game), *at);
    if (!support) return previous;
    // The support's face that matters is the one turned back to the switch. With q = (0, -1, 0)
    // the support lies below and its top face, (0, 1, 0), is tested.
    const IVec3 from_support{-q.x, -q.y, -q.z};
    const Sturdiness sturdy =
        collision::face_is_sturdy(*support->state, game.world.world->traits(support->id), from_support);
    // A face known not to be sturdy moves on to the next direction, while an undetermined one
    // stops the whole attempt.
    if (sturdy == Sturdiness::NotSturdy) continue;
    if (sturdy == Sturdiness::Undetermined) return previous;
    std::optional<BlockState> state = attached_switch_state(name, from_support, game.player.yaw);
    if (!state) return previous;
    return placement::place_with_event(BlockChangeContext(game).writes(), GameEventContext(game),
                                       place->target.position, intern_block_state(StateTables(game), std::move(*state)),
                                       held->hand);
  }
  // Reached when none of the six neighbours offers a sturdy face.
  return previous;
}

}  // namespace place_handlers
}  // namespace loam
