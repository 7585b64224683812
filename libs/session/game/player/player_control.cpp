/*
 * Applies player input to the inventory, picks the hand that places or uses a block, and hands the
 * tick's sound and position records to bounded queues. Slot input enters through inventory_action
 * or inventory_drag, which route it to a click, a quick move or a drop of the carried stack.
 * Touching a crafting slot first discards the recipe placement overlay, and a changed grid then
 * has its result recomputed, so that order matters. Stacks that leave the inventory are returned,
 * and the caller has to throw them into the world.
 */
#include "session/game/player/player_control.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <utility>

#include "core/wood.h"
#include "session/blocks/block_use_tools.h"
#include "session/entities/player_state.h"
#include "session/game/state/published_view.h"
#include "session/items/recipe_book.h"

namespace loam {
namespace {

// Built on the first call and kept for the rest of the run, so the returned reference stays valid.
const ArmorChangeRule& armor_change_rule() {
  static const ArmorChangeRule rule = enchantment_armor_change_rule();
  return rule;
}

std::vector<ItemStack> as_list(std::optional<ItemStack> stack) {
  std::vector<ItemStack> out;
  if (stack) out.push_back(std::move(*stack));
  return out;
}

// The overlay is the recipe book's placement record; the caller counts the change.
bool discard_crafting_overlay(PlayerInventory& inventory) {
  return std::exchange(inventory.placement, std::nullopt).has_value();
}

// A take that yields no value becomes an empty list, so callers see nothing to throw.
std::vector<ItemStack> take_crafting_result(PlayerInventory& inventory, const RecipeSet& recipes, bool creative) {
  return inventory.take_crafting_result(recipes, creative).value_or(std::vector<ItemStack>{});
}

std::vector<ItemStack> drop_from_slot(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index,
                                      bool whole_stack, bool creative) {
  return as_list(inventory.drop_from_slot(kind, index, whole_stack, creative, armor_change_rule()));
}

bool quick_move(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index, bool creative) {
  return inventory.quick_move(kind, index, creative, armor_change_rule());
}

std::vector<ItemStack> quick_craft(PlayerInventory& inventory, const RecipeSet& recipes, bool creative) {
  return inventory.quick_craft(recipes, creative).value_or(std::vector<ItemStack>{});
}

// The set drops duplicate ids before the book is updated.
void update_recipe_book(PlayerInventory& inventory, const std::vector<ResourceId>& recipes) {
  std::set<RecipeId> ids;
  for (const ResourceId& id : recipes) ids.insert(RecipeId{id.ns, id.path});
  inventory.update_recipe_book(ids);
}

constexpr std::string_view kStick = "voxelmoor:stick";
constexpr std::string_view kCompass = "voxelmoor:compass";
constexpr std::string_view kRecoveryCompass = "voxelmoor:recovery_compass";

bool consistent(const ItemStack& stack) { return stack.max_confirmed_by_prototype(); }

// Items held for their own use rather than for placing: they hand block placing to the offhand.
bool is_handheld_item(std::string_view id) {
  return id == kStick || id == kCompass || id == kRecoveryCompass || id.ends_with("_pickaxe") || id.ends_with("_sword");
}

// The underscore in the suffix matters: "voxelmoor:iron_pickaxe" ends in "kaxe", not "_axe", so a
// pickaxe is no axe here and gives None.
ToolKind tool_kind_of(std::string_view id) {
  if (id.ends_with("_axe")) return ToolKind::Axe;
  if (id.ends_with("_shovel")) return ToolKind::Shovel;
  if (id.ends_with("_hoe")) return ToolKind::Hoe;
  return ToolKind::None;
}

// The id alone is not enough: a stack named like a tool that fails passes_tool_check counts as no
// tool.
ToolKind qualifying_tool(const ItemStack& stack) {
  const ToolKind kind = tool_kind_of(stack.id);
  if (kind == ToolKind::None || !passes_tool_check(stack)) return ToolKind::None;
  return kind;
}

// The pointer leads into the inventory's own cell, so it must not be kept across a change to that
// cell. Null means either an empty cell or a selection outside the hotbar.
const ItemStack* selected_stack(const PlayerInventory& inventory) {
  if (inventory.selected_slot >= kHotbarSlots) return nullptr;
  const std::optional<ItemStack>& cell = inventory.main[inventory.selected_slot];
  return cell ? &*cell : nullptr;
}

bool is_crafting_slot(ItemSlotKind kind) {
  return kind == ItemSlotKind::CraftingGrid || kind == ItemSlotKind::CraftingResult;
}

// The revision rises only when an overlay was really there, so repeated clicks on crafting slots
// do not report a change each time.
void discard_overlay_for(PlayerInventory& inventory, ItemSlotKind kind) {
  if (is_crafting_slot(kind) && discard_crafting_overlay(inventory)) ++inventory.revision;
}

// Both the optional and the shared pointer inside it can be empty; in either case the old crafting
// result stays as it is.
void recompute_if_recipes(PlayerInventory& inventory, const InventoryContext& context) {
  if (context.recipes && *context.recipes) inventory.update_crafting_result(**context.recipes);
}

}  // namespace

// An empty main hand has nothing to place, so the offhand places instead, as it does behind a tool.
HandChoice held_item_is_tool_like(const PlayerInventory& inventory) {
  const HandChoice offhand{ItemSlotKind::Offhand, 0};
  if (inventory.selected_slot >= kHotbarSlots) return offhand;
  const ItemStack* stack = selected_stack(inventory);
  if (!stack) return offhand;
  // A stack that fails the consistency test is never treated as tool-like, so the main hand keeps
  // placing even if its id ends in "_sword".
  if (consistent(*stack)) {
    if (is_handheld_item(stack->id) || qualifying_tool(*stack) != ToolKind::None) return offhand;
  }
  return {ItemSlotKind::Main, inventory.selected_slot};
}

// Lists the hands whose tool may act on the block, main hand first. With an axe in the main hand
// and a hoe in the offhand the count is 2; with an empty main hand and the same hoe it is 1, the
// offhand alone.
ToolChoice tool_hands_for_block_use(const PlayerInventory& inventory, bool sneaking) {
  ToolChoice choice;
  const ItemStack* main = selected_stack(inventory);
  const ItemStack* off = inventory.offhand ? &*inventory.offhand : nullptr;
  const ToolKind off_tool = off ? qualifying_tool(*off) : ToolKind::None;
  const auto add_offhand = [&] {
    if (off_tool != ToolKind::None) choice.hands[choice.count++] = {ItemSlotKind::Offhand, 0, off_tool};
  };
  if (!main) {
    add_offhand();
    return choice;
  }
  const ToolKind main_tool = qualifying_tool(*main);
  if (main_tool != ToolKind::None) {
    choice.hands[choice.count++] = {ItemSlotKind::Main, inventory.selected_slot, main_tool};
    if (!off) return choice;
    // Without sneaking, an inconsistent offhand stack cancels the whole choice, including the
    // main-hand tool already added. While sneaking, the main-hand tool stays.
    if (!sneaking && !consistent(*off)) return ToolChoice{};
    add_offhand();
    return choice;
  }
  // A main-hand stack that is not a tool blocks the offhand tool unless it is a handheld item: a
  // compass lets an offhand hoe act, a stack of planks does not.
  if (consistent(*main) && is_handheld_item(main->id)) add_offhand();
  return choice;
}

bool select_hotbar_slot_with_block(PlayerInventory& inventory, std::string_view name) {
  for (std::uint8_t i = 0; i < kHotbarSlots; ++i) {
    const std::optional<ItemStack>& cell = inventory.main[i];
    if (!cell || cell->id != name) continue;
    // Selecting the slot that is already selected still counts as a match but leaves the revision
    // alone.
    if (inventory.selected_slot != i) {
      inventory.selected_slot = i;
      ++inventory.revision;
    }
    return true;
  }
  return false;
}

bool is_planks_wood_type(std::string_view name) {
  constexpr std::string_view kPrefix = "voxelmoor:";
  constexpr std::string_view kSuffix = "_planks";
  return std::ranges::any_of(wood::kPlanksIds, [&](std::string_view id) {
    // The length test comes first, so the three parts must fill the id exactly and substr stays in
    // range. For "oak" it is 10 + 3 + 7 = 20, the length of "voxelmoor:oak_planks"; "dark" cannot
    // match "voxelmoor:dark_oak_planks".
    return id.size() == kPrefix.size() + name.size() + kSuffix.size() && id.starts_with(kPrefix) &&
           id.substr(kPrefix.size(), name.size()) == name && id.ends_with(kSuffix);
  });
}

std::uint64_t new_random_seed() {
  static std::atomic<std::uint64_t> uniquifier{8682522807148012ULL};
  constexpr std::uint64_t kStep = 1181783497276652981ULL;
  // A failed exchange reloads `current` with the value another thread stored, so `next` has to be
  // computed again in the loop. Relaxed order is enough because the atomic guards no other data.
  std::uint64_t current = uniquifier.load(std::memory_order_relaxed);
  std::uint64_t next = current * kStep;
  while (!uniquifier.compare_exchange_weak(current, next, std::memory_order_relaxed)) next = current * kStep;
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  // A clock before the epoch gives a negative count, and then the uniquifier is used alone.
  return nanos < 0 ? next : next ^ static_cast<std::uint64_t>(nanos);
}

void append_command_feedback(Shared<std::vector<ChatEntry>>& log, ChatEntry entry, std::uint64_t tick) {
  std::vector<ChatEntry> copy = log ? *log : std::vector<ChatEntry>{};
  // Trimming before the append leaves room for the new entry: at 100 entries one is erased, 99
  // remain and the push brings it back to 100. A longer log is cut to the same size.
  if (copy.size() >= kCommandFeedbackBound) copy.erase(copy.begin(), copy.end() - (kCommandFeedbackBound - 1));
  entry.stamp = tick;
  copy.push_back(std::move(entry));
  log = Shared<std::vector<ChatEntry>>::make(std::move(copy));
}

// Each list is swapped for an empty one as it is read, so a pickup or quenching is reported once
// and not again on the next tick. Items and orbs go to separate output lists because the transfer
// later tags them by source.
void collect_entity_records(ItemStore& items, OrbStore& orbs, TickOutputs& outputs) {
  for (const DVec3& p : std::exchange(items.pickup_sounds, {})) outputs.positions.push_back({{}, p[0], p[1], p[2]});
  for (const DVec3& p : std::exchange(orbs.pickup_sounds, {}))
    outputs.entity_positions.push_back({{}, p[0], p[1], p[2]});
  for (const ExtinguishSound& e : std::exchange(items.extinguish_sounds, {}))
    outputs.extinguishes.push_back({e.position[0], e.position[1], e.position[2]});
  for (const ExtinguishSound& e : std::exchange(orbs.extinguish_sounds, {}))
    outputs.entity_extinguishes.push_back({e.position[0], e.position[1], e.position[2]});
}

void transfer_position_records(BoundedQueue<PositionSound>& queue, std::vector<PositionRecord>& own,
                               std::vector<PositionRecord>& entities) {
  // The game's own records enter the queue before the entities' ones, and the tag keeps the source
  // known once both share a queue. Clearing the lists afterwards prevents a second transfer.
  for (const PositionRecord& record : own) queue.push({kPositionFromGame, record});
  for (const PositionRecord& record : entities) queue.push({kPositionFromEntities, record});
  own.clear();
  entities.clear();
}

void transfer_extinguish_records(BoundedQueue<ExtinguishRecord>& queue, std::vector<ExtinguishRecord>& own,
                                 std::vector<ExtinguishRecord>& entities) {
  for (const ExtinguishRecord& record : own) queue.push(record);
  for (const ExtinguishRecord& record : entities) queue.push(record);
  own.clear();
  entities.clear();
}

void transfer_sound_records(BoundedQueue<SoundRecord>& queue, std::vector<SoundRecord>& own) {
  // The records are moved out, so the list holds only spent values until it is cleared.
  for (SoundRecord& record : own) queue.push(std::move(record));
  own.clear();
}

// A gap skips one entry while an end stops the walk: sound, gap, sound queues two sounds, but
// sound, end, sound queues only the first.
void queue_sound_triple(BoundedQueue<SoundRecord>& queue, const std::array<double, 3>& position,
                        std::span<const SoundTripleEntry, 3> entries) {
  for (const SoundTripleEntry& entry : entries) {
    if (entry.kind == SoundTripleEntry::Kind::End) break;
    if (entry.kind == SoundTripleEntry::Kind::Absent) continue;
    bounded_sound_queue::push_static(queue, position, entry.sound, entry.volume, entry.pitch);
  }
}

void unlock_recipes_on_inventory_change(const Shared<PlayerInventory>& before, Shared<PlayerInventory>& after,
                                        const std::optional<Shared<RecipeSet>>& recipes) {
  // Two handles to the same inventory mean that no copy was made and so nothing changed; this
  // keeps the slot comparison off most quiet inputs.
  if (!recipes || !*recipes || !after || Shared<PlayerInventory>::same(before, after)) return;
  static const RecipeBook kEmptyBook;
  const RecipeBook& book = after->recipe_book ? *after->recipe_book : kEmptyBook;
  std::vector<recipe_book::SlotChange> changes;
  // Each main slot is paired with its earlier content. With no earlier inventory the old side is
  // null for every slot, the offhand included.
  for (std::size_t i = 0; i < kMainSlots; ++i)
    changes.push_back({&after->main[i], before ? &before->main[i] : nullptr});
  changes.push_back({&after->offhand, before ? &before->offhand : nullptr});
  const std::set<RecipeId> unlocked = recipe_book::unlocked_by_changes(**recipes, book, changes);
  if (unlocked.empty()) return;
  std::vector<ResourceId> ids;
  for (const auto& [ns, path] : unlocked) ids.push_back(ResourceId{ns, path});
  // The write comes last because `book` and `changes` refer to the inventory as it was read, and
  // make_mut may put a copy in its place.
  update_recipe_book(PlayerInventory::make_mut(after), ids);
}

bool crafting_table_in_reach(const std::array<double, 3>& player_position, const IVec3& block, std::uint8_t pose,
                             bool creative) {
  const std::array<double, 3> eye{player_position[0], player_position[1] + eye_height_of_pose(pose),
                                  player_position[2]};
  const std::array<double, 3> low{static_cast<double>(block.x), static_cast<double>(block.y),
                                  static_cast<double>(block.z)};
  double squared = 0.0;
  for (std::size_t i = 0; i < 3; ++i) {
    // Clamping the eye to the cube gives the cube's nearest point on each axis, and zero distance
    // when the eye is within its span. For a block at x = 3, an eye at x = 0.5 is 2.5 away and
    // adds 6.25.
    const double nearest = std::clamp(eye[i], low[i], low[i] + 1.0);
    squared += (eye[i] - nearest) * (eye[i] - nearest);
  }
  // Squared distances avoid a root: the limits are 9 blocks in creative and 8.5 otherwise, and a
  // distance exactly at the limit is out of reach.
  return squared < (creative ? 81.0 : 72.25);
}

std::vector<ItemStack> inventory_click(PlayerInventory& inventory, const InventoryContext& context, ItemSlotKind kind,
                                       std::uint8_t index, std::uint8_t button) {
  discard_overlay_for(inventory, kind);
  // The result slot is taken from rather than clicked, so index and button play no part. Without
  // recipes nothing is taken, though the overlay is already gone.
  if (kind == ItemSlotKind::CraftingResult) {
    if (!context.recipes || !*context.recipes) return {};
    return take_crafting_result(inventory, **context.recipes, context.creative);
  }
  const bool changed = inventory.click_slot(kind, index, button, context.creative, context.armor_rule);
  if (kind == ItemSlotKind::CraftingGrid && changed) recompute_if_recipes(inventory, context);
  return {};
}

std::vector<ItemStack> inventory_drop_from_slot(PlayerInventory& inventory, const InventoryContext& context,
                                                ItemSlotKind kind, std::uint8_t index, bool whole_stack) {
  discard_overlay_for(inventory, kind);
  std::vector<ItemStack> thrown = drop_from_slot(inventory, kind, index, whole_stack, context.creative);
  // The grid's result is recomputed even when nothing was thrown.
  if (kind == ItemSlotKind::CraftingGrid) recompute_if_recipes(inventory, context);
  return thrown;
}

std::vector<ItemStack> inventory_quick_move(PlayerInventory& inventory, const InventoryContext& context,
                                            ItemSlotKind kind, std::uint8_t index) {
  discard_overlay_for(inventory, kind);
  if (kind == ItemSlotKind::CraftingResult) {
    if (!context.recipes || !*context.recipes) return {};
    return quick_craft(inventory, **context.recipes, context.creative);
  }
  // Any successful move triggers the recompute, whatever slot kind it started from, unlike a
  // click, which does so only for the grid.
  if (quick_move(inventory, kind, index, context.creative)) recompute_if_recipes(inventory, context);
  return {};
}

std::vector<ItemStack> inventory_action(PlayerInventory& inventory, const InventoryContext& context,
                                        std::uint8_t slot_kind, std::uint8_t index, std::uint8_t button, bool shift) {
  // Relies on the enumerators up to Container being the real slots. Higher values are not slots,
  // and of those only OutsideWindow does anything here.
  if (slot_kind <= static_cast<std::uint8_t>(ItemSlotKind::Container)) {
    const auto kind = static_cast<ItemSlotKind>(slot_kind);
    if (shift) return inventory_quick_move(inventory, context, kind, index);
    return inventory_click(inventory, context, kind, index, button);
  }
  if (slot_kind == static_cast<std::uint8_t>(ItemSlotKind::OutsideWindow) && has_screen(inventory.screen)) {
    // Outside the window, button 0 throws the whole carried stack and any other button a single
    // item. The revision rises only if something was dropped.
    std::vector<ItemStack> dropped = drop_carried_stacks(inventory, button == 0);
    if (!dropped.empty()) ++inventory.revision;
    return dropped;
  }
  return {};
}

// Follows one drag from press to release. The press stores a new drag record, AddSlot extends it,
// and the release asks the inventory whether the gesture was a click or a spread over several
// slots.
std::vector<ItemStack> inventory_drag(PlayerInventory& inventory, const InventoryContext& context, DragPhase phase,
                                      std::uint8_t slot_kind, std::uint8_t index, std::uint8_t button,
                                      std::uint8_t flag) {
  switch (phase) {
    case DragPhase::AddSlot: inventory.drag_update(static_cast<ItemSlotKind>(slot_kind), index); return {};
    case DragPhase::Release: {
      const DragOutcome outcome = inventory.drag_release(button);
      if (std::holds_alternative<DragClickReleaseSlot>(outcome)) {
        // A release that turns out to be a click acts only with a stack on the cursor; with an
        // empty cursor the press has already acted.
        if (inventory.carried) return inventory_action(inventory, context, slot_kind, index, button, flag != 0);
      } else if (const auto* click = std::get_if<DragClickSlot>(&outcome)) {
        if (inventory.carried && click->kind <= ItemSlotKind::Container) {
          // This click goes to the slot the drag recorded, not the one under the cursor at
          // release, and the shift flag is not consulted.
          return inventory_click(inventory, context, click->kind, click->index, button);
        }
      } else if (const auto* spread = std::get_if<DragDistributed>(&outcome)) {
        // A spread that reached the crafting grid changes the recipe there, so it needs the same
        // overlay discard and recompute as a click on the grid.
        if (spread->grid) {
          if (discard_crafting_overlay(inventory)) ++inventory.revision;
          recompute_if_recipes(inventory, context);
        }
      }
      return {};
    }
    case DragPhase::Cancel:
      // Cancelling empties the slot list but keeps the drag record itself.
      if (inventory.drag) inventory.drag->slots.clear();
      return {};
    default: {
      if (!has_screen(inventory.screen)) return {};
      const bool no_slot = slot_kind == static_cast<std::uint8_t>(ItemSlotKind::NoSlot);
      DragRecord record;
      record.button = button;
      // The state is fixed before the action below can put a stack on the cursor, so it tells what
      // was carried at the press.
      record.state = no_slot ? kDragNoSlot : (!inventory.carried ? kDragEmptyCursor : kDragCarried);
      inventory.drag = std::move(record);
      if (!inventory.carried && !no_slot)
        return inventory_action(inventory, context, slot_kind, index, button, flag != 0);
      return {};
    }
  }
}

// Only the fields that matter to a kind are compared. Two steps of kind 9 with bytes {1, 2, 3, 0}
// and {1, 2, 7, 0} are equal, while for kind 4 they differ. Kinds not listed, such as 0, 1 and 7,
// are equal on the kind alone.
bool fluid_plan_step_eq(const FluidPlanStep& a, const FluidPlanStep& b) {
  if (a.kind != b.kind) return false;
  if (a.kind >= 2 && a.kind <= 6) return a.bytes == b.bytes;
  if (a.kind == 8) return a.bytes[0] == b.bytes[0] && a.words == b.words;
  if (a.kind == 9 || a.kind == 10) return a.bytes[0] == b.bytes[0] && a.bytes[1] == b.bytes[1];
  if (a.kind == 11) return a.bytes[0] == b.bytes[0];
  return true;
}

void first_matching_position(std::optional<IVec3>& first, const IVec3& position, const FluidPlanStep& step,
                             const FluidPlanStep& no_change) {
  // Once set, `first` is never overwritten, so the order in which the caller visits positions
  // decides the result.
  if (!first && fluid_plan_step_eq(step, no_change)) first = position;
}

std::uint8_t set_sprint_window(PlayerState& player, std::uint8_t ticks) {
  // Only the stored window is clamped; a request above the maximum is returned unchanged, so the
  // two values can differ.
  player.sprint_window = std::min<std::uint8_t>(ticks, kMaxSprintWindow);
  return ticks;
}

// Works on the carried stack alone and leaves the revision to the caller, as inventory_action
// does.
std::vector<ItemStack> drop_carried_stacks(PlayerInventory& inventory, bool whole_stack) {
  return as_list(PlayerInventory::drop_carried(inventory.carried, whole_stack));
}

std::vector<ItemStack> hotbar_swap(PlayerInventory& inventory, std::uint8_t slot_kind, std::uint8_t index,
                                   std::uint8_t target_kind, std::uint8_t target_index, bool creative,
                                   const std::optional<Shared<RecipeSet>>& recipes) {
  // Missing recipes are passed on as a null pointer, and a swap that yields no value becomes an
  // empty list.
  const RecipeSet* data = recipes && *recipes ? &**recipes : nullptr;
  return inventory
      .hotbar_swap(static_cast<ItemSlotKind>(slot_kind), index, static_cast<ItemSlotKind>(target_kind), target_index,
                   creative, data, armor_change_rule())
      .value_or(std::vector<ItemStack>{});
}

}  // namespace loam
