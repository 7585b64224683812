/*
 * Answers whether a compass is within the player's reach by probing slots through a callable, and
 * remembers the answer for one inventory revision.
 */
#include "gamedata/client/compass_models.h"

#include <array>

namespace loam::compass_models {
namespace {

// The counts are upper limits: slots the current screen lacks simply report no item. The crafting
// result slot isn't visited.
constexpr std::array<SlotRange, 5> kWalk{{
    {ItemSlotKind::Main, 0, 36},
    {ItemSlotKind::Armor, 0, 4},
    {ItemSlotKind::Crafting, 0, 9},
    {ItemSlotKind::Container, 0, 54},
    {ItemSlotKind::Offhand, 0, 1},
}};

}  // namespace

std::span<const SlotRange> slot_walk() { return kWalk; }

bool is_compass(std::string_view item) { return item == "voxelmoor:compass" || item == "voxelmoor:recovery_compass"; }

bool holds_compass(std::span<const SlotRange> walk, const SlotItem& slot_item) {
  for (const SlotRange& range : walk) {
    for (std::uint32_t i = 0; i < range.count; ++i) {
      const std::optional<std::string_view> item = slot_item(range.kind, range.first + i);
      if (item && is_compass(*item)) return true;
    }
  }
  return false;
}

bool holds_compass_cached(CompassCache& cache, std::uint64_t revision, const SlotItem& slot_item,
                          std::optional<std::string_view> cursor_item) {
  // A fresh cache has no revision and so never matches. On a match neither the slots nor
  // `cursor_item` are looked at, so a change to either must come with a new revision.
  if (cache.revision == revision) return cache.answer;
  const bool answer = holds_compass(slot_walk(), slot_item) || (cursor_item && is_compass(*cursor_item));
  cache = {revision, answer};
  return answer;
}

}  // namespace loam::compass_models
