#pragma once

// A saved-world game for the spawn and respawn cases: the block fixture's stone ground (top at y 31)
// with heightmaps, heightmap behaviours and entity slots filled in the way the opening fills them.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "session/entities/world_spawn.h"
#include "session/game/player/spawn_search.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/restore.h"
#include "testing/block_game_fixture.h"

namespace loam::spawn_test {

inline bool state_has_fluid(const BlockState& state) {
  if (state.name == "voxelmoor:water" || state.name == "voxelmoor:lava") return true;
  const auto it = state.properties.find("waterlogged");
  return it != state.properties.end() && it->second == "true";
}

// Behaviours for every state interned so far: solid where the state has collision boxes.
inline void fill_behaviours(LoadedGame& game) {
  const LoadedWorld& world = *game.world.world;
  game.heightmap.behaviors.assign(world.block_states.size(), std::nullopt);
  for (BlockStateId id = 0; id < world.block_states.size(); ++id) {
    const BlockState* state = world.state(id);
    const bool fluid = state_has_fluid(*state);
    const bool solid = id < game.states.collision_shapes.size() && game.states.collision_shapes[id] &&
                       !game.states.collision_shapes[id]->empty();
    game.heightmap.behaviors[id] = HeightmapBehavior{state->name.ends_with("air"), solid, fluid};
  }
}

// The three heightmaps of a chunk as the world holds it now.
inline Heightmaps chunk_heightmaps(const LoadedGame& game, ChunkPos chunk) {
  Heightmaps maps;
  maps.min_y = game.world.min_y;
  maps.max_y = game.world.top;
  for (auto& column : maps.columns) column.emplace();
  for (std::int32_t z = 0; z < 16; ++z) {
    for (std::int32_t x = 0; x < 16; ++x) {
      const std::int32_t wx = chunk.x * 16 + x, wz = chunk.z * 16 + z;
      std::array<std::uint32_t, 3> tops{};
      std::array<bool, 3> done{};
      for (std::int32_t y = game.world.top - 1; y >= game.world.min_y; --y) {
        const BlockStateId id = game.world.world->block_state_at(wx, y, wz).value_or(game.blocks.air);
        const HeightmapBehavior& b = *game.heightmap.behaviors[id];
        const std::array<bool, 3> counts{b.blocks_motion || b.has_fluid, !b.is_air, b.blocks_motion};
        for (int k = 0; k < 3; ++k) {
          if (!done[k] && counts[k]) {
            tops[k] = static_cast<std::uint32_t>(y - game.world.min_y + 1);
            done[k] = true;
          }
        }
      }
      for (int k = 0; k < 3; ++k) (*maps.columns[k])[static_cast<std::size_t>(z * 16 + x)] = tops[k];
    }
  }
  return maps;
}

// Behaviours, heightmaps and "no saved entities" for every chunk the world holds; call again after
// changing blocks.
inline void prepare(LoadedGame& game) {
  fill_behaviours(game);
  HeightmapMap& maps = game.heightmaps_mut();
  for (const auto& [pos, chunk] : game.world.world->chunks) {
    maps.insert_or_assign(pos, Shared<SpawnHeightmaps>::make(chunk_heightmaps(game, pos)));
    game.residency.entity_slots.try_emplace(pos, EntitySlot::absent());
  }
}

inline WorldBorder border(double size, double center_x = 0, double center_z = 0) {
  WorldBorder b;
  b.center_x = center_x;
  b.center_z = center_z;
  b.size = size;
  b.lerp_target = size;
  return b;
}

inline void set_world_spawn(LoadedGame& game, IVec3 at, std::int32_t radius, WorldBorder world_border) {
  RespawnPoint point;
  point.dimension = *DimensionId::parse(game.world.world->dimension);
  point.x = at.x;
  point.y = at.y;
  point.z = at.z;
  point.yaw = 45.0f;
  ASSERT_TRUE(restore::set_world_respawn(game.driver, game.setup, game.world, WorldRespawn{point, radius, 20.0f}));
  game.spawn_respawn.world_border = world_border;
  game.spawn_respawn.seed_source = [] { return std::uint64_t{7}; };
}

}  // namespace loam::spawn_test
