#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "core/error.h"
#include "core/shared.h"
#include "resources/resource_id.h"
#include "session/items/active_registries.h"
#include "session/items/inventory_screens.h"
#include "session/items/item_stack.h"
#include "session/items/slot_clicks.h"
#include "session/residency/attribute_instance.h"

namespace loam {

struct Recipe;
struct RecipeSet;

inline constexpr std::size_t kMainSlots = 36;
inline constexpr std::size_t kHotbarSlots = 9;
inline constexpr std::size_t kCraftingGridSlots = 9;
inline constexpr std::size_t kSmallGridSlots = 4;
inline constexpr std::size_t kArmorSlots = 4;

// A recipe id held as its two texts, ordered by namespace then path.
using RecipeId = std::pair<std::string, std::string>;

// The names are the keys of the saved "recipeBook" compound.
struct RecipeBook {
  std::set<RecipeId> recipes;
  std::set<RecipeId> toBeDisplayed;
  bool isGuiOpen = false;
  bool isFilteringCraftable = false;

  // Copy-on-write access through the inventory's shared handle.
  static RecipeBook& make_mut(Shared<RecipeBook>& handle) { return handle.make_mut(); }
  static void replace_from_saved(Shared<RecipeBook>& handle, RecipeBook saved) {
    handle = Shared<RecipeBook>::make(std::move(saved));
  }

  friend bool operator==(const RecipeBook&, const RecipeBook&) = default;
};

struct SlotAddress {
  std::uint8_t kind = 0;
  std::uint8_t index = 0;
  friend bool operator==(const SlotAddress&, const SlotAddress&) = default;
};

// How a drag started: carrying a stack, off every slot, or with an empty cursor.
enum class DragState : std::uint8_t { Carried = 0, NoSlot = 1, EmptyCursor = 2 };

// The steps of a drag over container slots: it starts on a slot, adds the slots it passes, and ends
// with the button's release or is cancelled.
enum class DragPhase : std::uint8_t { Start = 0, AddSlot = 1, Release = 2, Cancel = 3 };

struct DragRecord {
  std::vector<SlotAddress> slots;
  std::uint8_t button = 0;
  DragState state = DragState::Carried;
};

struct ExchangeNothingToDrop {};
struct ExchangeLeftover {
  ItemStack stack;
};
struct ExchangeRefused {};
using ExchangeOutcome = std::variant<ExchangeNothingToDrop, ExchangeLeftover, ExchangeRefused>;

struct AddStackResult {
  bool all_placed = false;
  std::uint32_t placed = 0;
  friend bool operator==(const AddStackResult&, const AddStackResult&) = default;
};

// Inventory shortcuts, crafting and drops.
// What a death drain took out: the drained stacks in slot order, the stacks closing the screen could
// not put back, and whether anything stayed in the main, armour or offhand slots.
struct DeathDrainResult {
  std::vector<ItemStack> drained;
  std::vector<ItemStack> closed;
  bool remains = false;
};

struct PlayerInventory {
  // Out of line: compiled once rather than in every file that holds one.
  PlayerInventory();
  ~PlayerInventory();
  PlayerInventory(PlayerInventory&&) noexcept;
  PlayerInventory& operator=(PlayerInventory&&) noexcept;
  PlayerInventory(const PlayerInventory&);
  PlayerInventory& operator=(const PlayerInventory&);

  std::array<std::optional<ItemStack>, kMainSlots> main;
  std::array<std::optional<ItemStack>, kCraftingGridSlots> crafting_grid;
  std::optional<ItemStack> crafting_result;
  std::array<std::optional<ItemStack>, kArmorSlots> armor;
  std::optional<ItemStack> offhand;
  std::optional<OpenContainer> container;
  std::optional<ItemStack> carried;
  std::optional<RecipeId> placement;
  std::optional<DragRecord> drag;
  Shared<RecipeBook> recipe_book;
  std::uint64_t revision = 0;
  std::optional<Shared<ActiveRegistries>> registries;
  InventoryScreen screen;
  std::uint8_t selected_slot = 0;

