#pragma once

#include <gtest/gtest.h>

#include <utility>

#include "gamedata/dimensions/dimension_timelines.h"
#include "session/game/state/loaded_game.h"
#include "testing/world_fixture.h"

// Games built over small fixture worlds.
namespace loam::testing {

inline PlayerPlacement placement_at(float x, float y, float z) {
  PlayerPlacement p;
  p.x = x;
  p.y = y;
  p.z = z;
  return p;
}

// A game over the fixture's world (which it takes), origin 0, the fixture's bounds, holding `tables`.
inline LoadedGame game_over(WorldFixture& fixture, PlayerPlacement placement = placement_at(0.5f, 64.0f, 0.5f),
                            IVec3 origin = {}, WorldTables tables = {}) {
  Result<LoadedGame> game = LoadedGame::create(std::move(fixture.world()), origin, fixture.spec().min_y,
                                               fixture.spec().max_y, placement, std::move(tables));
  EXPECT_TRUE(game) << (game ? "" : game.error().to_string());
  return std::move(*game);
}

inline LoadedGame game_over(WorldFixture& fixture, WorldTables tables) {
  return game_over(fixture, placement_at(0.5f, 64.0f, 0.5f), {}, std::move(tables));
}

// A stick dropped at `at` (world coordinates) by the game's own drop, as the item entity it became.
inline ItemEntity& drop_stick(LoadedGame& game, const DVec3& at) {
  std::optional<ItemStack> stick = ItemStack::make("voxelmoor:stick", 1, 64, NbtTag{NbtCompound{}});
  items::drop_item_at(game.items, at, std::move(*stick));
  return game.items.items.back();
}

// A stick in water past its first tick: the item's next tick splashes.
inline ItemEntity& drop_stick_into_water(LoadedGame& game, const DVec3& at) {
  ItemEntity& item = drop_stick(game, at);
  item.first_tick = false;
  return item;
}

// Sky-light work in hand, as an enabled tracker holds it after a change no finished job covers yet.
inline void leave_sky_light_work(LoadedGame& game) {
  game.changes.sky_light.enabled = true;
  game.changes.sky_light.dirty.push_back(DirtyBlockChange{});
}

inline WorldSpec chunks_around_origin(std::int32_t radius) {
  WorldSpec spec;
  spec.min_chunk = {-radius, -radius};
  spec.max_chunk = {radius, radius};
  spec.min_y = 0;
  spec.max_y = 128;
  return spec;
}

// A dimension whose sky light stands at `base` (dark below 12), with no timelines.
inline Shared<RespawnEnvironment> sky_at(float base) {
  Shared<RespawnEnvironment> environment = Shared<RespawnEnvironment>::make();
  environment.make_mut().sky_light.emplace().base = base;
  return environment;
}

}  // namespace loam::testing
