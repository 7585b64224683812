#pragma once

#include <utility>

namespace loam {

// How far one hand's item has come up into view: 0 lowered, 1 fully up.
struct HandEquip {
  float previous = 0.0f;
  float current = 0.0f;
};

// The animation state of both hands, main hand first.
struct HandAnimation {
  HandEquip main_hand;
  HandEquip offhand;

  // (1 - e, e) for the equip progress e interpolated at t, t clamped to [0, 1] (NaN as 0).
  static std::pair<float, float> equip_offset(const HandEquip& equip, float t);
};

}  // namespace loam
