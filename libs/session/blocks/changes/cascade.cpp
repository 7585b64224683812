/*
 * Works out from nearby blocks whether a block can stay or must change: what a switch hangs on,
 * whether soil is covered, whether ground turns snowy, and whether a crop or snow layer survives.
 * The functions read and leave acting on the answer to the caller. Where a tag, name or chunk
 * needed for the answer is lacking, the result is None, which is not a no. Several answers can be
 * settled with part of the knowledge, so the order of the tests matters.
 */
#include "session/blocks/changes/cascade.h"

#include "core/checked_position.h"
#include "session/blocks/changes/attached_support.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/changes/block_ticks.h"
#include "world/block_traits.h"
#include "world/collision.h"

namespace loam {
namespace {

constexpr IVec3 kDown{0, -1, 0};
constexpr IVec3 kUp{0, 1, 0};

}  // namespace

// Membership in one of the set's tags is enough; a set without tags holds nothing.
bool tag_holds(const BlockTagSet& set, std::string_view name) {
  for (const auto& [id, members] : set.tags) {
    if (members.contains(name)) return true;
  }
  return false;
}

std::optional<IVec3> attached_switch_support(const BlockReads& reads, BlockStateId id) {
  const BlockState* state = reads.world.world->state(id);
  if (state == nullptr) return std::nullopt;
  const BlockTraits traits = reads.world.world->traits(id);
  if (!traits.switch_block) return std::nullopt;
  // A switch whose state has no outline shape cached is treated as having no known support.
  if (id >= reads.states.outline_shapes.size() || !reads.states.outline_shapes[id]) return std::nullopt;
  const auto face = state->properties.find("face");
  if (face == state->properties.end()) return std::nullopt;
  if (face->second == "floor") return IVec3{0, -1, 0};
  if (face->second == "ceiling") return IVec3{0, 1, 0};
  if (face->second != "wall") return std::nullopt;
  const auto facing = state->properties.find("facing");
  if (facing == state->properties.end()) return std::nullopt;
  // A wall switch faces away from its block, so facing north gives (0, 0, 1), one step south.
  if (facing->second == "east") return IVec3{-1, 0, 0};
  if (facing->second == "west") return IVec3{1, 0, 0};
  if (facing->second == "north") return IVec3{0, 0, 1};
  if (facing->second == "south") return IVec3{0, 0, -1};
  return std::nullopt;
}

OptionalBool covers_soil(const std::optional<Shared<BlockTagSet>>& maintenance_tag,
                         const std::optional<Shared<IdTextSet>>& known_block_ids, SoilKind kind,
                         const BlockState* state, const BlockTraits& traits) {
  if (state == nullptr) return OptionalBool::None;
  const bool farmland = kind == SoilKind::Farmland;
  // Both exceptions must come before `support_class`, which would answer True for a fence gate.
  if (farmland && maintenance_tag && tag_holds(**maintenance_tag, state->name)) return OptionalBool::False;
  if (!farmland && traits.is(WoodenFamily::FenceGate)) return OptionalBool::False;
  const OptionalBool simple = support_class(state->name, traits);
  // Without the maintenance tag, True cannot be relied on for farmland, as the block might be one
  // of the exceptions. A plain block then gives None over farmland but True over a dirt path,
  // while air gives False over both.
  if (simple != OptionalBool::None && !(simple == OptionalBool::True && farmland && !maintenance_tag)) return simple;
  if (!known_block_ids || !(*known_block_ids)->contains(state->name)) return OptionalBool::None;
  if (farmland && !maintenance_tag) return OptionalBool::None;
  return collision::is_slab_or_stairs(*state, traits) == OptionalBool::True ? OptionalBool::True : OptionalBool::None;
}

OptionalBool snowy_cover(const std::optional<Shared<IdTextSet>>& known_block_ids,
                         const std::optional<Shared<BlockTagSet>>& snowy_block_tag, std::string_view name) {
  if (!known_block_ids || !(*known_block_ids)->contains(name) || !snowy_block_tag) return OptionalBool::None;
  return tag_holds(**snowy_block_tag, name) ? OptionalBool::True : OptionalBool::False;
}

namespace cascade {

// Combines two facts that may each be unknown, soil and light. `good_soil` stays unset unless the
// tag is installed and the block below was read and is known.
OptionalBool crop_can_survive(const BlockReads& reads, const IVec3& position, const LightAnswer& light) {
  const WorldTables& installed = reads.installed;
  std::optional<bool> good_soil;
  const std::optional<IVec3> below = checked_add(position, kDown);
  if (below && installed.crop_support_tag) {
    const auto [loaded, id] = reads.full_chunk_block_at(*below);
    const BlockState* soil = reads.world.world->state(id);
    if (loaded && soil != nullptr && reads.is_known_block(soil->name))
      good_soil = tag_holds(**installed.crop_support_tag, soil->name);
  }
  if (light.lit) {
    // Too little light settles the answer whatever the soil: level 7 fails, 8 passes on to the
    // soil test, and a missing level counts as 0.
    if (light.level.value_or(0) < 8) return OptionalBool::False;
    if (!good_soil) return OptionalBool::None;
    return *good_soil ? OptionalBool::True : OptionalBool::False;
  }
  // Without a light answer, bad soil is still a firm no, but good soil proves nothing. An unset
  // `good_soil` does not compare equal to false, so it gives None.
  return good_soil == false ? OptionalBool::False : OptionalBool::None;
}

OptionalBool snow_layer_can_survive(const BlockReads& reads, const IVec3& position) {
  const WorldTables& installed = reads.installed;
  const std::optional<IVec3> below = checked_add(position, kDown);
  if (!installed.snow_support_tags || !below) return OptionalBool::None;
  const auto [loaded, id] = reads.full_chunk_block_at(*below);
  const BlockState* state = reads.world.world->state(id);
  if (!loaded || state == nullptr) return OptionalBool::None;
  const SnowTags& tags = **installed.snow_support_tags;
  // The tags overrule the shape, and a name in both sets is refused because this test comes first.
  if (tags.cannot_support.contains(state->name)) return OptionalBool::False;
  if (tags.support_override.contains(state->name)) return OptionalBool::True;
  // Snow on snow is decided by the layer count of the lower block: 8 layers carry it, 7 do not.
  if (reads.world.world->traits(id).is(NamedBlock::Snow)) {
    const std::optional<std::uint8_t> layers = collision::snow_layers(*state);
    if (!layers) return OptionalBool::None;
    return *layers == 8 ? OptionalBool::True : OptionalBool::False;
  }
  // For other blocks the upper face of the collision shape decides; without a cached shape the
  // answer stays open.
  if (id >= reads.states.collision_shapes.size() || !reads.states.collision_shapes[id]) return OptionalBool::None;
  return collision::shape_covers_face(*reads.states.collision_shapes[id], kUp) ? OptionalBool::True
                                                                              : OptionalBool::False;
}

}  // namespace cascade

}  // namespace loam
