#pragma once

#include <cstdint>
#include <string_view>

#include "core/position.h"
#include "session/blocks/changes/pipeline.h"
#include "session/residency/tick_queues.h"

namespace loam {

struct LoadedGame;

void schedule_block_tick_of_kind(LoadedGame& game, const IVec3& position, std::uint8_t kind);
void schedule_leaves_tick(LoadedGame& game, const IVec3& position, std::string_view name);
void schedule_soil_tick(LoadedGame& game, const IVec3& position, SoilKind kind);
void schedule_redstone_lamp_tick(LoadedGame& game, const IVec3& position);

}  // namespace loam
