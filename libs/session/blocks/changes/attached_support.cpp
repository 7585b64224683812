/*
 * Decides whether a block change may go ahead when banners or ladders hang on the changed block.
 * `allows` steps to the neighbours, picks those whose support direction points back, and asks the
 * drop checks whether a neighbour that loses its hold could be removed. Those checks are trial
 * runs: random state is copied or derived afresh and banner records are read as const, so a
 * refusal leaves nothing to undo. Support answers have three values, and an undecided one refuses
 * the change when a banner hangs there.
 */
#include "session/blocks/changes/attached_support.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "core/checked_position.h"
#include "core/wood.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/changes/block_writes.h"
#include "session/blocks/changes/shared_queries.h"
#include "session/blocks/records/block_entities.h"
#include "session/blocks/records/block_uses.h"
#include "world/block_traits.h"
#include "world/collision.h"
#include "world/plain_blocks.h"

namespace loam {
namespace {

// Applied to unit direction vectors, so negating a coordinate cannot overflow.
IVec3 negated(const IVec3& v) { return {-v.x, -v.y, -v.z}; }

// A wall-hung block faces away from its holder: a banner at x = 5 facing east hangs on the block
// at x = 4. Text outside the four horizontal names gives none.
std::optional<IVec3> facing_back(std::string_view facing) {
  if (facing == "east") return IVec3{-1, 0, 0};
  if (facing == "west") return IVec3{1, 0, 0};
  if (facing == "north") return IVec3{0, 0, 1};
  if (facing == "south") return IVec3{0, 0, -1};
  return std::nullopt;
}

// Where a banner held by the changed block can be: on top or at a side. Below is left out because
// `banner_support_direction` never points up.
constexpr std::array<IVec3, 5> kBannerDirections = {IVec3{0, 1, 0}, IVec3{1, 0, 0}, IVec3{-1, 0, 0}, IVec3{0, 0, 1},
                                                    IVec3{0, 0, -1}};
constexpr std::array<IVec3, 4> kHorizontal = {IVec3{1, 0, 0}, IVec3{-1, 0, 0}, IVec3{0, 0, 1}, IVec3{0, 0, -1}};

std::string sequence_text(const ResourceId& id) { return id.ns + ":" + id.path; }

// The loot table's random sequence can be started, or the table needs none.
bool sequence_derivable(const CapturedSequences& random_sequences, const BlockLootTables& tables,
                        std::string_view name) {
  // An error refuses, a table without a sequence passes before the captured data is looked at, and
  // a named sequence needs both optional layers filled before its state is tried.
  const Result<std::optional<ResourceId>> sequence = block_loot::random_sequence_of(tables, name);
  if (!sequence) return false;
  if (!*sequence) return true;
  if (!random_sequences || !*random_sequences) return false;
  const auto& [sequences, seed] = **random_sequences;
  return sequences.state_for(sequence_text(**sequence), static_cast<std::int64_t>(seed)).has_value();
}

}  // namespace

// None means undecided and must not be read as False.
OptionalBool support_class(std::string_view name, const BlockTraits& traits) {
  if (traits.is(WoodenFamily::FenceGate)) return OptionalBool::True;
  if (traits.has(BlockFlag::Air) || traits.has(BlockFlag::FluidBlock)) return OptionalBool::False;
  if (plain_blocks::is_plain_block_id(name)) return OptionalBool::True;
  return OptionalBool::None;
}

// Adds slabs and stairs to the name rule, provided the name is a known id. A block that is neither
// stays None, because failing the shape test does not show that it gives no support.
OptionalBool support_class_of_state(const BlockState& state, const BlockTraits& traits,
                                    const std::optional<Shared<IdTextSet>>& known_block_ids) {
  const OptionalBool by_name = support_class(state.name, traits);
  if (by_name != OptionalBool::None) return by_name;
  if (known_block_ids && (*known_block_ids)->contains(state.name))
    return collision::is_slab_or_stairs(state, traits) == OptionalBool::True ? OptionalBool::True : OptionalBool::None;
  return OptionalBool::None;
}

// A banner without the wall flag stands on the block below; a wall banner needs a readable facing,
// else there is no direction.
std::optional<IVec3> banner_support_direction(const BlockState& state, const BlockTraits& traits) {
  if (!collision::banner_props(state, traits)) return std::nullopt;
  if (!traits.has(BlockFlag::WallBanner)) return IVec3{0, -1, 0};
  const auto facing = state.properties.find("facing");
  return facing == state.properties.end() ? std::nullopt : facing_back(facing->second);
}

// Follows the same opposite-of-facing rule as `facing_back`, on the facing that `ladder_props`
// parsed.
std::optional<IVec3> ladder_support_direction(const BlockState& state) {
  const std::optional<LadderProps> ladder = collision::ladder_props(state);
  if (!ladder) return std::nullopt;
  if (ladder->facing == "west") return IVec3{1, 0, 0};
  if (ladder->facing == "east") return IVec3{-1, 0, 0};
  if (ladder->facing == "north") return IVec3{0, 0, 1};
  if (ladder->facing == "south") return IVec3{0, 0, -1};
  return std::nullopt;
}

namespace attached_support {

// Makes two passes, banners then ladders, and stops at the first hanging block that forbids the
// change. Neighbours outside the coordinate range or in chunks that are not full are passed over
// here, whereas `ladder_chain_removable` refuses on them.
bool allows(const BlockPlanReads& plan, const IVec3& position, const BlockState* old_state,
            const BlockTraits& old_traits, const BlockState& new_state, const BlockTraits& new_traits,
            bool with_updates) {
  const LoadedWorld& w = *plan.reads.world.world;
  // Every question below only reads, and the neighbours mostly share the changed block's chunk.
  FullChunkReader reads = plan.reads.full_chunk_reader();
  const OptionalBool new_class =
      support_class_of_state(new_state, new_traits, plan.reads.installed.blockstate_asset_ids);
  // The banner pass is skipped when the old block surely held nothing or the new one surely holds.
  // A missing old state counts as a possible holder, and the null test must come before the name
  // is read.
  if ((old_state == nullptr || support_class(old_state->name, old_traits) != OptionalBool::False) &&
      new_class != OptionalBool::True) {
    for (const IVec3& d : kBannerDirections) {
      const std::optional<IVec3> n = checked_add(position, d);
      if (!n) continue;
      const auto [loaded, id] = reads.block_at(*n);
      const BlockState* neighbour = w.state(id);
      if (!loaded || neighbour == nullptr) continue;
      // The neighbour hangs on the changed block when its support vector undoes the step to it:
      // for d = (1, 0, 0) that is a wall banner facing east, with support vector (-1, 0, 0).
      if (banner_support_direction(*neighbour, w.traits(id)) != negated(d)) continue;
      // Losing the banner is accepted when updates run, the new block surely gives no support and
      // the drop can be worked out. An undecided new block therefore refuses even with updates.
      if (!with_updates || new_class != OptionalBool::False || !banner_drop_possible(plan, *n, id)) return false;
    }
  }
  for (const IVec3& d : kHorizontal) {
    const std::optional<IVec3> n = checked_add(position, d);
    if (!n) continue;
    const auto [loaded, id] = reads.block_at(*n);
    const BlockState* neighbour = w.state(id);
    if (!loaded || neighbour == nullptr) continue;
    if (ladder_support_direction(*neighbour) != negated(d)) continue;
    // `d` points from the changed block to the ladder, so it names the face the ladder hangs on.
    // An answer other than Sturdy counts as a lost hold, whatever the old block was.
    if (collision::face_is_sturdy(new_state, new_traits, d) == Sturdiness::Sturdy) continue;
    if (!with_updates || !ladder_drop_possible(plan, *neighbour) || !ladder_chain_removable(plan, *n)) return false;
  }
  return true;
}

// A trial roll without a tool: the drops are discarded and just the success is reported.
bool block_loot_rolls(const BlockPlanReads& plan, const BlockState& state) {
  const WorldTables& installed = plan.reads.installed;
  if (!installed.block_loot_tables) return false;
  const BlockLootTables& tables = **installed.block_loot_tables;
  const Result<std::optional<ResourceId>> sequence = block_loot::random_sequence_of(tables, state.name);
  if (!sequence) return false;
  if (*sequence) {
    if (!plan.random_sequences || !*plan.random_sequences) return false;
    const auto& [sequences, seed] = **plan.random_sequences;
    // The start state is a local value derived from the saved sequences and the seed, so the trial
    // does not advance the saved ones.
    Result<SequenceState> start = sequences.state_for(sequence_text(**sequence), static_cast<std::int64_t>(seed));
    if (!start) return false;
    RandomSourceOf<XoroshiroRandom> source(*start);
    return block_loot::roll_drops_without_tool(tables, state.name, state.properties, &source).has_value();
  }
  // Without a sequence the roll draws from the world's generator. It uses a copy, since otherwise
  // merely asking would shift later random results.
  Lcg48Random copy = plan.world_random;
  RandomSourceOf<Lcg48Random> source(copy);
  return block_loot::roll_drops_without_tool(tables, state.name, state.properties, &source).has_value();
}

bool ladder_drop_possible(const BlockPlanReads& plan, const BlockState& ladder) {
  const WorldTables& installed = plan.reads.installed;
  if (!installed.block_loot_tables) return false;
  return block_loot::is_supported(**installed.block_loot_tables, ladder.name, false) && block_loot_rolls(plan, ladder);
}

// Walks the ladders that hang on ladders, starting from one about to go. The drop of the starting
// ladder is not checked here; `allows` does that before the call.
bool ladder_chain_removable(const BlockPlanReads& plan, const IVec3& position) {
  const LoadedWorld& w = *plan.reads.world.world;
  std::vector<IVec3> stack{position};
  std::set<IVec3> visited;
  while (!stack.empty()) {
    const IVec3 at = stack.back();
    stack.pop_back();
    // A ladder hangs on one block, so a position comes up twice only through a loop, such as
    // ladders at x = 0 facing west and x = 1 facing east that hold each other. Refusing also ends
    // the walk.
    if (!visited.insert(at).second) return false;
    for (const IVec3& d : kHorizontal) {
      const std::optional<IVec3> n = checked_add(at, d);
      if (!n) return false;
      const auto [loaded, id] = plan.reads.full_chunk_block_at(*n);
      // An unread neighbour could be a further ladder of the chain, so the answer is no rather
      // than a guess.
      if (!loaded) return false;
      const BlockState* neighbour = w.state(id);
      if (neighbour == nullptr || ladder_support_direction(*neighbour) != negated(d)) continue;
      if (!ladder_drop_possible(plan, *neighbour)) return false;
      stack.push_back(*n);
    }
  }
  return true;
}

bool banner_drop_possible(const BlockPlanReads& plan, const IVec3& position, BlockStateId id) {
  const GameWorld& world = plan.reads.world;
  const BlockChangeState& changes = plan.changes;
  const WorldTables& installed = plan.reads.installed;
  const std::optional<IVec3> absolute = world_from_local(world, position);
  const BlockState* banner = world.world->state(id);
  if (!absolute || banner == nullptr || !collision::banner_props(*banner, world.world->traits(id))) return false;
  std::optional<NbtTag> entity;
  // A banner entity in the change state takes precedence over the chunk's record. Both are looked
  // up by world position, hence the conversion from `position` above.
  if (const auto placed = changes.placed_banner_entities.find(*absolute);
      placed != changes.placed_banner_entities.end()) {
    entity = placed->second.clone();
  } else {
    const ChunkPos chunk = chunk_of(*absolute);
    const BlockEntityData* record = world.world->chunk_block_entities(chunk);
    if (record == nullptr) return false;
    Result<std::optional<NbtTag>> found = banner_block_entity_at(*record, chunk.x, chunk.z, *absolute);
    // A failed read refuses, but a missing entity is allowed and goes on as null. For one that is
    // found, removal must succeed too; the record is const, so this is a test of the removal.
    if (!found) return false;
    if (*found) {
      if (!remove_banner_block_entity(*record, chunk.x, chunk.z, *absolute)) return false;
      entity = std::move(**found);
    }
  }
  Result<NbtTag> components = banner_loot_components(entity ? &*entity : nullptr);
  if (!components) return false;
  if (!plan.loot_check.check_block_loot(banner->name, *components)) return false;
  if (!installed.block_loot_tables) return false;
  const BlockLootTables& tables = **installed.block_loot_tables;
  const Result<ResourceId> block_id = ResourceId::parse(banner->name);
  if (!block_id || !block_loot::test_entries_with_components(tables, *block_id, ToolContext{})) return false;
  return sequence_derivable(plan.random_sequences, tables, banner->name);
}

}  // namespace attached_support

}  // namespace loam
