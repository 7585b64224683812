/*
 * Works out how well a held stack mines a block and turns that into breaking progress per tick. A
 * block is judged by its mining class alone, by its class plus tag flags, or by the rules in the
 * stack's tool component. The first two ways share the same early steps and give no answer for a
 * stack that carries a tool component, which is left to the third. An empty result means that the
 * way asked cannot decide, not that the block is unbreakable. The functions keep no state between
 * calls.
 */
#include "session/items/tools.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "session/items/item_defaults.h"
#include "session/items/item_ids.h"

namespace loam {

MiningParams MiningParams::demo(bool on_ground) {
  MiningParams params;
  params.on_ground = on_ground;
  return params;
}

namespace tools {
namespace {

using block_mining::StairsTool;

// Bit n stands for class code n: the set bits are 4, 5, 9, 10, 14, 15, 17 and 18. Stairs and slabs
// are settled before this mask is read.
constexpr std::uint32_t kNeedsToolCodes = 0x6C630;
// Bits 9, 10, 11, 14, 15, 17 and 18. Code 11 is sped up by a pickaxe yet drops without one, while
// 4 and 5 need a tool that is not a pickaxe.
constexpr std::uint32_t kPickaxeCodes = 0x6CE00;

bool is_stairs_or_slab(std::uint8_t code) {
  return code == block_mining::kStairsCode || code == block_mining::kSlabCode;
}

// The tool requirement of a stairs or slab class.
StairsTool stairs_tool(const BlockMiningClass& c) { return static_cast<StairsTool>(c.second); }
bool needs_pickaxe(const BlockMiningClass& c) {
  const StairsTool tool = stairs_tool(c);
  return tool == StairsTool::AnyPickaxe || tool == StairsTool::StrongPickaxe;
}

// The flag marks blocks this tier cannot harvest: when it is set in a block's tag flags, the drop
// is refused. The level is used only when judging by class alone.
struct Tier {
  std::string_view material;
  float speed;
  std::uint16_t flag;
  std::uint8_t pickaxe_level;
};

constexpr std::array<Tier, 7> kTiers = {{
    {"wooden", 2.0f, 0x0010, 0},
    {"stone", 4.0f, 0x0020, 1},
    {"copper", 5.0f, 0x0040, 1},
    {"iron", 6.0f, 0x0080, 2},
    {"golden", 12.0f, 0x0100, 0},
    {"diamond", 8.0f, 0x0200, 2},
    {"netherite", 9.0f, 0x0400, 2},
}};

enum class Kind : std::uint8_t { Pickaxe, Axe, Shovel, Hoe, Sword };

struct Tool {
  const Tier* tier;
  Kind kind;
};

std::uint16_t kind_bit(Kind kind) {
  switch (kind) {
    case Kind::Pickaxe: return 0x0001;
    case Kind::Axe: return 0x0002;
    case Kind::Shovel: return 0x0004;
    case Kind::Hoe: return 0x0008;
    case Kind::Sword: return 0;
  }
  return 0;
}

// Splits the path at its first underscore and needs an exact match on both halves:
// "golden_pickaxe" gives golden and pickaxe, while "stone_pickaxe_head" fails on "pickaxe_head".
// The returned tier points into the constant table, so it stays valid.
std::optional<Tool> recognised_tool(std::string_view id) {
  const std::optional<std::string_view> path = item_ids::path_of(id);
  if (!path) return std::nullopt;
  const std::size_t underscore = path->find('_');
  if (underscore == std::string_view::npos) return std::nullopt;
  const std::string_view material = path->substr(0, underscore);
  const std::string_view kind_text = path->substr(underscore + 1);
  const auto tier = std::find_if(kTiers.begin(), kTiers.end(), [&](const Tier& t) { return t.material == material; });
  if (tier == kTiers.end()) return std::nullopt;
  Kind kind{};
  if (kind_text == "pickaxe") {
    kind = Kind::Pickaxe;
  } else if (kind_text == "axe") {
    kind = Kind::Axe;
  } else if (kind_text == "shovel") {
    kind = Kind::Shovel;
  } else if (kind_text == "hoe") {
    kind = Kind::Hoe;
  } else if (kind_text == "sword") {
    kind = Kind::Sword;
  } else {
    return std::nullopt;
  }
  return Tool{&*tier, kind};
}

bool has_tool_component(const ItemStack& stack) {
  return custom_tool::find_component(stack.components, "voxelmoor:tool") != nullptr;
}

ToolEvaluation hand_evaluation(const BlockMiningClass& c) { return {1.0f, 0, !needs_tool(c), true}; }

// Steps shared by the class and the tag evaluations: the component, the bare hand, the single
// checked stack. Returns the hand's answer, or none with `go_on` set when the item decides.
std::optional<ToolEvaluation> common_steps(const BlockMiningClass& c, const ItemStack* held, bool& go_on) {
  // An empty return has two meanings, so callers must test this flag before they look at the
  // result.
  go_on = false;
  if (held && has_tool_component(*held)) return std::nullopt;
  if (acts_as_hand(held)) return hand_evaluation(c);
  // The stack is not null here, because a null one already counted as a hand.
  if (held->count != 1 || !held->max_confirmed_by_prototype()) return std::nullopt;
  go_on = true;
  return std::nullopt;
}

bool pickaxe_effective(const BlockMiningClass& c) {
  if (is_stairs_or_slab(c.code)) return needs_pickaxe(c);
  // The range test comes first because shifting a 32-bit value by 32 or more is undefined.
  return c.code < 32 && ((kPickaxeCodes >> c.code) & 1) != 0;
}
bool shovel_effective(const BlockMiningClass& c) { return c.code <= 5 || c.code == 8; }
bool axe_effective(const BlockMiningClass& c) {
  if (is_stairs_or_slab(c.code)) return stairs_tool(c) == StairsTool::Axe;
  return c.code == 12 || (c.code >= 19 && c.code <= 24);
}

}  // namespace

float class_hardness(const BlockMiningClass& c) {
  switch (c.code) {
    case 0: return 0.6f;
    case 1:
    case 2: return 0.5f;
    case 3: return 0.6f;
    case 4: return 0.1f;
    case 5: return 0.2f;
    case 6:
    case 7: return 0.0f;
    case 8: return 0.65f;
    case 9:
    case 10: return 1.5f;
    case 11:
    case 12: return 0.5f;
    case 13: return 0.3f;
    case 14: return 5.0f;
    case 15: return 3.5f;
    case 16: return 0.5f;
    case 17: return 2.0f;
    // For code 18 the second value picks the hardness, while the first holds the pickaxe level
    // required for a drop.
    case 18: return c.second == 1 ? 4.5f : 3.0f;
    case 19:
    case 20: return 2.0f;
    case 21:
    case 22: return 2.5f;
    case 23: return 1.0f;
    case 24: return 0.4f;
    // These classes carry their hardness in tenths: a first value of 20 gives 2.0.
    case 25:
    case 26: return static_cast<float>(c.first) / 10.0f;
    default: return -1.0f;
  }
}

bool needs_tool(const BlockMiningClass& c) {
  if (is_stairs_or_slab(c.code)) return needs_pickaxe(c);
  // Returning here also keeps the shift below within 32 bits.
  if (c.code >= kNeverBreaksCode) return false;
  return ((kNeedsToolCodes >> c.code) & 1) != 0;
}

// A null stack is an empty hand. An item whose default stack limit is 16 or 64 digs like a hand,
// as does a spear or a stack with the "!voxelmoor:tool" entry. A tool component or an unconfirmed
// limit rules the hand out before any of these are tried.
bool acts_as_hand(const ItemStack* stack) {
  if (!stack) return true;
  if (!stack->max_confirmed_by_prototype() || has_tool_component(*stack)) return false;
  const std::optional<std::uint32_t> max = item_defaults::default_max_stack_size(stack->id);
  if (max == 16u || max == 64u || item_ids::is_spear_id(stack->id)) return true;
  return custom_tool::find_component(stack->components, "!voxelmoor:tool") != nullptr;
}

std::optional<ToolEvaluation> mining_speed(const BlockMiningClass& c, const ItemStack* held) {
  bool go_on = false;
  std::optional<ToolEvaluation> early = common_steps(c, held, go_on);
  if (!go_on) return early;
  const bool needs = needs_tool(c);
  if (held->id == "voxelmoor:shears") {
    return ToolEvaluation{is_stairs_or_slab(c.code) && stairs_tool(c) == StairsTool::Shears ? 5.0f : 1.0f, 1, !needs,
                          true};
  }
  const std::optional<Tool> tool = recognised_tool(held->id);
  if (!tool) return std::nullopt;
  bool effective = false;
  // Blocks that need no tool drop for everything; the cases below change this only when a tool is
  // needed, so axes, hoes and swords leave it alone.
  bool correct = !needs;
  switch (tool->kind) {
    case Kind::Pickaxe:
      effective = pickaxe_effective(c);
      if (needs) {
        if (!effective) {
          correct = false;
        } else if (c.code == 18) {
          // A stone pickaxe has level 1, so it passes a class whose first value is 1 and fails one
          // with 2, though it digs both at speed 4.
          correct = tool->tier->pickaxe_level >= c.first;
        } else if (is_stairs_or_slab(c.code) && stairs_tool(c) == StairsTool::StrongPickaxe) {
          correct = tool->tier->material != "wooden" && tool->tier->material != "golden";
        } else {
          correct = true;
        }
      }
      break;
    case Kind::Shovel:
      effective = shovel_effective(c);
      if (needs) correct = effective && c.code < 6;
      break;
    case Kind::Axe: effective = axe_effective(c); break;
    case Kind::Hoe:
    case Kind::Sword: break;
  }
  const bool sword = tool->kind == Kind::Sword;
  return ToolEvaluation{effective ? tool->tier->speed : 1.0f, sword ? 2u : 1u, correct, !sword};
}

std::optional<ToolEvaluation> mining_evaluation(const BlockMiningClass& c, const ItemStack* held, std::uint16_t flags) {
  bool go_on = false;
  std::optional<ToolEvaluation> early = common_steps(c, held, go_on);
  if (!go_on) return early;
  const bool needs = needs_tool(c);
  if (held->id == "voxelmoor:shears") {
    // The flags are tested in order and the first one set wins, so a block with both 0x2000 and
    // 0x4000 gives 15.
    const float speed = (flags & 0x2000) ? 15.0f : (flags & 0x4000) ? 5.0f : (flags & 0x8000) ? 2.0f : 1.0f;
    return ToolEvaluation{speed, 1, !needs, true};
  }
  const std::optional<Tool> tool = recognised_tool(held->id);
  if (!tool) return std::nullopt;
  if (tool->kind == Kind::Sword) {
    const float speed = (flags & 0x0800) ? std::numeric_limits<float>::max() : (flags & 0x1000) ? 1.5f : 1.0f;
    return ToolEvaluation{speed, 2, !needs, false};
  }
  const bool effective = (flags & kind_bit(tool->kind)) != 0;
  // Speed and drop are separate: an iron pickaxe on a block flagged 0x0001 and 0x0080 still digs
  // at 6, but a block that needs a tool then drops nothing.
  const bool correct = !needs || ((flags & tool->tier->flag) == 0 && effective);
  return ToolEvaluation{effective ? tool->tier->speed : 1.0f, 1, correct, true};
}

std::optional<ToolEvaluation> tool_rule_speed(const std::optional<BlockMiningClass>& c, const ItemStack& held,
                                              std::string_view block_id, const MiningTags& tags) {
  if (!held.max_confirmed_by_prototype()) return std::nullopt;
  const NbtTag* component = custom_tool::find_component(held.components, "voxelmoor:tool");
  if (!component) return std::nullopt;
  const std::optional<ToolComponent> tool = decode_tool_component(*component);
  if (!tool) return std::nullopt;
  return evaluate_tool_rules(*tool, c, block_id, &tags);
}

// Speed and drop verdict are each taken from the first matching rule that states them. If rule one
// matches with speed 8 alone and rule two with speed 2 and a true verdict, the result is speed 8
// and true.
std::optional<ToolEvaluation> evaluate_tool_rules(const ToolComponent& tool, const std::optional<BlockMiningClass>& c,
                                                  std::string_view block_id, const MiningTags* tags) {
  if (!tags || !tags->block_flags.contains(block_id)) return std::nullopt;
  std::optional<float> speed;
  std::optional<bool> correct;
  for (const ToolRule& rule : tool.rules) {
    bool matches = false;
    if (rule.tag) {
      const auto set = tags->block_tags.find(*rule.tag);
      // An unknown tag voids the whole evaluation, even if earlier rules already settled both
      // values.
      if (set == tags->block_tags.end()) return std::nullopt;
      matches = set->second.contains(block_id);
    } else {
      for (const std::string& id : rule.blocks) {
        if (!tags->block_flags.contains(id)) return std::nullopt;
        // The loop runs on after a match because every listed id has to be known.
        matches = matches || id == block_id;
      }
    }
    if (!matches) continue;
    if (!speed && rule.speed) speed = rule.speed;
    if (!correct && rule.correct_for_drops) correct = rule.correct_for_drops;
  }
  // A block without a class counts as needing no tool, so the rules' verdict is then ignored.
  const bool needs = c && needs_tool(*c);
  return ToolEvaluation{speed.value_or(tool.default_mining_speed), tool.damage_per_block,
                        !needs || correct.value_or(false), tool.can_destroy_blocks_in_creative};
}

// Returns the share of the block broken in one tick. With default parameters on the ground, speed
// 6 on hardness 1.5 gives 6 / 1.5 / 30, about 0.133, for a correct tool and 0.04 otherwise. The
// steps run in 32-bit floats, so reordering them can change the rounding.
float progress_per_tick(const BlockMiningClass& c, float speed, bool correct_for_drops, const MiningParams& p) {
  float s = speed;
  // Efficiency helps only a tool that already beats the bare hand's speed of 1.
  if (s > 1.0f) s = s + static_cast<float>(p.mining_efficiency);
  std::optional<std::uint8_t> level;
  if (p.haste) {
    // Haste and conduit power do not add up; the higher amplifier counts. Amplifier 1 gives a
    // factor of 1.4.
    level = p.conduit_power ? std::max(p.haste_amplifier, p.conduit_power_amplifier) : p.haste_amplifier;
  } else if (p.conduit_power) {
    level = p.conduit_power_amplifier;
  }
  if (level) s = s * (static_cast<float>(*level + 1) * 0.2f + 1.0f);
  if (p.mining_fatigue) s = s * static_cast<float>(std::pow(0.3, p.mining_fatigue_amplifier + 1));
  s = s * static_cast<float>(p.block_break_speed);
  if (p.submerged) s = s * static_cast<float>(p.submerged_mining_speed);
  if (!p.on_ground) s = s / 5.0f;
  const float hardness = class_hardness(c);
  return correct_for_drops ? s / hardness / 30.0f : s / hardness / 100.0f;
}

}  // namespace tools
}  // namespace loam
