#pragma once

#include "session/game/tick/block_tick_kinds.h"

namespace loam {

inline constexpr std::string_view kIceCascadeChangedText = "frosted ice cascade changed during application";
inline constexpr std::string_view kBubbleCascadeChangedText = "bubble column changed during application";

// The two kinds whose ticks plan a whole cascade of changes before committing the first.
namespace staged_cascades {

TickOutcome run_frosted_ice(DueTickContext& context, const DueTick& tick);
TickOutcome run_water_column(DueTickContext& context, const DueTick& tick);

}  // namespace staged_cascades
}  // namespace loam
