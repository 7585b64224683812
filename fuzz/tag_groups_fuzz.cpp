#include <array>
#include <cstdlib>
#include <set>
#include <string>

#include "fuzz/gated_mutator.h"
#include "fuzz/scratch_resources.h"
#include "gamedata/blocks/bubble_column_tags.h"
#include "gamedata/blocks/respawn_tags.h"
#include "gamedata/blocks/snow_tags.h"
#include "gamedata/blocks/vibration_tags.h"
#include "gamedata/enchantments/effect_tags.h"
#include "gamedata/tags/tags.h"

namespace {

// Every tag the five groups read, by kind and name.
constexpr std::array<std::string_view, 16> kTagFiles = {"block/enables_bubble_column_drag_down",
                                                        "block/enables_bubble_column_push_up",
                                                        "fluid/bubble_column_can_occupy",
                                                        "block/climbable",
                                                        "block/invalid_spawn_inside",
                                                        "block/default_immune_to",
                                                        "block/fire",
                                                        "block/cannot_support_snow_layer",
                                                        "block/support_override_snow_layer",
                                                        "block/snow",
                                                        "game_event/vibrations",
                                                        "game_event/ignore_vibrations_sneaking",
                                                        "block/occludes_vibration_signals",
                                                        "block/dampens_vibrations",
                                                        "block/vibration_resonators",
                                                        "item/fuzz"};

bool within(const loam::IdTextSet& set, const loam::IdTextSet& known) {
  for (const std::string& id : set) {
    if (!known.contains(id)) return false;
  }
  return true;
}

}  // namespace

// The mutations keep to parts the tag reader takes.
LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::each_part(2, [](std::span<const std::uint8_t> part) {
  return loam::tags::parse_tag_file(part).has_value();
}))

// The input's first part (cut at the seed separator) stands as every tag file the fixed tag groups read
// (the bubble columns', the respawn rules', the snow's, the vibrations' and the enchantment effects'),
// the second as the block tag "voxelmoor:fuzz" they may include. Each group is resolved as a world
// opening resolves it, over the blocks, fluids and game events the world knows; a group's block sets
// hold only blocks the world knows.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static loam::fuzz::ScratchResources scratch;
  static const loam::IdTextSet kBlocks = {"voxelmoor:bubble_column", "voxelmoor:ladder",    "voxelmoor:magma_block",
                                          "voxelmoor:snow",          "voxelmoor:soul_sand", "voxelmoor:stone",
                                          "voxelmoor:wool"};
  static const loam::IdTextSet kEvents = {"voxelmoor:step", "voxelmoor:block_place", "voxelmoor:eat"};
  static const std::set<loam::ResourceId> kEffectTags = {loam::ResourceId::parse("voxelmoor:fuzz").value(),
                                                         loam::ResourceId::parse("voxelmoor:climbable").value()};
  loam::fuzz::begin_input();
  scratch.clear();
  const auto parts = loam::fuzz::split(loam::fuzz::bytes(data, size), loam::fuzz::kPartSeparator, 2);
  for (const std::string_view file : kTagFiles) {
    scratch.put("data/voxelmoor/tags/" + std::string(file) + ".json", parts[0]);
  }
  if (parts.size() > 1) scratch.put("data/voxelmoor/tags/block/fuzz.json", parts[1]);
  const loam::GameResources& resources = scratch.resources();
  const loam::BlockTagFiles files(resources);

  bool resolved = false;
  if (const auto bubbles = loam::BubbleColumnTags::resolve(files, kBlocks)) {
    resolved = true;
    if (!within(bubbles->drag_down, kBlocks) || !within(bubbles->push_up, kBlocks)) std::abort();
  }
  resolved |= loam::respawn_tags::resolve(files, kBlocks).has_value();
  if (const auto snow = loam::snow_tags::resolve(files, kBlocks)) {
    resolved = true;
    for (const std::string& block : kBlocks) (void)loam::snow_support::classify(*snow, block);
  }
  if (const auto snowy = loam::snow_tags::resolve_snowy(files, kBlocks)) {
    resolved = true;
    if (!within(*snowy, kBlocks)) std::abort();
  }
  resolved |= loam::vibration_tags::resolve_game_events(resources, kEvents).has_value();
  resolved |= loam::vibration_tags::resolve(files, kBlocks).has_value();
  (void)loam::effect_tags::expand_item_tags(resources, kEffectTags);
  if (const auto blocks = loam::effect_tags::expand_block_tags(resources, kEffectTags)) {
    resolved = true;
    for (const auto& [tag, set] : *blocks) (void)set;
  }
  // Past the set-up once a group took the tags, or the tag reader takes the file they all stand as.
  if (resolved || loam::tags::parse_tag_file(parts[0])) loam::fuzz::reached_reader();
  return 0;
}
