#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/shared.h"
#include "gamedata/blocks/falling_block_kind.h"
#include "session/items/event_queues.h"
#include "session/items/item_stack.h"

namespace loam {

// What the renderer draws of one dropped item; the item store publishes them.
struct ItemSnapshot {
  ItemStack stack;
  std::array<double, 3> position{};  // world coordinates
  std::array<double, 3> previous_position{};
  std::int32_t entity_id = 0;
  std::int32_t age = 0;
  std::int32_t tick_count = 0;
  float bob_offset = 0.0f;
};

// What the renderer draws of one experience orb; the orb store publishes them.
struct OrbSnapshot {
  std::array<double, 3> position{};  // world coordinates
  std::array<double, 3> previous_position{};
  std::int32_t value = 0;
  std::int32_t tick_count = 0;
};

// Removes the entries among the first `count` whose `removed` flag is set; the others, and every
// entry added after them, keep their order.
template <typename T>
void erase_marked(std::vector<T>& entries, const std::vector<bool>& removed, std::size_t count) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i < count && removed[i]) continue;
    if (kept != i) entries[kept] = std::move(entries[i]);
    ++kept;
  }
  entries.resize(kept);
}

using DroppedItemView = ItemSnapshot;
using ExperienceOrbView = OrbSnapshot;

// What the client draws of one falling block.
struct FallingBlockView {
  std::array<double, 3> previous{};  // world coordinates
  std::array<double, 3> current{};
  FallingBlockKind kind = FallingBlockKind::Sand;
};

}  // namespace loam
