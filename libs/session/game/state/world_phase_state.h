#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#include "core/position.h"
#include "session/blocks/records/random_tick_index.h"
#include "session/blocks/records/world_tick_types.h"

namespace loam {

// What the world phases of the tick keep from one tick to the next.
struct WorldPhaseState {
  // Per block tick kind number: `change_epoch` when its put-back ticks were last looked at; frosted
  // ice also waits for the relight count and the sky-light idle flag.
  std::array<std::optional<std::uint64_t>, 9> retry_markers;
  std::optional<std::tuple<std::uint64_t, std::size_t, bool>> frosted_ice_marker;
  std::uint8_t ice_tick = 0;
  std::uint8_t ice_cascade = 0;  // only while a frosted ice cascade is applied
  std::uint8_t fluid_changed = 0;
  // Sky light and relights.
  std::set<ChunkPos> sky_lit_chunks;
  std::map<IVec3, RelightMark> relight_marks;  // relative positions
  // The marks not relit at `relight_epoch`, so the relight step never rescans the relit ones.
  std::set<IVec3> relight_waiting;
  std::uint64_t relight_epoch = 0;
  std::uint64_t waiting_epoch = 0;  // the `relight_epoch` that `relight_waiting` was built for
  // The warnings written for light that cannot be recomputed: each is written once.
  std::set<std::string> light_failures_reported;
  // Random ticks.
  std::int32_t random_tick_speed = 3;
  RandomTickCache random_ticks;
};

}  // namespace loam
