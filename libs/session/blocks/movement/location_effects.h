#pragma once

// The player's location effects: the enchantments on the worn and held items evaluated at the block
// the player stands on, and their outcome applied to the game. The one block effect carried out is
// the replace-disk effect that turns still water round the player into fresh frosted ice; every
// other form is refused with its own message.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "core/random.h"
#include "gamedata/enchantments/disk_predicate.h"
#include "gamedata/enchantments/enchantment_location.h"
#include "session/items/equipment_attributes.h"
#include "session/items/event_queues.h"
#include "session/items/inventory.h"
#include "session/items/item_stack.h"
#include "session/residency/world_tables.h"
#include "world/block_state.h"

namespace loam {

namespace replace_disk {

// One disk's verdict per chunk: none when clear, else the message naming the obstruction.
using DiskVerdicts = std::map<ChunkPos, std::optional<std::string>>;

}  // namespace replace_disk

// What one evaluation answers, in order.
struct LocationEffectOutcome {
  std::vector<std::optional<ItemStack>> broken_items;  // up to the first empty record
  std::vector<SoundRecord> queued;                     // for the game's sound queue
  std::vector<LocationEffectAction> other;             // never applied here
  std::vector<ReplaceDiskAction> disks;
  bool modifiers_changed = false;
  bool inventory_changed = false;
  // location
  // The location modifiers the run added or removed, for the id checks before they are applied.
  std::vector<inventory::TouchedModifier> touched_modifiers;
};

// The working copies an evaluation runs on; the game keeps its own until the outcome is applied.
struct LocationEffectInput {
  BlockState supporting_block;
  LocationEffectState state;
  PlayerInventory inventory;
  Lcg48Random random{0};
  bool creative_or_spectator = false;
  bool flying = false;
  bool on_ground = false;
};

// The game's side of the location effects: the applied state and the evaluation cache of mode 1.
struct PlayerLocationEffects {
  LocationEffectState state;
  bool cache_valid = false;
  std::uint64_t cache_inventory_revision = 0;
  std::uint64_t cache_world_revision = 0;
};

// Why the location enchantments run: after the player's supporting block changed every slot runs, while
// the tick's equipment check runs only the slots whose equipment changed.
enum class LocationEffectMode : std::uint8_t { BlockChanged = 0, EquipmentChanged = 1 };

namespace location_effects {

inline constexpr std::string_view kWarningPrefix = "player location enchantment: ";

// The location-enchantment run of the mode on the input's copies (state, inventory, random).
Result<LocationEffectOutcome> evaluate(const WorldTables& installed, LocationEffectMode mode,
                                       LocationEffectInput& input);

}  // namespace location_effects

}  // namespace loam
