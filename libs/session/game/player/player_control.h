#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/position.h"
#include "core/shared.h"
#include "gamedata/recipes.h"
#include "session/blocks/block_uses.h"
#include "session/entities/items.h"
#include "session/entities/orbs.h"
#include "session/entities/player_state.h"
#include "session/game/state/chat_entry.h"
#include "session/game/state/frame_driver.h"
#include "session/items/event_queues.h"
#include "session/items/inventory.h"

namespace loam {

// The hand that places a block: the offhand when the main hand holds a tool-like stack (or no
// hotbar slot is selected), else the selected main-hand slot.
HandChoice held_item_is_tool_like(const PlayerInventory& inventory);
ToolChoice tool_hands_for_block_use(const PlayerInventory& inventory, bool sneaking);

// Selects the first hotbar slot whose stack is of the item `name`; true when one matched.
bool select_hotbar_slot_with_block(PlayerInventory& inventory, std::string_view name);

// True when `name` is the wood part of a planks id ("oak" for "voxelmoor:oak_planks").
bool is_planks_wood_type(std::string_view name);

// A seed for a new generator: the process-wide uniquifier, advanced atomically, XOR the wall clock in
// nanoseconds; each call advances the uniquifier, so no two generators share a seed.
std::uint64_t new_random_seed();

inline constexpr std::size_t kCommandFeedbackBound = 100;

// Appends `entry` stamped `tick` to a copy of the shared log (dropping the oldest at 100 entries);
// the copy replaces the log, so views that hold the old log keep it.
void append_command_feedback(Shared<std::vector<ChatEntry>>& log, ChatEntry entry, std::uint64_t tick);

// The pickups and quenchings the item and orb stores noted during the tick, as the tick's records:
// the dropped items' as the game's own (source 0), the orbs' as its entity store's (source 1), which is
// how the sound of a pickup tells an item from an orb.
void collect_entity_records(ItemStore& items, OrbStore& orbs, TickOutputs& outputs);

// The three transfers the drivers run after every tick, in this order; each empties its lists.
void transfer_position_records(BoundedQueue<PositionSound>& queue, std::vector<PositionRecord>& own,
                               std::vector<PositionRecord>& entities);
void transfer_extinguish_records(BoundedQueue<ExtinguishRecord>& queue, std::vector<ExtinguishRecord>& own,
                                 std::vector<ExtinguishRecord>& entities);
void transfer_sound_records(BoundedQueue<SoundRecord>& queue, std::vector<SoundRecord>& own);

// One entry of a sound triple: a sound, a gap that is skipped, or the end of the list.
struct SoundTripleEntry {
  enum class Kind : std::uint8_t { Sound = 0, Absent = 1, End = 2 };
  Kind kind = Kind::Absent;
  std::string_view sound;  // static text
  float volume = 1.0f;
  float pitch = 1.0f;
};

void queue_sound_triple(BoundedQueue<SoundRecord>& queue, const std::array<double, 3>& position,
                        std::span<const SoundTripleEntry, 3> entries);

// After an input that replaced the inventory (copy-on-write happened), adds to the recipe book the
// recipes that the newly obtained stacks unlock.
void unlock_recipes_on_inventory_change(const Shared<PlayerInventory>& before, Shared<PlayerInventory>& after,
                                        const std::optional<Shared<RecipeSet>>& recipes);

// Whether the player's eye is close enough to the block's cube to use it.
bool crafting_table_in_reach(const std::array<double, 3>& player_position, const IVec3& block, std::uint8_t pose,
                             bool creative);

// The inventory inputs of the saved-world tick. Each returns the stacks to throw out of the window.
struct InventoryContext {
  const std::optional<Shared<RecipeSet>>& recipes;
  bool creative = false;
  const ArmorChangeRule& armor_rule;
};

std::vector<ItemStack> inventory_click(PlayerInventory& inventory, const InventoryContext& context, ItemSlotKind kind,
                                       std::uint8_t index, std::uint8_t button);
std::vector<ItemStack> inventory_drop_from_slot(PlayerInventory& inventory, const InventoryContext& context,
                                                ItemSlotKind kind, std::uint8_t index, bool whole_stack);
std::vector<ItemStack> inventory_quick_move(PlayerInventory& inventory, const InventoryContext& context,
                                            ItemSlotKind kind, std::uint8_t index);
std::vector<ItemStack> inventory_drag(PlayerInventory& inventory, const InventoryContext& context, DragPhase phase,
                                      std::uint8_t slot_kind, std::uint8_t index, std::uint8_t button,
                                      std::uint8_t flag);
std::vector<ItemStack> inventory_action(PlayerInventory& inventory, const InventoryContext& context,
                                        std::uint8_t slot_kind, std::uint8_t index, std::uint8_t button, bool shift);

// One step of the fluid update plan: a kind byte and the fields its kind compares.
struct FluidPlanStep {
  std::uint8_t kind = 0;
  std::array<std::uint8_t, 4> bytes{};
  std::array<std::uint32_t, 3> words{};
};

bool fluid_plan_step_eq(const FluidPlanStep& a, const FluidPlanStep& b);

// Records `position` once, the first time the replacement test there gives the no-change step.
void first_matching_position(std::optional<IVec3>& first, const IVec3& position, const FluidPlanStep& step,
                             const FluidPlanStep& no_change);
// Opens the sprint window for `ticks`, kept at its maximum, and answers `ticks`.
std::uint8_t set_sprint_window(PlayerState& player, std::uint8_t ticks);

// Drops the carried stack, whole or one item, as the stacks to throw out of the window.
std::vector<ItemStack> drop_carried_stacks(PlayerInventory& inventory, bool whole_stack);
// Swaps a slot with a hotbar or offhand slot; the stacks to throw out of the window.
std::vector<ItemStack> hotbar_swap(PlayerInventory& inventory, std::uint8_t slot_kind, std::uint8_t index,
                                   std::uint8_t target_kind, std::uint8_t target_index, bool creative,
                                   const std::optional<Shared<RecipeSet>>& recipes);

}  // namespace loam