  static PlayerInventory make();
  static PlayerInventory with_starter_blocks();
  PlayerInventory clone() const;
  // Write access through the game's shared handle; the inventory is cloned first when a snapshot
  // shares it, so the handle changes exactly when a clone was made.
  static PlayerInventory& make_mut(Shared<PlayerInventory>& handle) { return handle.make_mut(); }

  const ItemStack* slot(ItemSlotKind kind, std::uint8_t index) const;
  std::optional<ItemStack>* slot_in_screen(ItemSlotKind kind, std::uint8_t index);
  bool set_slot(ItemSlotKind kind, std::uint8_t index, std::optional<ItemStack> stack);
  bool consume_one_in_hand(ItemSlotKind kind, std::uint8_t index);
  AddStackResult add_stack(std::optional<ItemStack>& stack, bool discard_rest);
  ExchangeOutcome exchange_hand_item(ItemSlotKind kind, std::uint8_t index, ItemStack result,
                                     bool creative_no_duplicates);
  std::vector<std::pair<const std::string*, std::uint32_t>> available_ingredients() const;
  // Unvalidated; the revision is the caller's to raise.
  std::optional<ItemStack> insert_stack(ItemStack stack);

  // Screens and containers.
  std::optional<std::vector<ItemStack>> toggle_screen();
  bool open_chest(IVec3 position, std::array<std::optional<ItemStack>, kChestSlots> stacks);
  bool open_container_with_items(IVec3 first, IVec3 second,
                                 std::array<std::optional<ItemStack>, kChestSlots> first_stacks,
                                 std::array<std::optional<ItemStack>, kChestSlots> second_stacks);
  bool attach_container(IVec3 position, std::optional<IVec3> second_position,
                        std::vector<std::optional<ItemStack>> slots);
  void set_container_name(std::optional<NbtTag> value);
  bool open_crafting_table(IVec3 position);
  void close_and_clear(bool keep);
  static bool can_take_from_armor_slot(const std::optional<Shared<ActiveRegistries>>& registries,
                                       const ItemStack* stack, bool creative, const ArmorChangeRule& rule);
  std::optional<DragPreview> drag_preview() const;

  // Clicks and drags.
  bool click_slot(ItemSlotKind kind, std::uint8_t index, std::uint8_t button, bool creative,
                  const ArmorChangeRule& rule);
  void drag_update(ItemSlotKind kind, std::uint8_t index);
  DragOutcome drag_release(std::uint8_t button);
  bool drag_slot_compatible(ItemSlotKind kind, std::uint8_t index, const ItemStack& carried_stack) const;
  bool wash_dye_from_held_item(ItemSlotKind kind, std::uint8_t index);

  // The cell `slot` reads (the result slot included), or none.
  std::optional<ItemStack>* address_cell(ItemSlotKind kind, std::uint8_t index);
  // The main-hand (kind 0 at the selected slot) or offhand cell, or none.
  std::optional<ItemStack>* hand_cell(ItemSlotKind kind, std::uint8_t index);
  // The cell a click or drag may address in the open screen, or none.
  std::optional<ItemStack>* click_cell(ItemSlotKind kind, std::uint8_t index);
  const std::optional<ItemStack>* click_cell(ItemSlotKind kind, std::uint8_t index) const;
  std::size_t visible_grid_slots() const;

