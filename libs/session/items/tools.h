#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "gamedata/tags/mining_tags.h"
#include "session/items/custom_tool.h"
#include "session/items/item_stack.h"
#include "world/block_mining.h"

// How fast a held stack digs a block, whether the block then drops, and the movement factor of the
// slow blocks. A block's mining class stands in for its hardness and the tool it wants.
namespace loam {

inline constexpr std::uint8_t kNeverBreaksCode = 27;

// How a held stack fares against one block.
struct ToolEvaluation {
  float speed = 1.0f;
  std::uint32_t damage_per_block = 0;
  bool correct_for_drops = false;
  bool can_destroy_blocks_in_creative = true;

  friend bool operator==(const ToolEvaluation&, const ToolEvaluation&) = default;
};

// The player's attributes and effects that speed breaking up or slow it down.
struct MiningParams {
  double mining_efficiency = 0.0;
  double block_break_speed = 1.0;
  double submerged_mining_speed = 0.2;
  std::uint8_t haste = 0, haste_amplifier = 0;
  std::uint8_t conduit_power = 0, conduit_power_amplifier = 0;
  std::uint8_t mining_fatigue = 0, mining_fatigue_amplifier = 0;
  bool on_ground = false;
  bool submerged = false;

  // What the demo world always breaks with.
  static MiningParams demo(bool on_ground);

  friend bool operator==(const MiningParams&, const MiningParams&) = default;
};

namespace tools {

// The divisor of the breaking formula: 0 breaks at once, -1 never.
float class_hardness(const BlockMiningClass& mining_class);
// Whether the block drops only for a correct tool.
bool needs_tool(const BlockMiningClass& mining_class);

bool acts_as_hand(const ItemStack* stack);
// By class alone.
std::optional<ToolEvaluation> mining_speed(const BlockMiningClass& mining_class, const ItemStack* held);
// By class and the block's mining tag flags.
std::optional<ToolEvaluation> mining_evaluation(const BlockMiningClass& mining_class, const ItemStack* held,
                                                std::uint16_t tag_flags);
// By the stack's tool component; none without one that decodes.
std::optional<ToolEvaluation> tool_rule_speed(const std::optional<BlockMiningClass>& mining_class,
                                              const ItemStack& held, std::string_view block_id, const MiningTags& tags);
std::optional<ToolEvaluation> evaluate_tool_rules(const ToolComponent& tool,
                                                  const std::optional<BlockMiningClass>& mining_class,
                                                  std::string_view block_id, const MiningTags* tags);
float progress_per_tick(const BlockMiningClass& mining_class, float speed, bool correct_for_drops,
                        const MiningParams& params);

}  // namespace tools
}  // namespace loam
