#pragma once

// Whether the player can see a compass anywhere in the inventory screens or carries one on the cursor,
// so that the GUI skips the needle work when none is in sight.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace loam {

// The inventory's slot groups by their number in the game's slot addresses.
enum class ItemSlotKind : std::uint8_t {
  Main = 0,
  Crafting = 1,
  CraftingResult = 2,
  Armor = 3,
  Offhand = 4,
  Container = 5,
};

// A run of slots: `count` indexes from `first`.
struct SlotRange {
  ItemSlotKind kind = ItemSlotKind::Main;
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

// The item id text of the stack in a slot; none when the slot is empty, out of range or not available in
// the current screen. The inventory lives above the game data, so callers pass it in this form.
using SlotItem = std::function<std::optional<std::string_view>(ItemSlotKind kind, std::uint32_t index)>;

// The last answer and the inventory revision it was computed at.
struct CompassCache {
  std::optional<std::uint64_t> revision;
  bool answer = false;
};

namespace compass_models {

// The walk of the GUI: main inventory, armour, crafting grid, open container, offhand.
std::span<const SlotRange> slot_walk();

bool is_compass(std::string_view item);

// True as soon as one slot of the walk holds a compass or a recovery compass.
bool holds_compass(std::span<const SlotRange> walk, const SlotItem& slot_item);

// The per-frame answer: the cached one while the revision stays, otherwise the walk and then the stack on
// the cursor (none when nothing is carried), stored with the revision.
bool holds_compass_cached(CompassCache& cache, std::uint64_t revision, const SlotItem& slot_item,
                          std::optional<std::string_view> cursor_item);

}  // namespace compass_models
}  // namespace loam