  // Inventory shortcuts, crafting and drops.
  bool quick_move(ItemSlotKind kind, std::uint8_t index, bool creative, const ArmorChangeRule& rule);
  // Absent when refused; otherwise the stacks to drop at the player.
  std::optional<std::vector<ItemStack>> hotbar_swap(ItemSlotKind source_kind, std::uint8_t source_index,
                                                    ItemSlotKind target_kind, std::uint8_t target_index, bool creative,
                                                    const RecipeSet* recipes, const ArmorChangeRule& rule);
  std::optional<ItemStack> drop_from_slot(ItemSlotKind kind, std::uint8_t index, bool whole, bool creative,
                                          const ArmorChangeRule& rule);
  // Leaves the revision to the caller.
  static std::optional<ItemStack> drop_carried(std::optional<ItemStack>& holder, bool whole);
  bool pick_matching_stack(ItemStack stack, bool creative);
  void update_crafting_result(const RecipeSet& recipes);
  std::optional<std::vector<ItemStack>> take_crafting_result(const RecipeSet& recipes, bool creative);
  std::optional<std::vector<ItemStack>> quick_craft(const RecipeSet& recipes, bool creative);
  std::vector<ItemStack> consume_crafting_grid(const RecipeSet& recipes, bool creative);
  bool place_recipe(const Recipe& recipe, const RecipeSet& recipes, bool craft_all);
  bool update_recipe_book(const std::set<RecipeId>& ids);
  // Replaces the inventory only when the whole drain succeeded.
  Result<DeathDrainResult> drain_for_death(bool keep);
};

inline constexpr std::size_t kEquipmentSlots = 6;

// An active location effect: slot first, then the enchantment id's texts as bytes, then the effect.
struct ActiveEffectKey {
  ResourceId enchantment;
  std::uint64_t slot = 0;
  std::uint64_t effect = 0;

  friend bool operator==(const ActiveEffectKey&, const ActiveEffectKey&) = default;
  friend std::strong_ordering operator<=>(const ActiveEffectKey& a, const ActiveEffectKey& b) {
    return std::tie(a.slot, a.enchantment.ns, a.enchantment.path, a.effect) <=>
           std::tie(b.slot, b.enchantment.ns, b.enchantment.path, b.effect);
  }
};

struct LocationModifier {
  ResourceId attribute;
  ResourceId modifier;
  double amount = 0.0;
  std::uint8_t operation = 0;
  friend bool operator==(const LocationModifier&, const LocationModifier&) = default;
};

// The equipment the location effects saw last, by equipment slot index, and the effects now active.
struct LocationEffectState {
  std::array<std::optional<ItemStack>, kEquipmentSlots> last_equipment;
  std::map<ActiveEffectKey, std::vector<LocationModifier>> active_effects;
};

namespace inventory {

inline LocationEffectState clone_equipment(const LocationEffectState& state) { return state; }
inline std::optional<ItemStack> clone_slot(const std::optional<ItemStack>& stack) { return stack; }
// A stack that moving operations accept: resolved, and its patch confirms the maximum it records.
inline bool is_checked(const ItemStack& stack) { return !stack.patch_disagrees(); }

}  // namespace inventory

// The cached armour values; their refresh sits with the equipment attributes.
struct ArmorCache {
  std::optional<std::uint64_t> cached_revision;
  std::optional<std::pair<double, double>> cached_values;
  Shared<ActiveRegistries> registries;
  // Base 0.0 and no modifiers until the restored armour attributes are installed.
  AttributeInstance armor;
  AttributeInstance armor_toughness;

  static ArmorCache make();

  // Evaluates armour again when the inventory's revision is not the cached one; a failure leaves the
  // values none until the revision changes.
  Result<void> refresh(const PlayerInventory& inventory);
  // Installs restored armour attributes; on failure the cache stays as it was.
  Result<void> reset(AttributeInstance new_armor, AttributeInstance new_toughness,
                     Shared<ActiveRegistries> new_registries, const PlayerInventory& inventory);
};

inline constexpr std::uint8_t kMaxSprintWindow = 10;

// Fifteen flags, 0 false; the game state feeds the inputs, the step keeps the state.
struct SprintTrigger {
  enum Flag : std::size_t {
    SprintKey,
    BackKey,
    SneakingBefore,
    Crouching,
    InWater,
    Underwater,
    Swimming,
    OnGround,
    Sneak,
    Hungry,
    Busy,
    Sprinting,
    ForwardBefore,
    Stop,
    Countdown,
    kCount,
  };
  std::array<std::uint8_t, kCount> flags{};
};

bool sprint_trigger_step(SprintTrigger& record, float forward, std::uint8_t window);

namespace player_actions {

// The selected main-hand stack, or null.
const ItemStack* main_hand_stack(const PlayerInventory& inventory);

}  // namespace player_actions
}  // namespace loam
