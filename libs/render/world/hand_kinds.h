#pragma once

// The names the first-person pass gives the game's hand bytes, apart from the pass so that the
// interface's frame record can carry them without the GPU types.

#include <cstdint>

#include "session/items/hand_animation.h"

namespace loam {

// What the hand in use holds: an item that is eaten or drunk, another item, or no use at all.
enum class HandUse : std::uint8_t { Other, Consumable, None };
// How the swinging hand moves: a swing, or a thrust for the animations past it.
enum class SwingKind : std::uint8_t { None, Swing, Thrust };

}  // namespace loam
