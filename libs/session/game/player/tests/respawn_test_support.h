#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "gamedata/dimensions/dimension_timelines.h"
#include "session/game/player/tests/spawn_test_support.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/restore.h"

// The respawn data a saved world gives its game, over a fixture world: the spawn heightmaps, the
// world border and the world spawn the search starts from, and for a saved respawn point the respawn
// block tags and a plains biome where respawn anchors work.
namespace loam::testing {

inline RespawnPoint respawn_point(std::int32_t x, std::int32_t y, std::int32_t z, float yaw = 0.0f,
                                  float pitch = 0.0f) {
  RespawnPoint p;
  p.dimension = *DimensionId::parse("voxelmoor:overworld");
  p.x = x;
  p.y = y;
  p.z = z;
  p.yaw = yaw;
  p.pitch = pitch;
  return p;
}

// The world spawn at `point` with radius 0, so the search looks at that column only. Call after the
// blocks are built: the heightmaps are taken from them.
inline void give_world_spawn(LoadedGame& game, const RespawnPoint& point) {
  spawn_test::prepare(game);
  game.spawn_respawn.world_border = spawn_test::border(1000);
  ASSERT_TRUE(restore::set_world_respawn(game.driver, game.setup, game.world, WorldRespawn{point, 0, 20.0f}));
}

// What checking a saved respawn point reads: its border, the blocks the checks may meet and the rules
// of the fixture's plains.
inline void give_respawn_rules(LoadedGame& game) {
  spawn_test::prepare(game);
  game.spawn_respawn.respawn_border = spawn_test::border(1000);
  RespawnBlockTags tags;
  tags.block_ids = {"voxelmoor:air", "voxelmoor:stone", "voxelmoor:red_bed", "voxelmoor:respawn_anchor"};
  game.spawn_respawn.respawn_registry = Shared<RespawnBlockTags>::make(std::move(tags));
  RespawnRules plains;
  plains.respawn_anchor_works = BooleanModification{BooleanModifier::Nor, false};  // nor(false, false): works
  Shared<RespawnEnvironment> environment = Shared<RespawnEnvironment>::make();
  environment.make_mut().sky_light.emplace();
  environment.make_mut().biome_rules.emplace(ResourceId{"voxelmoor", "plains"}, plains);
  game.setup.dimension_environment = std::move(environment);
}

}  // namespace loam::testing
