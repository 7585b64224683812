/*
 * Decides whether one block may take the place of another, with None for the cases these rules
 * leave open. replaceable_by_name holds the rules that both other functions fall back on.
 * is_replaceable_state puts fire and snow depth in front of them, while falling_block_can_enter
 * reads the block from the world and ends with its collision shape.
 */
#include "session/blocks/changes/replaceable.h"

#include <array>

#include "gamedata/tags/block_tags.h"
#include "world/block_traits.h"
#include "world/collision.h"

namespace loam {
namespace {

// Holds only for a state whose single property is a "layers" value that snow_layers can read, so
// snow_layers may be dereferenced once this is true.
bool well_formed_snow(const BlockState& state) {
  return state.properties.size() == 1 && state.properties.contains("layers") && collision::snow_layers(state);
}

}  // namespace

OptionalBool replaceable_by_name(const BlockTraits& traits) {
  // Tested first, so a sapling or tulip of the game's namespace is False even if a later rule
  // would also match it.
  if (traits.game_namespace && (traits.has(BlockFlag::Sapling) || traits.has(BlockFlag::Tulip)))
    return OptionalBool::False;
  if (traits.has(BlockFlag::Air) || traits.has(BlockFlag::FluidBlock) || traits.is(BlockGroup::ShortPlant))
    return OptionalBool::True;
  if (traits.is(RuleList::NotReplaceable)) return OptionalBool::False;
  return OptionalBool::None;
}

OptionalBool is_replaceable_state(const BlockState& state, const BlockTraits& traits) {
  if (traits.has(BlockFlag::Fire)) return OptionalBool::True;
  if (traits.is(NamedBlock::Snow)) {
    if (!well_formed_snow(state)) return OptionalBool::None;
    // layers=1 gives True, layers=3 gives False.
    return *collision::snow_layers(state) == 1 ? OptionalBool::True : OptionalBool::False;
  }
  return replaceable_by_name(traits);
}

namespace replaceable {

OptionalBool falling_block_can_enter(const BlockReads& reads, const IVec3& relative) {
  const std::optional<IVec3> at = reads.absolute_position(relative);
  if (!at || !reads.chunk_full_at(at->x, at->z)) return OptionalBool::None;
  const BlockStateId id = reads.block_at(*at);
  const BlockState* state = reads.world.world->state(id);
  if (state == nullptr) return OptionalBool::None;
  if (reads.installed.falling_block_fire_tag) {
    for (const auto& [tag, members] : (*reads.installed.falling_block_fire_tag)->tags) {
      if (members.contains(state->name)) return OptionalBool::True;
    }
  }
  const BlockTraits traits = reads.world.world->traits(id);
  const bool snow = traits.is(NamedBlock::Snow);
  if (snow && well_formed_snow(*state)) return OptionalBool::True;
  // Malformed snow skips the name rules and is left to its shape.
  if (!snow) {
    const OptionalBool by_name = replaceable_by_name(traits);
    if (by_name != OptionalBool::None) return by_name;
  }
  if (id >= reads.states.collision_shapes.size() || !reads.states.collision_shapes[id]) return OptionalBool::None;
  // Only a known, non-empty shape refuses entry; an empty one proves nothing by itself.
  return reads.states.collision_shapes[id]->empty() ? OptionalBool::None : OptionalBool::False;
}

}  // namespace replaceable
}  // namespace loam
