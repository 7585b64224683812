#pragma once

#include <cstdint>
#include <string_view>

#include "core/position.h"
#include "session/items/slot_clicks.h"

namespace loam {

struct LoadedGame;

namespace cauldrons {

// Whether water washes the dye out of the item: the dyed items the game knows without item tags.
bool can_remove_dye(std::string_view item_id);

bool use_on_cauldron(LoadedGame& game, ItemSlotKind kind, std::uint8_t index, const IVec3& position);

}  // namespace cauldrons
}  // namespace loam
