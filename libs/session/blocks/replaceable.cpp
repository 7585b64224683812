#include "session/blocks/replaceable.h"

#include <array>

#include "gamedata/block_tags.h"
#include "world/block_traits.h"
#include "world/collision.h"

namespace loam {
namespace {

constexpr std::array<std::string_view, 8> kReplaceable = {
    "voxelmoor:air",  "voxelmoor:cave_air",    "voxelmoor:void_air", "voxelmoor:water",
    "voxelmoor:lava", "voxelmoor:short_grass", "voxelmoor:fern",     "voxelmoor:dead_bush",
};

constexpr std::array<std::string_view, 22> kNotReplaceable = {
    "voxelmoor:dirt",        "voxelmoor:sand",
    "voxelmoor:red_sand",    "voxelmoor:gravel",
    "voxelmoor:stone",       "voxelmoor:cobblestone",
    "voxelmoor:grass_block", "voxelmoor:bedrock",
    "voxelmoor:kelp",        "voxelmoor:kelp_plant",
    "voxelmoor:poppy",       "voxelmoor:dandelion",
    "voxelmoor:allium",      "voxelmoor:blue_orchid",
    "voxelmoor:azure_bluet", "voxelmoor:oxeye_daisy",
    "voxelmoor:cornflower",  "voxelmoor:lily_of_the_valley",
    "voxelmoor:torch",       "voxelmoor:wall_torch",
    "voxelmoor:soul_torch",  "voxelmoor:soul_wall_torch",
};

constexpr std::string_view kNamespace = "voxelmoor:";

bool well_formed_snow(const BlockState& state) {
  return state.properties.size() == 1 && state.properties.contains("layers") && collision::snow_layers(state);
}

}  // namespace

std::uint8_t replaceable_by_name(std::string_view name) {
  if (name.size() >= 10 && name.starts_with(kNamespace) &&
      (block_traits::classify(name).has(BlockFlag::Sapling) || block_traits::classify(name).has(BlockFlag::Tulip)))
    return kAnswerNo;
  for (std::string_view n : kReplaceable) {
    if (n == name) return kAnswerYes;
  }
  for (std::string_view n : kNotReplaceable) {
    if (n == name) return kAnswerNo;
  }
  return kUndecided;
}

std::uint8_t is_replaceable_state(const BlockState& state) {
  if (block_traits::classify(state.name).has(BlockFlag::Fire)) return kAnswerYes;
  if (block_traits::named_block(state.name) == NamedBlock::Snow) {
    if (!well_formed_snow(state)) return kUndecided;
    return *collision::snow_layers(state) == 1 ? kAnswerYes : kAnswerNo;
  }
  return replaceable_by_name(state.name);
}

namespace replaceable {

std::uint8_t falling_block_can_enter(const BlockReads& reads, const IVec3& relative) {
  const std::optional<IVec3> at = reads.absolute_position(relative);
  if (!at || !reads.chunk_full_at(at->x, at->z)) return kUndecided;
  const BlockStateId id = reads.block_at(*at);
  const BlockState* state = reads.world.world->state(id);
  if (state == nullptr) return kUndecided;
  if (reads.installed.falling_block_fire_tag) {
    for (const auto& [tag, members] : (*reads.installed.falling_block_fire_tag)->tags) {
      if (members.contains(state->name)) return kAnswerYes;
    }
  }
  if (block_traits::named_block(state->name) == NamedBlock::Snow && well_formed_snow(*state)) return kAnswerYes;
  if (block_traits::named_block(state->name) != NamedBlock::Snow) {
    const std::uint8_t by_name = replaceable_by_name(state->name);
    if (by_name != kUndecided) return by_name;
  }
  if (id >= reads.states.collision_shapes.size() || !reads.states.collision_shapes[id]) return kUndecided;
  return reads.states.collision_shapes[id]->empty() ? kUndecided : kAnswerNo;
}

}  // namespace replaceable
}  // namespace loam
