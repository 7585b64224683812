/*
 * Decides which of a fence's four arms are shown. `connects` judges one neighbour, and both other
 * entry points build on it: `placement_state` asks it for all four sides of a new fence, and
 * `arm_update` for the one side whose neighbour changed. It reports an error when the answer
 * cannot be told, which aborts a placement but leaves an existing fence as it is.
 */
#include "session/blocks/placement/fences.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "core/checked_position.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/placement/placement.h"
#include "session/residency/tick_queues.h"
#include "world/block_traits.h"
#include "world/collision.h"

namespace loam::fences {
namespace {

// The names are the fence's property keys, and `arm_update` also uses this table to reject up and
// down.
constexpr std::array<std::pair<IVec3, std::string_view>, 4> kArms = {{
    {kNorth, "north"},
    {kEast, "east"},
    {kSouth, "south"},
    {kWest, "west"},
}};

// A tag id that does not parse is an error, but a tag missing from the set just has no members.
Result<bool> in_tag(const BlockTagSet& tags, std::string_view tag, std::string_view name) {
  const Result<ResourceId> id = ResourceId::parse(tag);
  if (!id) return std::unexpected(id.error());
  const auto it = tags.tags.find(*id);
  return it != tags.tags.end() && it->second.contains(name);
}

bool is_bool_text(const std::string& v) { return v == "true" || v == "false"; }

// A leaf state must have exactly these three properties, with a one-digit distance from 1 to 7.
// "7" passes, while "0" and "10" fail.
Result<void> check_leaves(const BlockState& t) {
  const auto& p = t.properties;
  const auto persistent = p.find("persistent");
  const auto waterlogged = p.find("waterlogged");
  if (p.size() != 3 || persistent == p.end() || waterlogged == p.end() || !is_bool_text(persistent->second) ||
      !is_bool_text(waterlogged->second))
    return fail("invalid generated leaf state");
  const auto distance = p.find("distance");
  if (distance == p.end()) return fail("missing leaf distance");
  const std::string& d = distance->second;
  if (d.size() != 1 || d[0] < '1' || d[0] > '7') return fail("invalid leaf distance");
  return {};
}

// "name[key=value,...]", the way a state is written in a message.
std::string state_text(const BlockState& state) {
  std::string text = state.name;
  if (state.properties.empty()) return text;
  char sep = '[';
  for (const auto& [key, value] : state.properties) {
    text += sep;
    text += key + "=" + value;
    sep = ',';
  }
  return text + "]";
}

}  // namespace

// The order of the tests matters: fences, gates, leaves and the named exceptions are settled
// before the general face test, which could answer differently for them.
Result<bool> connects(const BlockTagSet& tags, const BlockState& fence, const BlockState& t, const BlockTraits& traits,
                      const IVec3& direction) {
  const bool neighbour_fence = LOAM_TRY(in_tag(tags, "voxelmoor:fences", t.name));
  if (neighbour_fence) {
    const bool t_wooden = LOAM_TRY(in_tag(tags, "voxelmoor:wooden_fences", t.name));
    const bool f_wooden = LOAM_TRY(in_tag(tags, "voxelmoor:wooden_fences", fence.name));
    // Two wooden fences connect, and so do two that are both not wooden. A mixed pair is not
    // refused here but falls through to the tests below.
    if (t_wooden == f_wooden) return true;
  }
  const std::string_view name = t.name;
  if (traits.game_namespace && traits.has(BlockFlag::FenceGate)) {
    const auto& p = t.properties;
    if (p.size() != 4 || !p.contains("in_wall") || !p.contains("open") || !p.contains("powered"))
      return fail("invalid fence gate state");
    const auto facing = p.find("facing");
    if (facing == p.end()) return fail("invalid fence gate facing");
    bool x_axis = false;
    if (facing->second == "east" || facing->second == "west") {
      x_axis = true;
    } else if (facing->second != "north" && facing->second != "south") {
      return fail("invalid fence gate facing");
    }
    // A gate joins fences on the axis across its facing. One facing east connects to a fence when
    // `direction` is north or south (x is 0), and not when it is east or west.
    return x_axis == (direction.x == 0);
  }
  if (traits.game_namespace && leaves_kind(name)) {
    // Leaves get no arm, yet a malformed leaf state is still reported as an error instead of a
    // plain false.
    if (Result<void> valid = check_leaves(t); !valid) return std::unexpected(std::move(valid).error());
    return false;
  }
  if (traits.is(NamedBlock::Melon) || traits.is(NamedBlock::CarvedPumpkin) || traits.is(NamedBlock::Barrier))
    return false;
  const bool shulker = LOAM_TRY(in_tag(tags, "voxelmoor:shulker_boxes", name));
  if (shulker) return false;
  // The direction is negated because the face that counts is the neighbour's side turned to the
  // fence.
  switch (collision::face_is_sturdy(t, traits, {-direction.x, -direction.y, -direction.z})) {
    case Sturdiness::Sturdy: return true;
    case Sturdiness::NotSturdy: return false;
    // An undetermined face is an error, so that no caller stores a guessed arm.
    default: return fail("unsupported fence neighbor support: " + state_text(t));
  }
}

std::optional<BlockState> arm_update(const BlockTagSet& tags, const BlockState& fence, const BlockState& neighbour,
                                     const BlockTraits& neighbour_traits, const IVec3& direction) {
  const auto side = std::ranges::find(kArms, direction, &std::pair<IVec3, std::string_view>::first);
  if (side == kArms.end()) return std::nullopt;
  const Result<bool> connect = connects(tags, fence, neighbour, neighbour_traits, direction);
  // A failed check returns the same empty result as an unchanged arm, so callers cannot tell the
  // two apart.
  if (!connect) return std::nullopt;
  const std::string arm(side->second);
  const std::string wanted = *connect ? "true" : "false";
  const auto current = fence.properties.find(arm);
  // An arm property the fence lacks counts as different and gets written.
  if (current != fence.properties.end() && current->second == wanted) return std::nullopt;
  BlockState changed = fence;
  changed.properties[arm] = wanted;
  return changed;
}

Result<BlockState> placement_state(std::string_view fence_name, BlockStateId current_id, const BlockTagSet& tags,
                                   const BlockReads& reads, const IVec3& target) {
  BlockState fence{
      std::string(fence_name),
      {{"north", "false"}, {"east", "false"}, {"south", "false"}, {"west", "false"}, {"waterlogged", "false"}}};
  // One side that overflows, is not loaded or has no known state fails the whole placement, so no
  // half-computed fence is returned. The arms set so far do not affect later sides, as `connects`
  // reads only the fence's name.
  for (const auto& [d, arm] : kArms) {
    const std::optional<IVec3> at = checked_add(target, d);
    if (!at) return fail("fence neighbor overflow");
    const auto [loaded, id] = reads.full_chunk_block_at(*at);
    if (!loaded) return fail("fence neighbor is not loaded");
    const BlockState* neighbour = reads.world.world->state(id);
    if (neighbour == nullptr) return fail("unknown fence neighbor");
    const bool connect = LOAM_TRY(connects(tags, fence, *neighbour, reads.world.world->traits(id), d));
    fence.properties[std::string(arm)] = connect ? "true" : "false";
  }
  const bool fluid_name = reads.world.world->traits(current_id).has(BlockFlag::FluidBlock);
  // `current_id` is the state being replaced. Its bounds test must stay ahead of the indexing.
  // Flowing water, or a block that is not itself a fluid block, leaves the fence dry.
  const bool source = fluid_name && current_id < reads.states.fluids.size() &&
                      reads.states.fluids[current_id].fluid == FluidState::Fluid::Water &&
                      reads.states.fluids[current_id].source;
  fence.properties["waterlogged"] = source ? "true" : "false";
  return fence;
}

}  // namespace loam::fences
