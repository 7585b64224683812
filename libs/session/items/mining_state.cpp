/*
 * Drives block breaking tick by tick. start marks the button as held and calls restart, which
 * either breaks the block at once or records the target and the held stack with zero progress;
 * tick then adds progress until it reaches 1 or restarts when the target or the stack changes.
 * Each break goes through broken_at, which sets the delay that later ticks count down. The helpers
 * in tools prepare the target and choose the evaluation that sets the speed.
 */
#include "session/items/mining_state.h"

#include "session/items/item_readers.h"

namespace loam {
namespace {

bool carries_tool(const ItemStack& stack) {
  return custom_tool::find_component(stack.components, "voxelmoor:tool") != nullptr;
}

// Leaves held alone, so the callers clear it before they report a break.
BreakReport broken_at(MiningState& state, const IVec3& position) {
  state.delay = kBreakDelay;
  return BreakReport{true, position};
}

// A tool component that cannot be decoded forbids breaking. A stack without one, or the bare hand,
// may break unless its evaluation says otherwise.
bool creative_may_destroy(const ItemStack* held) {
  if (held && carries_tool(*held)) {
    const std::optional<ToolComponent> tool =
        tools::decode_tool_component(*custom_tool::find_component(held->components, "voxelmoor:tool"));
    return tool && tool->can_destroy_blocks_in_creative;
  }
  const std::optional<ToolEvaluation> evaluation = tools::mining_speed(BlockMiningClass{1, 0, 0}, held);
  return !evaluation || evaluation->can_destroy_blocks_in_creative;
}

}  // namespace

BreakReport MiningState::restart(const std::optional<BreakTarget>& new_target, const ItemStack* held_stack,
                                 bool creative, const MiningParams& params) {
  // Cleared first, so every early return below leaves the state idle.
  held.reset();
  if (!new_target) return {};
  if (held_stack && !held_stack->max_confirmed_by_prototype()) return {};
  if (creative) {
    if (!creative_may_destroy(held_stack)) return {};
    return broken_at(*this, new_target->position);
  }
  const std::optional<BlockMiningClass>& c = new_target->mining_class;
  if (c && c->code == kNeverBreaksCode) return {};
  const PrecomputedEvaluation& pre = new_target->precomputed;
  // An evaluation computed as none breaks nothing, while one not computed that then turns out to
  // be none breaks the block at once further down.
  if (pre.computed && !pre.evaluation) return {};
  // A block outside the class table, or an item that is neither hand, shears nor tool, breaks at
  // once: the drop path then finds no rule that is correct for drops, so nothing drops.
  if (!c && !pre.computed) return broken_at(*this, new_target->position);
  std::optional<ToolEvaluation> evaluation = pre.evaluation;
  if (!pre.computed) {
    evaluation = new_target->tag_flags ? tools::mining_evaluation(*c, held_stack, *new_target->tag_flags)
                                       : tools::mining_speed(*c, held_stack);
    if (!evaluation) return broken_at(*this, new_target->position);
  }
  if (c && evaluation &&
      tools::progress_per_tick(*c, evaluation->speed, evaluation->correct_for_drops, params) >= 1.0f) {
    return broken_at(*this, new_target->position);
  }
  held = HeldAtStart{held_stack ? std::optional<ItemStack>(*held_stack) : std::nullopt};
  target = new_target;
  // The starting tick adds no progress. At 0.25 per tick the block breaks on the fourth counted
  // tick after this.
  progress = 0.0f;
  return {};
}

BreakReport MiningState::tick(const std::optional<BreakTarget>& new_target, const ItemStack* held_stack, bool creative,
                              const MiningParams& params) {
  if (!active) return {};
  // Tested before the delay, so the skipped tick does not use any of it up. After a start that
  // broke a block, one tick is skipped, five count the delay down and the seventh can act.
  if (skip_next) {
    skip_next = false;
    return {};
  }
  // Aiming at nothing drops the progress and also pauses the delay.
  if (!new_target) {
    held.reset();
    return {};
  }
  if (delay > 0) {
    --delay;
    return {};
  }
  if (creative) return restart(new_target, held_stack, true, params);
  const std::optional<BlockMiningClass>& c = new_target->mining_class;
  if (c && c->code == kNeverBreaksCode) {
    held.reset();
    return {};
  }
  // Only the position and the held stack are compared, so a new class at the same position keeps
  // the progress and just changes the speed.
  const bool unchanged =
      held && target &&
      items::breaking_target_unchanged(true, target->position, new_target->position, held->stack, held_stack);
  if (!unchanged || !c) {
    return restart(new_target, held_stack, false, params);
  }
  const std::optional<ToolEvaluation> evaluation = tools::select_evaluation(*new_target, held_stack);
  if (!evaluation) {
    held.reset();
    return {};
  }
  target = new_target;
  progress += tools::progress_per_tick(*c, evaluation->speed, evaluation->correct_for_drops, params);
  if (progress >= 1.0f) {
    held.reset();
    return broken_at(*this, new_target->position);
  }
  return {};
}

// Does not look at the delay, so a fresh press can break a block while an earlier delay is still
// running.
BreakReport MiningState::start(const std::optional<BreakTarget>& new_target, const ItemStack* held_stack, bool creative,
                               const MiningParams& params) {
  active = true;
  const BreakReport report = restart(new_target, held_stack, creative, params);
  skip_next = report.broken;
  return report;
}

void MiningState::reset() {
  active = false;
  skip_next = false;
  held.reset();
}

namespace tools {

// A precomputed answer wins even when it is none; tick then stops breaking.
std::optional<ToolEvaluation> select_evaluation(const BreakTarget& target, const ItemStack* held) {
  if (target.precomputed.computed) return target.precomputed.evaluation;
  if (!target.mining_class) return std::nullopt;
  if (target.tag_flags) return mining_evaluation(*target.mining_class, held, *target.tag_flags);
  return mining_speed(*target.mining_class, held);
}

BreakTarget break_target(std::string_view block_id, const std::optional<BlockMiningClass>& mining_class,
                         const IVec3& position, const ItemStack* held, const MiningTags* tags) {
  BreakTarget target;
  target.position = position;
  target.mining_class = mining_class;
  if (tags) {
    if (const auto it = tags->block_flags.find(block_id); it != tags->block_flags.end()) target.tag_flags = it->second;
  }
  if (held && carries_tool(*held)) {
    // Set to none before the rules are tried, so a tool component without a class or tags does not
    // fall back to the evaluation by class.
    target.precomputed = PrecomputedEvaluation::none();
    if (target.mining_class && tags) {
      target.precomputed.evaluation = tool_rule_speed(target.mining_class, *held, block_id, *tags);
    }
  }
  return target;
}

}  // namespace tools
}  // namespace loam
