#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/position.h"
#include "gamedata/tags/mining_tags.h"
#include "session/items/item_stack.h"
#include "session/items/tools.h"

// The breaking state machine the tick drives while the attack button is held.
namespace loam {

// The evaluation a game state may work out before breaking asks: not computed (breaking evaluates
// by class and tags), computed as none, or computed.
struct PrecomputedEvaluation {
  bool computed = false;
  std::optional<ToolEvaluation> evaluation;

  static PrecomputedEvaluation none() { return {true, std::nullopt}; }
  static PrecomputedEvaluation of(std::optional<ToolEvaluation> evaluation) { return {true, evaluation}; }
  friend bool operator==(const PrecomputedEvaluation&, const PrecomputedEvaluation&) = default;
};

// The block under the cross-hair as the game state hands it over.
struct BreakTarget {
  std::optional<std::uint16_t> tag_flags;
  PrecomputedEvaluation precomputed;
  IVec3 position;
  std::optional<BlockMiningClass> mining_class;

  friend bool operator==(const BreakTarget&, const BreakTarget&) = default;
};

struct BreakReport {
  bool broken = false;
  IVec3 position;

  friend bool operator==(const BreakReport&, const BreakReport&) = default;
};

// The stack breaking started with; an empty `stack` is the bare hand.
struct HeldAtStart {
  std::optional<ItemStack> stack;

  friend bool operator==(const HeldAtStart&, const HeldAtStart&) = default;
};

inline constexpr std::uint8_t kBreakDelay = 5;

struct MiningState {
  std::optional<HeldAtStart> held;  // none while idle
  std::optional<BreakTarget> target;
  float progress = 0.0f;
  bool active = false;
  bool skip_next = false;
  std::uint8_t delay = 0;

  bool breaking() const { return held.has_value(); }

  // The start-breaking input: begins on the target, or breaks it at once.
  BreakReport restart(const std::optional<BreakTarget>& target, const ItemStack* held_stack, bool creative,
                      const MiningParams& params);
  // Every later tick while the button is held.
  BreakReport tick(const std::optional<BreakTarget>& target, const ItemStack* held_stack, bool creative,
                   const MiningParams& params);
  // The attack's start: active, a restart, and the next tick skipped when the block broke at once.
  BreakReport start(const std::optional<BreakTarget>& target, const ItemStack* held_stack, bool creative,
                    const MiningParams& params);
  // The stop-breaking input; the delay runs on.
  void reset();

  friend bool operator==(const MiningState&, const MiningState&) = default;
};

namespace tools {

std::optional<ToolEvaluation> select_evaluation(const BreakTarget& target, const ItemStack* held);

// The target a saved world hands over for the block `block_id` of class `mining_class` (its state's
// traits hold it) at `position`: the tag flags when the world's tags list the block, and the held stack's
// tool component evaluated up front.
BreakTarget break_target(std::string_view block_id, const std::optional<BlockMiningClass>& mining_class,
                         const IVec3& position, const ItemStack* held, const MiningTags* tags);

}  // namespace tools
}  // namespace loam
