/*
 * Answers whether an entity stands in rain and queues the splashes and bubbles at the top of a
 * bubble column.
 */
#include "session/blocks/growth/entity_rain.h"

#include <cmath>
#include <optional>

#include "core/saturating.h"

namespace loam {

Rain entity_in_rain(const DVec3& position, double height, const RainQuery& query) {
  const std::optional<std::int32_t> fx = checked_floor_i32(position[0]);
  const std::optional<std::int32_t> fy = checked_floor_i32(position[1]);
  const std::optional<std::int32_t> fz = checked_floor_i32(position[2]);
  if (!fx || !fy || !fz) return Rain::Unknown;
  const Rain feet = rain_exposure_at(query, IVec3{*fx, *fy, *fz});
  if (feet == Rain::Raining) return Rain::Raining;
  const std::optional<std::int32_t> top = checked_floor_i32(position[1] + height);
  if (!top) return Rain::Unknown;
  // A box from 64.0 with height 0.9 stays in block 64, so the feet answer is final. From 64.5 with
  // height 1.8 the head is in block 66, and block 65 is not asked.
  if (*top == *fy) return feet;
  const Rain head = rain_exposure_at(query, IVec3{*fx, *top, *fz});
  if (head == Rain::Raining) return Rain::Raining;
  if (head == Rain::Unknown) return Rain::Unknown;
  return feet;
}

void bubble_column_surface_effects(BoundedQueue<BubbleSurface>& queue, Lcg48Random& random,
                                   std::uint64_t ticks_completed, const IVec3& block) {
  const std::uint64_t stamp = next_tick_stamp(ticks_completed);
  for (const SurfaceBurst kind :
       {SurfaceBurst::Splash, SurfaceBurst::Bubbles, SurfaceBurst::Splash, SurfaceBurst::Bubbles}) {
    // x is drawn before z for each burst, eight draws in all; changing the order would change the
    // positions.
    const double dx = random.next_double();
    const double dz = random.next_double();
    queue.push(BubbleSurface{stamp, block.x + dx, block.y + 1.0, block.z + dz, kind});
  }
}

}  // namespace loam
