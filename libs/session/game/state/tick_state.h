#pragma once

#include <array>
#include <cstdint>
#include <set>

#include "core/position.h"
#include "core/random.h"
#include "session/entities/player_view.h"

namespace loam {

// The four random sources of the tick and the generators seeded beside them.
struct GameRandoms {
  Lcg48Random world_random{0};
  Lcg48Random player_random{0};
  Lcg48Random effects_random{0};
  Lcg48Random sound_random{0};
  std::uint32_t seed32 = 0;
  // Started from the fixed seeds 0, 0, 1 and 2.
  std::array<Lcg48Random, 4> fixed{Lcg48Random(0), Lcg48Random(0), Lcg48Random(1), Lcg48Random(2)};
  std::uint32_t random_tick_state = 0;
};

// State that several phases of the tick share.
struct TickState {
  // Chunks whose saved ticks were restored since the end of the last tick, and chunks that have
  // scheduled ticks; each tick ends by moving the first set into the second.
  std::set<ChunkPos> restored_tick_chunks;
  std::set<ChunkPos> scheduled_tick_chunks;
  std::uint64_t light_revision = 0;
  std::uint8_t state_inexact = 0;
  std::uint8_t damage_inexact = 0;
  std::uint8_t fire_inexact = 0;
  std::uint8_t movement_inexact = 0;
  std::uint8_t location_effects_inexact = 0;
  // Light test.
  std::uint8_t light_switch = 0;        // set: a lit-enough answer needs no threshold
  std::uint8_t light_value_switch = 0;  // with the light switch: block light counts too
  // Tick-side helpers.
  std::uint8_t random_tick_switch = 1;  // 0: random ticks are off
  std::uint8_t sky_environment = 2;     // the cached sky-light environment byte; 2: none
  std::uint64_t light_cache_drops = 0;  // raised whenever the light cache that depends on it goes stale
};

}  // namespace loam
