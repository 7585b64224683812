#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/world_fixture.h"
#include "world/loaded.h"

// What the light engine's tests share: the block states they build with and their test worlds.
namespace loam::light_test {

inline const BlockState kStone = testing::block("voxelmoor:stone");
inline const BlockState kAir = testing::block("voxelmoor:air");
inline const BlockState kGlass = testing::block("voxelmoor:glass");
inline const BlockState kBottomSlab =
    testing::block("voxelmoor:oak_slab", {{"type", "bottom"}, {"waterlogged", "false"}});
inline const BlockState kTopSlab = testing::block("voxelmoor:oak_slab", {{"type", "top"}, {"waterlogged", "false"}});

// Glow lichen on no face but, perhaps, the one below.
inline BlockState glow_lichen(std::string_view down = "false") {
  return testing::block("voxelmoor:glow_lichen", {{"down", down},
                                                  {"up", "false"},
                                                  {"north", "false"},
                                                  {"south", "false"},
                                                  {"west", "false"},
                                                  {"east", "false"},
                                                  {"waterlogged", "false"}});
}

// The states of a registry as varied as a player's base: blocks the light list names and blocks it
// does not (cooking blocks, storage, wool, concrete, shaped workstations, other namespaces, listed
// names with properties the list does not expect), each in every combination of its properties.
inline std::vector<BlockState> varied_registry() {
  using Values = std::vector<std::string>;
  struct Family {
    std::vector<std::string> names;
    std::vector<std::pair<std::string, Values>> properties;
  };
  const Values flag = {"false", "true"};
  const Values horizontal = {"north", "south", "east", "west"};
  const Values six = {"north", "south", "east", "west", "up", "down"};
  const Values levels = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"};
  const std::vector<std::string> dyes = {"white", "orange", "magenta",    "light_blue", "yellow", "lime",
                                         "pink",  "gray",   "light_gray", "cyan",       "purple", "blue",
                                         "brown", "green",  "red",        "black"};
  std::vector<Family> families = {
      {{"voxelmoor:furnace", "voxelmoor:blast_furnace", "voxelmoor:smoker"}, {{"facing", horizontal}, {"lit", flag}}},
      {{"voxelmoor:barrel"}, {{"facing", six}, {"open", flag}}},
      {{"voxelmoor:hopper"}, {{"enabled", flag}, {"facing", {"down", "north", "south", "east", "west"}}}},
      {{"voxelmoor:bookshelf", "voxelmoor:bricks", "voxelmoor:crafting_table", "voxelmoor:honey_block",
        "voxelmoor:stone", "voxelmoor:glass", "voxelmoor:air", "voxelmoor:torch", "voxelmoor:glowstone",
        "othergame:machine"},
       {}},
      {{"voxelmoor:stonecutter", "voxelmoor:anvil", "voxelmoor:wall_torch"}, {{"facing", horizontal}}},
      {{"voxelmoor:campfire", "voxelmoor:soul_campfire"},
       {{"facing", horizontal}, {"lit", flag}, {"signal_fire", flag}, {"waterlogged", flag}}},
      {{"voxelmoor:brewing_stand"}, {{"has_bottle_0", flag}, {"has_bottle_1", flag}, {"has_bottle_2", flag}}},
      {{"voxelmoor:oak_sign"}, {{"rotation", levels}, {"waterlogged", flag}}},
      {{"voxelmoor:cake"}, {{"bites", {"0", "1", "2", "3", "4", "5", "6"}}}},
      {{"voxelmoor:chest"}, {{"facing", horizontal}, {"type", {"single", "left", "right"}}, {"waterlogged", flag}}},
      {{"voxelmoor:oak_slab", "voxelmoor:white_wool_slab"},
       {{"type", {"bottom", "top", "double"}}, {"waterlogged", flag}}},
      {{"voxelmoor:stone_stairs"},
       {{"facing", horizontal},
        {"half", {"bottom", "top"}},
        {"shape", {"straight", "inner_left", "inner_right", "outer_left", "outer_right"}},
        {"waterlogged", flag}}},
      {{"voxelmoor:oak_fence"},
       {{"east", flag}, {"north", flag}, {"south", flag}, {"waterlogged", flag}, {"west", flag}}},
      {{"voxelmoor:water", "voxelmoor:lava"}, {{"level", levels}}},
      {{"voxelmoor:lantern"}, {{"hanging", flag}, {"waterlogged", flag}}},
      {{"voxelmoor:candle"}, {{"candles", {"1", "2", "3", "4"}}, {"lit", flag}, {"waterlogged", flag}}},
      {{"voxelmoor:snow"}, {{"layers", {"1", "2", "3", "4", "5", "6", "7", "8", "9"}}}},
      {{"voxelmoor:stone", "voxelmoor:grass_block"}, {{"snowy", flag}}},
      {{"voxelmoor:oak_log"}, {{"axis", {"x", "y", "z", "w"}}}},
  };
  Family wool{{}, {}};
  for (const std::string& dye : dyes) {
    for (const char* kind : {"_wool", "_concrete", "_terracotta", "_stained_glass", "_carpet"})
      wool.names.push_back("voxelmoor:" + dye + kind);
  }
  families.push_back(wool);
  std::vector<BlockState> states;
  for (const Family& family : families) {
    for (const std::string& name : family.names) {
      // Every combination, the last property changing fastest.
      std::vector<std::size_t> at(family.properties.size(), 0);
      while (true) {
        BlockState state{name, {}};
        for (std::size_t i = 0; i < at.size(); ++i)
          state.properties.emplace(family.properties[i].first, family.properties[i].second[at[i]]);
        states.push_back(std::move(state));
        std::size_t i = at.size();
        while (i > 0 && ++at[i - 1] == family.properties[i - 1].second.size()) at[--i] = 0;
        if (i == 0) break;
      }
    }
  }
  return states;
}

// Chunks min_chunk to max_chunk with build height [min_y, max_y) and margin sections.
inline testing::WorldSpec world_spec(ChunkPos min_chunk, ChunkPos max_chunk, std::int32_t min_y, std::int32_t max_y) {
  testing::WorldSpec spec;
  spec.min_chunk = min_chunk;
  spec.max_chunk = max_chunk;
  spec.min_y = min_y;
  spec.max_y = max_y;
  return spec;
}

// 3 x 3 chunks, build height [0, 64), flat stone ground up to y 10 and the sky light that goes with it.
inline testing::WorldFixture flat_ground(bool margin_sections = true) {
  testing::WorldSpec spec = world_spec({-1, -1}, {1, 1}, 0, 64);
  spec.margin_sections = margin_sections;
  testing::WorldFixture f(spec);
  f.fill({-16, 0, -16}, {31, 10, 31}, kStone).sky_lit_from(11);
  return f;
}

// True when `after` holds every chunk of `before` by the same handle: nothing was written.
inline bool untouched(const LoadedWorld& before, const LoadedWorld& after) {
  if (before.chunks.size() != after.chunks.size()) return false;
  for (const auto& [pos, chunk] : before.chunks) {
    const auto it = after.chunks.find(pos);
    if (it == after.chunks.end() || !Shared<Chunk>::same(chunk, it->second)) return false;
  }
  return true;
}

}  // namespace loam::light_test
