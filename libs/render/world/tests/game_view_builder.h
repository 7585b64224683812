/*
 * Gathers the parts of a view through setters that return the builder, so calls can be chained,
 * and copies them into a new GameView on build. The builder stays usable afterwards: a test
 * changes one value and builds again, and earlier views keep what they had. The demo and the saved
 * world share one field, so the later call wins.
 */
#pragma once

// Builds the renderer's frame input for tests: a published view around a demo world (or a saved
// world) with the player, breaking state and origin a test sets.

#include <optional>
#include <string>
#include <vector>

#include "render/world/game_view.h"
#include "world/block_world.h"
#include "world/collision.h"

namespace loam::render_testing {

struct GameViewBuilder {
  PublishedView published;
  PlaySessionConstants constants;
  Shared<HeightmapMap> heightmaps;

  GameViewBuilder& demo_world(const BlockWorld& world) {
    published.world = DemoWorldView{world.sections(), world.revision()};
    return *this;
  }
  GameViewBuilder& saved_world(Shared<LoadedWorld> world) {
    published.world = std::move(world);
    return *this;
  }
  // Both positions are equal, so blending between them gives this point at any partial tick.
  GameViewBuilder& player_at(double x, double y, double z) {
    published.player_view.previous_position = {x, y, z};
    published.player_view.current_position = {x, y, z};
    return *this;
  }
  GameViewBuilder& breaking(const IVec3& block, std::uint8_t stage) {
    published.mining = MiningView{block, stage};
    return *this;
  }
  GameViewBuilder& origin(const IVec3& origin) {
    published.origin = origin;
    return *this;
  }

  // Views already built may share the list, so it is copied, extended and put in place of the old
  // one, never changed where it is.
  GameViewBuilder& orb(const DVec3& at, std::int32_t value = 1, std::int32_t age = 0) {
    std::vector<ExperienceOrbView> orbs = *published.experience_orbs;
    orbs.push_back({at, at, value, age});
    published.experience_orbs = Shared<std::vector<ExperienceOrbView>>::make(std::move(orbs));
    return *this;
  }

  GameViewBuilder& dropped_item(std::string id, const DVec3& at) {
    std::vector<DroppedItemView> items = *published.dropped_items;
    DroppedItemView item;
    item.stack.id = std::move(id);
    item.position = item.previous_position = at;
    items.push_back(std::move(item));
    published.dropped_items = Shared<std::vector<DroppedItemView>>::make(std::move(items));
    return *this;
  }

  GameView build() const {
    return GameView{Shared<PublishedView>::make(published), Shared<PlaySessionConstants>::make(constants), heightmaps};
  }
};

}  // namespace loam::render_testing
