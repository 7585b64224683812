#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "core/position.h"
#include "core/shared.h"
#include "session/blocks/records/random_tick_index.h"
#include "world/block_state.h"
#include "world/loaded.h"

namespace loam {

struct LoadedGame;

namespace random_ticks {

// The tick's random block ticks.
void run(LoadedGame& game);

}  // namespace random_ticks
}  // namespace loam
