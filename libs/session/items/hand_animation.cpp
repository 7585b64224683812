#include "session/items/hand_animation.h"

namespace loam {

std::pair<float, float> HandAnimation::equip_offset(const HandEquip& equip, float t) {
  // Written as two comparisons so that a NaN fraction fails the first and becomes 0.
  if (!(t >= 0.0f)) t = 0.0f;
  if (t > 1.0f) t = 1.0f;
  const float e = equip.previous + (equip.current - equip.previous) * t;
  return {1.0f - e, e};
}

}  // namespace loam
