/*
 * Decides whether a block gives way to a placed or a falling block, with yes, no or undecided as
 * the answer. The name rules are the base: the state rules put fire and snow in front of them, and
 * the falling rule adds the chunk, an installed tag and the collision shape. Order matters, as the
 * first rule that matches decides.
 */
#include "session/blocks/replaceable.h"

#include <array>

#include "gamedata/block_tags.h"
#include "world/block_traits.h"
#include "world/collision.h"

namespace loam {
namespace {

// Must hold before a caller dereferences the layer count, which has no value for a state that does
// not parse.
bool well_formed_snow(const BlockState& state) {
  return state.properties.size() == 1 && state.properties.contains("layers") && collision::snow_layers(state);
}

}  // namespace

std::uint8_t replaceable_by_name(std::string_view name) { return replaceable_by_name(block_traits::classify(name)); }

std::uint8_t replaceable_by_name(const BlockTraits& traits) {
  if (traits.game_namespace && (traits.has(BlockFlag::Sapling) || traits.has(BlockFlag::Tulip))) return kAnswerNo;
  if (traits.has(BlockFlag::Air) || traits.has(BlockFlag::FluidBlock) || traits.is(BlockGroup::ShortPlant))
    return kAnswerYes;
  if (traits.is(RuleList::NotReplaceable)) return kAnswerNo;
  return kUndecided;
}

std::uint8_t is_replaceable_state(const BlockState& state) {
  return is_replaceable_state(state, block_traits::classify(state));
}

std::uint8_t is_replaceable_state(const BlockState& state, const BlockTraits& traits) {
  if (traits.has(BlockFlag::Fire)) return kAnswerYes;
  // Snow never reaches the name rules here: layers=1 gives yes, layers=3 gives no.
  if (traits.is(NamedBlock::Snow)) {
    if (!well_formed_snow(state)) return kUndecided;
    return *collision::snow_layers(state) == 1 ? kAnswerYes : kAnswerNo;
  }
  return replaceable_by_name(traits);
}

namespace replaceable {

std::uint8_t falling_block_can_enter(const BlockReads& reads, const IVec3& relative) {
  const std::optional<IVec3> at = reads.absolute_position(relative);
  if (!at || !reads.chunk_full_at(at->x, at->z)) return kUndecided;
  const BlockStateId id = reads.block_at(*at);
  const BlockState* state = reads.world.world->state(id);
  if (state == nullptr) return kUndecided;
  if (reads.installed.falling_block_fire_tag) {
    for (const auto& [tag, members] : (*reads.installed.falling_block_fire_tag)->tags) {
      if (members.contains(state->name)) return kAnswerYes;
    }
  }
  const BlockTraits traits = reads.world.world->traits(id);
  const bool snow = traits.is(NamedBlock::Snow);
  // Unlike placement, any well-formed layer count lets a falling block in. Malformed snow skips
  // the name rules and is left to the shape test.
  if (snow && well_formed_snow(*state)) return kAnswerYes;
  if (!snow) {
    const std::uint8_t by_name = replaceable_by_name(traits);
    if (by_name != kUndecided) return by_name;
  }
  // Only a known, non-empty shape turns undecided into no; an empty shape proves nothing.
  if (id >= reads.states.collision_shapes.size() || !reads.states.collision_shapes[id]) return kUndecided;
  return reads.states.collision_shapes[id]->empty() ? kUndecided : kAnswerNo;
}

}  // namespace replaceable
}  // namespace loam
