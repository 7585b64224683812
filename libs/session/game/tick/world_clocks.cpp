/*
 * Installs the world's clocks once before the first tick, steps them, and hands out their current
 * state. Both installers check everything that can fail before they write, so an error leaves the
 * restore slots and the setup as they were. An engaged setup.clock_source marks the clocks as
 * installed and makes either installer refuse a second call; restores.world_clocks then holds the
 * states that lookups read.
 */
#include "session/game/tick/world_clocks.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "persistence/nbt.h"
#include "session/game/state/loaded_game.h"

namespace loam {
namespace restore {

void advance_clock(ClockState& clock) {
  const float x = clock.partial_tick + clock.rate;
  std::int32_t n = 0;
  // NaN fails both range comparisons below, so it is caught first; casting it to an integer would
  // be undefined.
  if (std::isnan(x)) {
    n = 0;
  } else if (x >= 2147483520.0f) {
    n = std::numeric_limits<std::int32_t>::max();
  } else if (x <= -2147483648.0f) {
    n = std::numeric_limits<std::int32_t>::min();
  } else {
    n = static_cast<std::int32_t>(x);
  }
  // The cast truncates toward zero, so a negative fraction is stepped down to get the floor. With
  // x = -0.25, n goes from 0 to -1 and the partial tick becomes 0.75.
  if (static_cast<float>(n) > x) --n;
  clock.partial_tick = x - static_cast<float>(n);
  std::int64_t total = 0;
  // The total saturates instead of wrapping. A sum can only overflow in the direction of n, so its
  // sign picks the end.
  if (__builtin_add_overflow(clock.total_ticks, static_cast<std::int64_t>(n), &total)) {
    total = n > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  clock.total_ticks = total;
}

bool is_default_clock(const ClockState& clock) {
  return clock.total_ticks == 0 && clock.partial_tick == 0.0f && clock.rate == 1.0f && !clock.paused;
}

bool clocks_agree(const ClockStates& saved, const ClockStates& clocks) {
  for (const auto& [id, state] : saved) {
    const auto it = clocks.find(id);
    if (it == clocks.end()) return false;
    const ClockState& held = it->second;
    if (held.total_ticks != state.total_ticks || !(held.partial_tick == state.partial_tick) ||
        !(held.rate == state.rate) || held.paused != state.paused) {
      return false;
    }
  }
  for (const auto& [id, state] : clocks) {
    if (!saved.contains(id) && !is_default_clock(state)) return false;
  }
  return true;
}

}  // namespace restore

namespace {

constexpr std::string_view kClocksOnce = "world clocks must be restored once before the first tick";

}  // namespace

Result<void> restore::default_world_clocks(const DriverState& driver, RestoreSlots& restores, SetupState& setup,
                                           ClockStates clocks, bool advance_time) {
  if (restore::simulation_begun(driver) || setup.clock_source)
    return std::unexpected(Error::msg(std::string(kClocksOnce)));
  for (const auto& [id, state] : clocks) {
    if (!restore::is_default_clock(state))
      return std::unexpected(Error::msg("missing world clocks must start at their default state"));
  }
  // The encoded document is dropped; the call is there so that states which cannot be encoded are
  // refused before anything is stored.
  LOAM_TRY(world_clocks::document_from_states(clocks));
  restores.world_clocks = std::move(clocks);
  setup.advance_time = advance_time;
  restore::refresh_respawn_validity(setup, restores);
  // The outer optional is engaged with an empty inner one: the clocks are set, but there is no
  // saved document behind them.
  setup.clock_source = std::optional<std::vector<std::uint8_t>>{};
  return {};
}

Result<void> restore::restore_world_clocks(const DriverState& driver, RestoreSlots& restores, SetupState& setup,
                                           const NbtRoot& document, ClockStates clocks, bool advance_time) {
  if (restore::simulation_begun(driver) || setup.clock_source)
    return std::unexpected(Error::msg(std::string(kClocksOnce)));
  const ClockStates saved = LOAM_TRY(world_clocks::decode(document));
  if (!restore::clocks_agree(saved, clocks))
    return std::unexpected(Error::msg("world clocks differ from the saved source"));
  // Encoded before the first write below, because this can still fail.
  std::vector<std::uint8_t> bytes = LOAM_TRY(nbt::write_root(document.name, document.tag));
  restores.world_clocks = std::move(clocks);
  setup.advance_time = advance_time;
  restore::refresh_respawn_validity(setup, restores);
  setup.clock_source = std::optional{std::move(bytes)};
  return {};
}

std::optional<ClockState> restore::world_clock_state(const RestoreSlots& restores, const ResourceId& clock) {
  if (!restores.world_clocks) return std::nullopt;
  const ClockState* state = environment::find_clock(*restores.world_clocks, clock);
  if (!state) return std::nullopt;
  // Returns a copy, so the caller holds no pointer into the clock map.
  return *state;
}

}  // namespace loam
