#pragma once

#include <cstdint>

#include "core/position.h"
#include "core/random.h"
#include "session/blocks/growth/rain.h"
#include "session/items/event_queues.h"
#include "world/collision.h"

namespace loam {

// Whether rain falls on an entity at `position` (relative to the query's base) with a box of
// `height`: on its feet block, or else on its head block.
Rain entity_in_rain(const DVec3& position, double height, const RainQuery& query);

// location
// The four surface effects (kinds 0, 1, 0, 1) of an entity carried to the top of the bubble column
// at `block` (world coordinates), placed on its top face by two double draws each from `random`.
void bubble_column_surface_effects(BoundedQueue<BubbleSurface>& queue, Lcg48Random& random,
                                   std::uint64_t ticks_completed, const IVec3& block);

}  // namespace loam
