#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/shared.h"
#include "session/items/item_stack.h"

namespace loam {

using EntityUuid = std::array<std::uint8_t, 16>;

// A splash of a dropped item that the client shows as particles. The dropped item tick leaves the
// stamp 0; the frame driver writes the tick counter when it moves the event to the client.
struct WorldEvent {
  std::uint64_t stamp = 0;
  double x = 0, y = 0, z = 0;     // world coordinates
  double vx = 0, vy = 0, vz = 0;  // the item's motion
  std::uint32_t key = 0;
  std::optional<EntityUuid> source;

  friend bool operator==(const WorldEvent&, const WorldEvent&) = default;
};

// What the client draws of one dropped item.
struct DroppedItemView {
  EntityUuid uuid{};
  double x = 0, y = 0, z = 0;  // world coordinates
  Shared<ItemStack> stack;
};

// The dropped items of a saved world. The dropped item tick appends to `world_events`; the frame
// driver empties it after every tick.
struct ItemStore {
  std::vector<WorldEvent> world_events;
  Shared<std::vector<DroppedItemView>> snapshot = Shared<std::vector<DroppedItemView>>::make();
};

// What the client draws of one experience orb.
struct ExperienceOrbView {
  double x = 0, y = 0, z = 0;  // world coordinates
  std::int32_t value = 0;
};

struct OrbStore {
  Shared<std::vector<ExperienceOrbView>> snapshot = Shared<std::vector<ExperienceOrbView>>::make();
};

// What the client draws of one falling block.
struct FallingBlockView {
  std::array<double, 3> previous{};  // world coordinates
  std::array<double, 3> current{};
  std::uint8_t kind = 0;  // 0 sand, 1 red sand, 2 gravel
};

}  // namespace loam
