#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/error.h"
#include "core/position.h"
#include "session/blocks/changes/rule_records.h"
#include "session/blocks/growth/rain.h"
#include "session/entities/published_view.h"
#include "session/game/state/setup_state.h"
#include "world/block_state.h"
#include "world/loaded.h"

namespace loam {

struct LoadedGame;

// Tick-side helpers.
// The block the player looks at, within 5 blocks of the eye of the client copy of the position.
std::optional<LookTarget> look_target(const LoadedGame& game);
// After the block at `relative` became solid: lifts the player (not in spectator mode, and without
// interpolation), dropped items, experience orbs and falling blocks out of it.
void push_entities_out_of_blocks(LoadedGame& game, const IVec3& relative);
// A water tick after 5 when the state is a water or lava block holding water.
void recheck_fluid_source(LoadedGame& game, const IVec3& relative, BlockStateId state);
void refresh_sky_environment(LoadedGame& game);
// Whether one listed cell (bits 0-3 x, 4-7 z, 8 and up y) holds a crop that can still grow.
bool section_has_growing_crop(const LoadedGame& game, std::int32_t chunk_x, std::int32_t chunk_z, std::int8_t section_y,
                              std::span<const std::uint64_t> cells);
// Whether one listed cell (index y, z, x) holds a snow layer under block light above 11 that would
// drop loot when it melts.
bool section_has_melting_snow(const LoadedGame& game, std::int32_t chunk_x, std::int32_t chunk_z, std::int8_t section_y,
                              std::span<const std::uint64_t> cells);
Result<void> tick_experience_orbs(LoadedGame& game, bool alive);

// Whether it rains on the dropped items and orbs, as the game's weather
// gives it.
Rain entity_rain_state(const RestoreSlots& restores);

}  // namespace loam
