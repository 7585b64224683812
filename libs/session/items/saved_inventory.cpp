/*
 * Builds a fresh PlayerInventory from the saved player compound: first the recipe book, then the
 * selected hotbar slot, the main slots, and last the worn items and the offhand. The readers fill
 * one inventory object passed by reference, so a failure halfway returns the error instead of a
 * half-filled inventory. Absent tags leave what make() gave. A malformed recipe book is passed
 * over and loading goes on, while a malformed slot or item ends it.
 */
#include "session/items/saved_inventory.h"

#include <fmt/format.h>

#include <array>
#include <string_view>
#include <utility>

#include "session/items/item_stack_nbt.h"
#include "session/residency/player_data.h"

namespace loam::player_data {

namespace {

// A recipe list: a List of Strings, or an empty List of any element type.
std::optional<std::set<RecipeId>> recipe_list(const NbtTag& book, std::string_view key) {
  // A missing key gives a null tag and ends in the same nullopt as a wrong type, so a book has to
  // carry both lists, even when they are empty.
  const NbtTag* tag = book.compound_get(key);
  const NbtList* list = tag ? tag->list() : nullptr;
  if (!list || (!list->elements.empty() && list->element_type != TagId::String)) return std::nullopt;
  return collect_recipe_ids(list->elements);
}

// Absent is clear; a tag that is present but not numeric spoils the book.
std::optional<bool> book_flag(const NbtTag& book, std::string_view key) {
  const NbtTag* tag = book.compound_get(key);
  if (!tag) return false;
  const auto value = to_i32_trunc(tag);
  if (!value) return std::nullopt;
  return *value != 0;
}

// A missing list leaves the main slots untouched and is no error. An empty list passes with any
// element type, as there is nothing in it to misread.
Result<void> read_main_slots(const NbtTag& player, PlayerInventory& inv) {
  const NbtTag* saved = player.compound_get("Inventory");
  if (!saved) return {};
  const NbtList* list = saved->list();
  if (!list || (!list->elements.empty() && list->element_type != TagId::Compound)) {
    return fail("saved Inventory must be a list of compounds");
  }
  for (const NbtTag& element : list->elements) {
    // An element without a Slot tag goes to slot 0.
    std::uint8_t slot = 0;
    if (const NbtTag* tag = element.compound_get("Slot")) {
      const auto* byte = tag->get_if<std::int8_t>();
      if (!byte) return fail("saved inventory Slot must be an unsigned byte");
      // The saved byte is signed, so the cast reads it as 0 to 255: -1 becomes 255 and meets the
      // bound below instead of turning into a negative index.
      slot = static_cast<std::uint8_t>(*byte);
    }
    // Skipped before the item is read, so a malformed item in an out-of-range slot does not fail
    // the load.
    if (slot >= kMainSlots) continue;
    inv.set_slot(ItemSlotKind::Main, slot, LOAM_TRY(item_stack_nbt::read(element)));
  }
  return {};
}

Result<void> read_equipment(const NbtTag& player, PlayerInventory& inv) {
  const NbtTag* equipment = player.compound_get("equipment");
  if (!equipment) return {};
  if (!equipment->compound()) return fail("saved equipment must be a compound");
  // The position of a key is the armor index: head is 0, feet is 3. Reordering the array would put
  // saved items into other armor cells.
  constexpr std::array<std::string_view, 4> kArmorKeys = {"head", "chest", "legs", "feet"};
  const auto read = [&](std::string_view key, ItemSlotKind kind, std::uint8_t index) -> Result<void> {
    const NbtTag* tag = equipment->compound_get(key);
    if (!tag) return {};
    ItemStack stack =
        LOAM_TRY(with_context(item_stack_nbt::read(*tag), [&] { return fmt::format("invalid {} item", key); }));
    inv.set_slot(kind, index, std::move(stack));
    return {};
  };
  for (std::size_t i = 0; i < kArmorKeys.size(); ++i) {
    LOAM_TRY(read(kArmorKeys[i], ItemSlotKind::Armor, static_cast<std::uint8_t>(i)));
  }
  return read("offhand", ItemSlotKind::Offhand, 0);
}

}  // namespace

// All or nothing: one element that is no string, does not convert to UTF-8 or does not parse
// discards the ids gathered so far. An empty span gives an empty set, which differs from nullopt.
std::optional<std::set<RecipeId>> collect_recipe_ids(std::span<const NbtTag> elements) {
  std::set<RecipeId> ids;
  for (const NbtTag& element : elements) {
    const TarnString* units = element.string();
    const auto text = units ? tarn::to_utf8(*units) : std::nullopt;
    if (!text) return std::nullopt;
    auto id = ResourceId::parse(*text);
    if (!id) return std::nullopt;
    ids.emplace(std::move(id->ns), std::move(id->path));
  }
  return ids;
}

std::optional<RecipeBook> read_recipe_book(const NbtTag& player) {
  const NbtTag* book = player.compound_get("recipeBook");
  if (!book || !book->compound()) return std::nullopt;
  auto recipes = recipe_list(*book, "recipes");
  auto displayed = recipe_list(*book, "toBeDisplayed");
  const auto open = book_flag(*book, "isGuiOpen");
  const auto filtering = book_flag(*book, "isFilteringCraftable");
  // A missing list counts as a fault here, whereas a missing flag has already become false.
  if (!recipes || !displayed || !open || !filtering) return std::nullopt;
  return RecipeBook{std::move(*recipes), std::move(*displayed), *open, *filtering};
}

Result<PlayerInventory> read_inventory(const NbtTag& player) {
  PlayerInventory inv = PlayerInventory::make();
  if (auto book = read_recipe_book(player)) RecipeBook::replace_from_saved(inv.recipe_book, std::move(*book));
  if (const NbtTag* tag = player.compound_get("SelectedItemSlot")) {
    // Only an Int: any other tag was not written by the game.
    const auto* slot = tag->get_if<std::int32_t>();
    // Compared as a signed 32-bit value before the narrowing below; cast first, 256 would turn
    // into 0 and pass.
    if (!slot || *slot < 0 || *slot >= static_cast<std::int32_t>(kHotbarSlots)) {
      return fail("saved SelectedItemSlot must be between 0 and 8");
    }
    // The revision moves only when the saved slot differs from the one make() selected.
    if (*slot != inv.selected_slot) {
      inv.selected_slot = static_cast<std::uint8_t>(*slot);
      ++inv.revision;
    }
  }
  LOAM_TRY(read_main_slots(player, inv));
  LOAM_TRY(read_equipment(player, inv));
  return inv;
}

}  // namespace loam::player_data
