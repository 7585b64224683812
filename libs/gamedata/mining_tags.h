#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "core/error.h"
#include "gamedata/tags.h"
#include "resources/game_resources.h"

namespace loam {

struct MiningTags {
  // Every known block with bit k set when it is in the tag of row k of `mining_tags::kRows`.
  std::map<std::string, std::uint16_t, std::less<>> block_flags;
  // Every block tag that expanded, keyed by its namespace:path text.
  std::map<std::string, IdTextSet, std::less<>> block_tags;
};

namespace mining_tags {

// The sixteen mining tags in mask-bit order (row k is bit 1 << k).
inline constexpr std::array<std::string_view, 16> kRows = {
    "mineable/pickaxe",
    "mineable/axe",
    "mineable/shovel",
    "mineable/hoe",
    "incorrect_for_wooden_tool",
    "incorrect_for_stone_tool",
    "incorrect_for_copper_tool",
    "incorrect_for_iron_tool",
    "incorrect_for_gold_tool",
    "incorrect_for_diamond_tool",
    "incorrect_for_netherite_tool",
    "sword_instantly_mines",
    "sword_efficient",
    "shears_extreme_breaking_speed",
    "shears_major_breaking_speed",
    "shears_minor_breaking_speed",
};

// The mining tags must all resolve; every other listed block tag is kept when it expands.
Result<MiningTags> resolve(const BlockTagFiles& files, const IdTextSet& block_ids);

}  // namespace mining_tags
}  // namespace loam
