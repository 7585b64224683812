/*
 * Decides whether a position receives redstone power and lights a lamp there. `update` reads the
 * block, asks `has_power`, and then either writes the lit state or books a tick. `has_power` and
 * `planned_neighbour_signal` run the same two-step search, `power_around`, and differ only in
 * where a block's signal comes from. An undecided answer leads to neither a write nor a tick.
 */
#include "session/blocks/redstone/redstone_lamp.h"

#include <array>
#include <optional>

#include "session/blocks/changes/block_writes.h"
#include "session/blocks/redstone/redstone_signal.h"
#include "world/block_traits.h"

namespace loam {
namespace redstone_lamp {

OptionalBool redstone_lamp_lit_state(const BlockState& state) {
  if (!block_traits::is_named(state.name, NamedBlock::RedstoneLamp) || state.properties.size() != 1)
    return OptionalBool::None;
  const auto it = state.properties.find("lit");
  if (it == state.properties.end()) return OptionalBool::None;
  if (it->second == "true") return OptionalBool::True;
  if (it->second == "false") return OptionalBool::False;
  return OptionalBool::None;
}

}  // namespace redstone_lamp

namespace {

constexpr std::array<IVec3, 6> kPowerOrder{{{0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}}};

// Direct power from a neighbour, or strong power driven into a conducting neighbour, powers the
// position; `signal_at` answers the signal a block gives toward a direction.
template <typename SignalAt>
OptionalBool power_around(const IVec3& position, const SignalAt& signal_at) {
  // Remembered instead of returned, so a later neighbour can still prove power: with the cell
  // below unreadable and a powered lever to the east, the answer is True.
  bool undecided = false;
  for (const IVec3& d : kPowerOrder) {
    const std::optional<IVec3> q = deferred_updates::add(position, d);
    if (!q) {
      undecided = true;
      continue;
    }
    const BlockSignal signal = signal_at(*q, d);
    if (signal.conductor == OptionalBool::None) {
      undecided = true;
      continue;
    }
    // Tested before conduction, because a redstone block does not conduct yet powers the position
    // directly with weak 15.
    if (signal.weak > 0) return OptionalBool::True;
    if (signal.conductor != OptionalBool::True) continue;
    // A conductor passes on only what is driven into it strongly.
    for (const IVec3& e : kPowerOrder) {
      // One of these six cells is `position` itself. A lamp there reads as a conductor with strong
      // 0, so it cannot power itself.
      const std::optional<IVec3> r = deferred_updates::add(*q, e);
      if (!r) {
        undecided = true;
        continue;
      }
      const BlockSignal behind = signal_at(*r, e);
      if (behind.conductor == OptionalBool::None) {
        undecided = true;
        continue;
      }
      if (behind.strong > 0) return OptionalBool::True;
    }
  }
  // False needs a decided answer from every cell the search visited.
  return undecided ? OptionalBool::None : OptionalBool::False;
}

}  // namespace

OptionalBool planned_neighbour_signal(const IVec3& position, const IVec3& planned_position, const BlockState& planned,
                                      const BlockTraits& planned_traits, const SignalReads& reads) {
  // Both steps of the search come through here, so the planned block counts as a direct neighbour
  // and also as a source behind a conductor.
  return power_around(position, [&](const IVec3& at, const IVec3& d) {
    return at == planned_position ? redstone_signal::block_signal(planned, planned_traits, d)
                                  : redstone_signal::block_signal_at(reads, at, d);
  });
}

namespace redstone_lamp {

OptionalBool has_power(const SignalReads& reads, const IVec3& position) {
  return power_around(position,
                      [&](const IVec3& at, const IVec3& d) { return redstone_signal::block_signal_at(reads, at, d); });
}

void update(BlockWrites& game, const SignalReads& signals, const IVec3& position) {
  const auto [loaded, id] = signals.full_chunk_block_at(position);
  if (!loaded) return;
  const BlockState* state = signals.world.world->state(id);
  if (!state) return;
  const OptionalBool lit = redstone_lamp::redstone_lamp_lit_state(*state);
  if (lit == OptionalBool::None) return;
  const OptionalBool power = has_power(signals, position);
  // Only a decided lack of power books the tick; an undecided one leaves the lamp lit.
  if (lit == OptionalBool::True) {
    if (power == OptionalBool::False) game.hooks.schedule_redstone_lamp_tick(position);
    return;
  }
  if (power != OptionalBool::True) return;
  // Changed on a copy, since `state` points at the world's own entry for this id.
  BlockState lit_state = *state;
  lit_state.properties["lit"] = "true";
  const BlockStateId lit_id = game.hooks.intern_block_state(std::move(lit_state));
  BlockChange change = pipeline::plan(game.plan_reads(), position, lit_id, false, false);
  if (change.empty()) return;
  pipeline::commit(game, position, lit_id, false, std::move(change));
}

}  // namespace redstone_lamp

}  // namespace loam
