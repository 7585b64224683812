#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "session/game/block_tick_kinds.h"
#include "world/block_state.h"

namespace loam {

struct LoadedGame;

// A sculk sensor's state as its properties give it.
struct SculkSensorState {
  std::uint8_t variant = 0;  // 0 plain, 1 calibrated
  std::string facing;        // calibrated only
  bool waterlogged = false;
  std::uint8_t phase = 0;  // 0 inactive, 1 active, 2 cooldown
  std::uint8_t power = 0;
  std::uint8_t extra = 0;  // carried over unchanged
};

std::optional<SculkSensorState> parse_sculk_sensor_state(const BlockState& state);
// None when the values do not make a sensor (power 16 or more, a facing that is not horizontal).
std::optional<BlockState> sculk_sensor_block_state(const SculkSensorState& sensor);

namespace sculk_phase {

inline constexpr std::string_view kClickingStop = "voxelmoor:block.sculk_sensor.clicking_stop";
inline constexpr std::int32_t kCooldownTicks = 10;

TickOutcome run(LoadedGame& game, const DueTick& tick);

}  // namespace sculk_phase
}  // namespace loam
