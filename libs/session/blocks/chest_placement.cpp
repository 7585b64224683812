/*
 * Places a chest from the player's hand and works out whether it joins a neighbour into a double
 * chest. chest_placement_state chooses facing and type from the look direction, the clicked face
 * and neighbours supplied by a reader callback, so it needs no world of its own.
 * LoadedGame::place_chest supplies that reader, checks the target, and only then changes the
 * world: first the chest's record, then its block, then the partner's type. A refusal returns the
 * previous answer, and failed block writes undo the bookkeeping.
 */
#include "session/blocks/chest_placement.h"

#include <cmath>
#include <string>
#include <utility>

#include "core/checked_position.h"
#include "core/saturating.h"
#include "session/blocks/placement.h"
#include "session/game/loaded_game.h"
#include "session/items/chest_components.h"
#include "session/items/saved_chest.h"
#include "world/block_traits.h"
#include "world/collision.h"

namespace loam {
namespace {

bool is_chest_name(std::string_view name) { return block_traits::classify(name).has(BlockFlag::Chest); }

bool is_horizontal_unit(const IVec3& v) { return v.y == 0 && std::abs(v.x) + std::abs(v.z) == 1; }

std::optional<std::string> property(const BlockState& state, std::string_view key) {
  const auto it = state.properties.find(std::string(key));
  if (it == state.properties.end()) return std::nullopt;
  return it->second;
}

}  // namespace

std::optional<IVec3> chest_facing_vector(const BlockState& state) {
  const std::optional<std::string> facing = property(state, "facing");
  if (!facing) return std::nullopt;
  if (*facing == "north") return kNorth;
  if (*facing == "south") return kSouth;
  if (*facing == "west") return kWest;
  if (*facing == "east") return kEast;
  return std::nullopt;
}

// Only a "single" chest of the same name can be joined. A block that cannot be read, or a chest
// with no usable shape, type or facing, is Undecided, which makes the caller refuse the placement
// instead of choosing a type on incomplete knowledge.
ChestCandidate chest_partner_candidate(const ChestNeighbourReader& read, std::string_view block_name,
                                       const IVec3& offset) {
  using Kind = ChestCandidate::Kind;
  const std::optional<BlockState> state = read(offset);
  if (!state) return {Kind::Undecided, {}};
  if (state->name != block_name) return {};
  const std::optional<std::string> type = property(*state, "type");
  if (!collision::collision_shape(*state) || !type) return {Kind::Undecided, {}};
  if (*type != "single") return {};
  const std::optional<IVec3> facing = chest_facing_vector(*state);
  if (!facing) return {Kind::Undecided, {}};
  return {Kind::Candidate, *facing};
}

std::optional<BlockState> chest_placement_state(std::string_view block_name, const IVec3& look, const IVec3& face,
                                                bool sneaking, bool waterlogged, const ChestNeighbourReader& read) {
  using Kind = ChestCandidate::Kind;
  if (!is_chest_name(block_name) || !is_horizontal_unit(look) || !is_unit_axis(face)) return std::nullopt;
  // The chest faces the player: looking along (0, 0, 1) gives a facing of (0, 0, -1).
  IVec3 f{-look.x, 0, -look.z};
  std::string type = "single";
  if (sneaking) {
    if (face.y == 0) {
      // While sneaking, only the chest whose side was clicked can become the partner, and a click
      // on a top or bottom face always gives a single chest.
      const ChestCandidate c = chest_partner_candidate(read, block_name, {-face.x, 0, -face.z});
      if (c.kind == Kind::Undecided) return std::nullopt;
      if (c.kind == Kind::Candidate && face.x * c.facing.x + face.z * c.facing.z == 0) {
        f = c.facing;
        // Joining takes over the partner's facing, which must be at right angles to the clicked
        // face. With face (1, 0, 0) and partner facing (0, 0, -1), 0 == 0 and -1 == -1 hold, so
        // the new chest is "right" and its partner lies at (-1, 0, 0).
        type = c.facing.x == face.z && c.facing.z == -face.x ? "right" : "left";
      }
    }
  } else {
    // The clockwise side is tried first and wins when both sides would fit. For f = (0, 0, -1) it
    // is (1, 0, 0), and the other side is (-1, 0, 0).
    const ChestCandidate cw = chest_partner_candidate(read, block_name, {-f.z, 0, f.x});
    if (cw.kind == Kind::Undecided) return std::nullopt;
    if (cw.kind == Kind::Candidate && cw.facing == f) {
      type = "left";
    } else {
      const ChestCandidate ccw = chest_partner_candidate(read, block_name, {f.z, 0, -f.x});
      if (ccw.kind == Kind::Undecided) return std::nullopt;
      if (ccw.kind == Kind::Candidate && ccw.facing == f) type = "right";
    }
  }
  return BlockState{
      std::string(block_name),
      {{"facing", std::string(direction_name(f))}, {"type", type}, {"waterlogged", waterlogged ? "true" : "false"}}};
}

bool is_matching_left_half(const BlockState& right, const std::optional<IVec3>& offset, const BlockState& candidate) {
  if (candidate.name != right.name) return false;
  if (property(candidate, "facing") != property(right, "facing")) return false;
  if (property(candidate, "type") != std::optional<std::string>("left")) return false;
  const std::optional<IVec3> other = collision::chest_props(candidate);
  // With no offset on either side the two agree; with one on only one side they do not. Otherwise
  // they must point at each other: (1, 0, 0) needs (-1, 0, 0).
  if (!offset || !other) return !offset && !other;
  return *other == IVec3{-offset->x, -offset->y, -offset->z};
}

PlaceAnswer LoadedGame::place_chest(PlaceAnswer previous, const RayHit& hit) {
  // An earlier handler has already placed something, so nothing more may be placed for this click.
  if (previous.placed()) return previous;
  // 1, 2.
  const std::optional<placement::HeldStack> held = placement::held_stack(*this, is_chest_name);
  if (!held || !held->stack->resolved()) return previous;
  const Result<ChestComponents> components = chest_components::read(held->stack->components);
  // Placing could not keep the contents of a filled chest item.
  if (!components || components->container != nullptr) return previous;
  const std::string name = held->stack->id;
  // 3, 4.
  const std::optional<placement::PlaceTarget> place = placement::place_target(*this, hit, block_interaction_kind);
  if (!place) return previous;
  const IVec3 target = place->target.position;
  bool waterlogged = false;
  if (block_traits::named_block(place->target.state->name) == NamedBlock::Water) {
    if (!fluid_block_cache(place->target.id)) return previous;
    waterlogged = true;
  }
  // 5.
  const std::optional<IVec3> at = absolute_position(target);
  if (!at || placed_chests.contains(*at)) return previous;
  // Saved data holding a chest at this position blocks the placement, unless the position is
  // listed in destroyed_saved_chests. Data that cannot be read also blocks it.
  if (!destroyed_saved_chests.contains(*at)) {
    const ChunkPos chunk = chunk_of(*at);
    const BlockEntityData* entities = world.world->chunk_block_entities(chunk);
    if (entities == nullptr) return previous;
    const Result<std::optional<SavedChest>> saved = read_chest_block_entities(*entities, chunk.x, chunk.z, *at, true);
    if (!saved || saved->has_value()) return previous;
  }
  // 6.
  if (!std::isfinite(player.yaw)) return previous;
  const IVec3 look = horizontal_of_index(yaw_facing_index(player.yaw));
  // 7.
  const ChestNeighbourReader read = [&](const IVec3& offset) -> std::optional<BlockState> {
    // Offsets are relative to the target; one that leaves the coordinate range counts as
    // unreadable, and so as Undecided.
    const std::optional<IVec3> n = checked_add(target, offset);
    if (!n) return std::nullopt;
    const std::optional<placement::ReadBlock> block = placement::read_full(*this, *n);
    if (!block) return std::nullopt;
    return *block->state;
  };
  std::optional<BlockState> state =
      chest_placement_state(name, look, hit.face, player.actions.sneaking != 0, waterlogged, read);
  // 8.
  if (!state || !placement::shape_unobstructed(*this, target, *state)) return previous;
  // 9.
  std::optional<std::pair<IVec3, BlockState>> partner;
  // The partner is read again and its new state prepared before anything is written, so a failure
  // here needs no undoing.
  if (property(*state, "type") != std::optional<std::string>("single")) {
    const std::optional<IVec3> offset = collision::chest_props(*state);
    if (!offset) return previous;
    const std::optional<IVec3> partner_at = checked_add(target, *offset);
    if (!partner_at) return previous;
    const std::optional<placement::ReadBlock> block = placement::read_full(*this, *partner_at);
    if (!block || block->state->name != name) return previous;
    const std::optional<std::string> type = property(*block->state, "type");
    if (type != std::optional<std::string>("single")) return previous;
    BlockState joined = *block->state;
    // The halves take opposite types: a new "left" chest turns its partner into "right".
    joined.properties["type"] = property(*state, "type") == std::optional<std::string>("left") ? "right" : "left";
    partner.emplace(*partner_at, std::move(joined));
  }
  // 10.
  Result<SavedChest> record = saved_chest::read_items(name, *at, components->custom_name, nullptr, components->lock);
  if (!record) return previous;
  // 11.
  const BlockStateId id = intern_block_state(std::move(*state));
  // Kept so that the target can be put back if the partner's update fails.
  const BlockStateId before = place->target.id;
  // The record goes in before the block is set, so block updates triggered by the write already
  // find the new chest's data.
  placed_chests.insert(*at);
  chest_records.insert_or_assign(*at, std::move(*record));
  const auto undo = [&] {
    placed_chests.erase(*at);
    chest_records.erase(*at);
  };
  // 12.
  if (!set_block_with_updates(target, id)) {
    undo();
    return previous;
  }
  // 13.
  if (partner) {
    const BlockStateId partner_id = intern_block_state(std::move(partner->second));
    if (!set_block_with_updates(partner->first, partner_id)) {
      // The target already holds half of a pair at this point; leaving it would strand a joined
      // half beside a single chest.
      set_block_with_updates(target, before);
      undo();
      return previous;
    }
  }
  // 14, 15.
  services.blocks->emit_block_place_event(*this, target, id);
  return placement::answer_of(held->hand);
}

}  // namespace loam
