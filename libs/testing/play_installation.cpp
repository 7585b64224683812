#include "testing/play_installation.h"

#include <fmt/format.h>

#include <array>
#include <map>

#include "testing/registry_archive.h"

namespace loam::testing {

namespace {

constexpr std::array<std::string_view, 9> kBlocks = {"air",        "stone", "dirt",    "grass_block", "oak_log",
                                                     "stone_slab", "chest", "furnace", "wool"};

// Tag name and its values.
struct TagFile {
  std::string_view path;
  std::string_view values;
};

constexpr std::array<TagFile, 31> kBlockTags = {{
    {"blocks_motion_in_heightmap", R"(["stone","dirt","grass_block","oak_log"])"},
    {"blocks_motion_in_heightmap_no_leaves", R"(["stone","dirt","grass_block"])"},
    {"climbable", "[]"},
    {"occludes_vibration_signals", R"(["wool"])"},
    {"dampens_vibrations", R"(["wool"])"},
    {"vibration_resonators", "[]"},
    {"washed_away_by_fluids", "[]"},
    {"mineable/pickaxe", R"(["stone","furnace"])"},
    {"mineable/axe", R"(["oak_log","chest"])"},
    {"mineable/shovel", R"(["dirt","grass_block"])"},
    {"mineable/hoe", "[]"},
    {"fire", "[]"},
    {"prevents_nearby_leaf_decay", R"(["oak_log"])"},
    {"fences", "[]"},
    {"wooden_fences", "[]"},
    {"shulker_boxes", "[]"},
    {"suppresses_bounce", R"(["wool"])"},
    {"maintains_farmland", "[]"},
    {"grows_crops", "[]"},
    {"supports_crops", "[]"},
    {"cannot_support_snow_layer", "[]"},
    {"support_override_snow_layer", "[]"},
    {"snow", "[]"},
    {"enables_bubble_column_drag_down", "[]"},
    {"enables_bubble_column_push_up", "[]"},
    {"invalid_spawn_inside", "[]"},
    {"default_immune_to", "[]"},
    {"strippable", R"(["oak_log"])"},
    {"logs", R"(["oak_log"])"},
    {"wool", R"(["wool"])"},
    {"dirt", R"(["dirt","grass_block"])"},
}};

constexpr std::array<std::string_view, 12> kOtherMiningTags = {
    "incorrect_for_wooden_tool",     "incorrect_for_stone_tool",    "incorrect_for_copper_tool",
    "incorrect_for_iron_tool",       "incorrect_for_gold_tool",     "incorrect_for_diamond_tool",
    "incorrect_for_netherite_tool",  "sword_instantly_mines",       "sword_efficient",
    "shears_extreme_breaking_speed", "shears_major_breaking_speed", "shears_minor_breaking_speed",
};

std::string tag_document(std::string_view values) { return fmt::format(R"({{"values":{}}})", values); }

}  // namespace

std::string data_tag_path(std::string_view registry, std::string_view path) {
  return fmt::format("data/voxelmoor/tags/{}/{}.json", registry, path);
}

GameFolderBuilder play_installation(const std::set<std::string, std::less<>>& left_out) {
  std::map<std::string, std::string> entries;
  for (std::string_view block : kBlocks) entries[fmt::format("assets/voxelmoor/blockstates/{}.json", block)] = "{}";
  for (const TagFile& tag : kBlockTags) entries[data_tag_path("block", tag.path)] = tag_document(tag.values);
  for (std::string_view tag : kOtherMiningTags) entries[data_tag_path("block", tag)] = tag_document("[]");
  entries[data_tag_path("fluid", "water")] = tag_document(R"(["water","flowing_water"])");
  entries[data_tag_path("fluid", "bubble_column_can_occupy")] = tag_document(R"(["#water"])");
  entries[data_tag_path("game_event", "vibrations")] = tag_document(R"(["step"])");
  entries[data_tag_path("game_event", "ignore_vibrations_sneaking")] = tag_document(R"(["step"])");
  entries[data_tag_path("enchantment", "tooltip_order")] = tag_document("[]");
  entries[data_tag_path("enchantment", "curse")] = tag_document("[]");
  entries["data/voxelmoor/block_transformer/axe.json"] = R"([{"block_state_provider":{"id":"oak_log"}}])";
  entries["data/voxelmoor/block_transformer/shovel.json"] = R"([{"block_state_provider":{"id":"dirt"}}])";
  entries["data/voxelmoor/block_transformer/hoe.json"] = R"([{"block_state_provider":{"id":"dirt"}}])";

  GameFolderBuilder game;
  RegistryArchive(RegistryTables::small()).add_to(game);
  for (const auto& [name, contents] : entries) {
    if (!left_out.contains(name)) game.client_entry(name, contents);
  }
  return game;
}

}  // namespace loam::testing
