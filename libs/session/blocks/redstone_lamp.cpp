/*
 * Finds out whether redstone power reaches a position, and switches a lamp there on. Answers are
 * bytes: 0 for no, 1 for yes and 2 for undecided, so they must be compared with a number and not
 * tested as booleans. `update` drives the lamp through `has_power`, while
 * `planned_neighbour_signal` runs the same search with one block replaced.
 */
#include "session/blocks/redstone_lamp.h"

#include <array>
#include <optional>

#include "session/blocks/block_writes.h"
#include "session/blocks/redstone_signal.h"
#include "world/block_traits.h"

namespace loam {
namespace redstone_lamp {

std::uint8_t redstone_lamp_lit_state(const BlockState& state) {
  if (!block_traits::is_named(state.name, NamedBlock::RedstoneLamp) || state.properties.size() != 1) return 2;
  const auto it = state.properties.find("lit");
  if (it == state.properties.end()) return 2;
  if (it->second == "true") return 1;
  if (it->second == "false") return 0;
  return 2;
}

}  // namespace redstone_lamp

namespace {

// The order decides only which cell is read first; power found anywhere gives 1, and doubt counts
// only once the search ends.
constexpr std::array<IVec3, 6> kPowerOrder{{{0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}}};

// Direct power from a neighbour, or strong power driven into a conducting neighbour, powers the
// position; `signal_at` answers the signal a block gives toward a direction.
template <typename SignalAt>
std::uint8_t power_around(const IVec3& position, const SignalAt& signal_at) {
  bool undecided = false;
  for (const IVec3& d : kPowerOrder) {
    const std::optional<IVec3> q = deferred_updates::add(position, d);
    // A step without a resulting position is treated like an unreadable block, not like an
    // unpowered one.
    if (!q) {
      undecided = true;
      continue;
    }
    const BlockSignal signal = signal_at(*q, d);
    if (signal.conductor == 2) {
      undecided = true;
      continue;
    }
    if (signal.weak > 0) return 1;
    // A block that does not conduct ends this branch with a decided no.
    if (signal.conductor != 1) continue;
    // A conductor passes on only what is driven into it strongly.
    for (const IVec3& e : kPowerOrder) {
      const std::optional<IVec3> r = deferred_updates::add(*q, e);
      if (!r) {
        undecided = true;
        continue;
      }
      // A powered floor lever on top of the conductor is met with `e` = (0, 1, 0) and strong 15,
      // so the position is powered through that block.
      const BlockSignal behind = signal_at(*r, e);
      if (behind.conductor == 2) {
        undecided = true;
        continue;
      }
      if (behind.strong > 0) return 1;
    }
  }
  return undecided ? 2 : 0;
}

}  // namespace

std::uint8_t planned_neighbour_signal(const IVec3& position, const IVec3& planned_position, const BlockState& planned,
                                      const SignalReads& game) {
  return power_around(position, [&](const IVec3& at, const IVec3& d) {
    // The planned block hides whatever the world holds at that cell; all other cells are read as
    // they stand.
    return at == planned_position ? redstone_signal::block_signal(planned, d)
                                  : redstone_signal::block_signal_at(game, at, d);
  });
}

namespace redstone_lamp {

std::uint8_t has_power(const SignalReads& reads, const IVec3& position) {
  return power_around(position,
                      [&](const IVec3& at, const IVec3& d) { return redstone_signal::block_signal_at(reads, at, d); });
}

void update(BlockWrites& game, const SignalReads& signals, const IVec3& position) {
  const auto [loaded, id] = signals.full_chunk_block_at(position);
  if (!loaded) return;
  const BlockState* state = signals.world.world->state(id);
  if (!state) return;
  const std::uint8_t lit = redstone_lamp::redstone_lamp_lit_state(*state);
  if (lit == 2) return;
  const std::uint8_t power = has_power(signals, position);
  if (lit == 1) {
    // A lit lamp is not changed here, only given a tick, and an answer of 2 does not even do that.
    if (power == 0) game.hooks.schedule_redstone_lamp_tick(position);
    return;
  }
  if (power != 1) return;
  BlockState lit_state = *state;
  lit_state.properties["lit"] = "true";
  const BlockStateId lit_id = game.hooks.intern_block_state(std::move(lit_state));
  BlockChange change = pipeline::plan(game.plan_reads(), position, lit_id, false, false);
  // An empty plan ends the update before anything is committed.
  if (change.empty()) return;
  pipeline::commit(game, position, lit_id, false, std::move(change));
}

}  // namespace redstone_lamp

}  // namespace loam
