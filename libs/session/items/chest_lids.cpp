/*
 * Moves chest lids one step per tick towards open or shut, depending on the chest screen that is
 * open, and publishes a new list only when an entry changed.
 */
#include "session/items/chest_lids.h"

#include <algorithm>
#include <array>

namespace loam::chest_lids {
namespace {

// Only the first `count` positions are valid; the rest are zero-filled and must not match a chest
// at the origin.
struct OpenPositions {
  std::array<IVec3, 2> positions{};
  std::size_t count = 0;

  bool contains(const IVec3& p) const {
    return std::find(positions.begin(), positions.begin() + count, p) != positions.begin() + count;
  }
};

OpenPositions open_positions(const InventoryScreen& screen) {
  if (const auto* chest = std::get_if<ChestScreen>(&screen)) return {{chest->position, {}}, 1};
  if (const auto* pair = std::get_if<DoubleChestScreen>(&screen)) return {{pair->position, pair->second_position}, 2};
  return {};
}

// Both sides are in map order, since the list is built from the map, so comparing pair by pair is
// enough.
bool same_entries(const std::vector<ChestLidEntry>& published, const std::map<IVec3, LidOpenness>& lids) {
  if (published.size() != lids.size()) return false;
  return std::equal(published.begin(), published.end(), lids.begin(), [](const ChestLidEntry& e, const auto& kv) {
    return e.position == kv.first && e.lid == kv.second;
  });
}

}  // namespace

void tick(ChestLids& lids, const InventoryScreen& screen) {
  const OpenPositions open = open_positions(screen);
  // A lid already in motion keeps its openness; only a missing one starts at 0.
  for (std::size_t i = 0; i < open.count; ++i) lids.lids.try_emplace(open.positions[i]);
  for (auto& [position, lid] : lids.lids) {
    lid.previous = lid.openness;
    if (open.contains(position)) {
      if (lid.openness < 1.0f) lid.openness = std::min(lid.openness + kLidStep, 1.0f);
    } else if (lid.openness > 0.0f) {
      lid.openness = std::max(lid.openness - kLidStep, 0.0f);
    }
  }
  // A lid that has just shut still has a previous value above 0, so it is published once more at 0
  // before it is dropped.
  std::erase_if(lids.lids, [](const auto& kv) { return kv.second.previous == 0.0f && kv.second.openness == 0.0f; });
  if (same_entries(*lids.published, lids.lids)) return;
  std::vector<ChestLidEntry> entries;
  entries.reserve(lids.lids.size());
  for (const auto& [position, lid] : lids.lids) entries.push_back({position, lid});
  lids.published = Shared<std::vector<ChestLidEntry>>::make(std::move(entries));
}

}  // namespace loam::chest_lids
