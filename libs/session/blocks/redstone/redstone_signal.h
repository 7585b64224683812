#pragma once

#include <cstdint>
#include <set>

#include "core/position.h"
#include "session/blocks/changes/block_reads.h"
#include "world/block_state.h"
#include "world/block_traits.h"
#include "world/collision.h"

namespace loam {

// What a block gives a neighbour, and whether it conducts; while that is undecided the levels mean
// nothing and a search for power skips the block.
struct BlockSignal {
  std::uint8_t weak = 0;
  std::uint8_t strong = 0;
  OptionalBool conductor = OptionalBool::None;
  friend bool operator==(const BlockSignal&, const BlockSignal&) = default;
};

inline constexpr BlockSignal kUnknownSignal{0, 0, OptionalBool::None};
inline constexpr std::uint8_t kMaxSignal = 15;

// A received redstone signal: `known` false when some block on its way could not be decided.
struct SignalReading {
  bool known = false;
  std::uint8_t level = 0;
  friend bool operator==(const SignalReading&, const SignalReading&) = default;
};

// What the signals of placed blocks read besides the world: the trapped chests of this session, and
// those the player holds open (absolute positions).
struct SignalReads : BlockReads {
  const std::set<IVec3>& placed_chests;
  const std::set<IVec3>& open_trapped_chests;

  SignalReads(const BlockReads& reads, const std::set<IVec3>& placed_chests, const std::set<IVec3>& open_trapped_chests)
      : BlockReads(reads), placed_chests(placed_chests), open_trapped_chests(open_trapped_chests) {}
  // From whatever holds the block reads, as `BlockReads`, and its chests' two sets under these names.
  template <class Holder>
  requires requires(const Holder& h) {
    { h.chests.placed } -> std::convertible_to<const std::set<IVec3>&>;
    { h.chests.open_trapped } -> std::convertible_to<const std::set<IVec3>&>;
  }
  explicit SignalReads(const Holder& holder)
      : SignalReads(BlockReads(holder), holder.chests.placed, holder.chests.open_trapped) {}
};

namespace redstone_signal {

// The signal `state` gives toward the block that lies opposite `d` (d points from the receiver to the
// emitter); undecided for any `d` that is not a unit axis vector. The traits are those of the state's id.
BlockSignal block_signal(const BlockState& state, const BlockTraits& traits, const IVec3& d);

bool unit_axis(const IVec3& d);

// Positions are relative to the world origin; `d` points from the receiver to the emitter.
BlockSignal block_signal_at(const SignalReads& reads, const IVec3& position, const IVec3& d);
SignalReading signal_at(const SignalReads& reads, const IVec3& position, const IVec3& d);

}  // namespace redstone_signal
}  // namespace loam
