#pragma once

#include "session/blocks/records/block_uses.h"

namespace loam {

struct LoadedGame;

// Links of the place chain: each passes a placed answer on untouched, and otherwise places its own
// block when the held stack is one and the target takes it. Positions are relative to the world origin.
namespace place_handlers {

// A lever or button on the first sturdy face in the view order.
PlaceAnswer place_lever_or_button(LoadedGame& game, PlaceAnswer previous, const RayHit& hit);
PlaceAnswer place_ladder(LoadedGame& game, PlaceAnswer previous, const RayHit& hit);
PlaceAnswer place_redstone_lamp_or_block(LoadedGame& game, PlaceAnswer previous, const RayHit& hit);
PlaceAnswer place_snow_layer(LoadedGame& game, PlaceAnswer previous, const RayHit& hit);
PlaceAnswer place_honey_block(LoadedGame& game, PlaceAnswer previous, const RayHit& hit);
// A chest, joined to a matching single chest beside it, with an empty record of its own.
PlaceAnswer place_chest(LoadedGame& game, PlaceAnswer previous, const RayHit& hit);
PlaceAnswer place_banner(LoadedGame& game, PlaceAnswer previous, const RayHit& hit);
// Slabs (merging into a double slab) and stairs.
PlaceAnswer place_slab(LoadedGame& game, PlaceAnswer previous, const RayHit& hit);
PlaceAnswer place_stairs(LoadedGame& game, PlaceAnswer previous, const RayHit& hit);
// The slot kind of the used stack, or none when this link of the place chain does not act.
std::optional<ItemSlotKind> place_named_block(LoadedGame& game, const BlockHit& hit, std::string_view block_name);

}  // namespace place_handlers
}  // namespace loam
