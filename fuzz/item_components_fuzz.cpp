/*
 * Feeds one NBT document to two groups of readers: those that take raw component tags, and those
 * that take a decoded item stack. The raw group runs first and needs only a "components" entry in
 * the root, so a document that the stack reader refuses still exercises it. Results are discarded
 * and nothing is compared, so a finding shows up as a crash, a hang or a sanitizer report.
 */
#include <array>

#include "fuzz/fuzz_support.h"
#include "fuzz/gated_mutator.h"
#include "persistence/nbt.h"
#include "session/items/chest_components.h"
#include "session/items/component_patch.h"
#include "session/items/consumables.h"
#include "session/items/custom_tool.h"
#include "session/items/item_readers.h"
#include "session/items/item_stack.h"
#include "session/items/item_stack_nbt.h"

// Input that does not read as NBT returns at the root read, before any component reader runs.
LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::is_nbt)

// The input is a saved item stack in NBT, as a player's inventory or a chest holds it. The stack is read
// as a world's data is, its component patch checked against the prototypes of the items the game knows,
// and every component value handed to each reader of a component, whatever its key, so that every
// reader meets every shape.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  auto root = loam::nbt::read_root(loam::fuzz::bytes(data, size));
  if (!root) return 0;
  loam::fuzz::reached_reader();
  static constexpr std::array<std::string_view, 8> kItems = {
      "voxelmoor:diamond_sword", "voxelmoor:potion", "voxelmoor:chest",  "voxelmoor:compass",
      "voxelmoor:apple",         "voxelmoor:elytra", "voxelmoor:shield", "voxelmoor:leather_helmet"};
  // Points into root, which must stay alive and unchanged while this is used. It stays null when
  // the root is no compound or has no such entry.
  const loam::NbtTag* components = nullptr;
  if (const auto* compound = root->tag.compound()) {
    for (const auto& entry : compound->entries) {
      // No break here, so with duplicate names the last entry wins.
      if (entry.name == u"components") components = &entry.value;
    }
  }
  if (components != nullptr) {
    for (std::string_view id : kItems) {
      (void)loam::ComponentPatch::validate(id, *components);
      (void)loam::item_prototype(id, *components);
    }
    (void)loam::chest_components::read(*components);
    (void)loam::items::read_potion_contents(*components);
    (void)loam::items::potion_effects_of_stack(*components);
    (void)loam::items::potion_tint_color(*components);
    (void)loam::items::is_plain_water_potion(*components);
    (void)loam::items::potion_contents_valid(*components);
    // The value may be a tag of another kind, such as a number; the calls above take it as it is,
    // but these need its entries.
    if (const auto* patch = components->compound()) {
      (void)loam::items::has_numeric_dyed_color(*patch);
      (void)loam::items::count_dyed_color_entries(*patch);
      // Each entry goes through all 18 readers, so a patch of 3 entries makes 54 calls.
      for (const auto& entry : patch->entries) {
        const loam::NbtTag& value = entry.value;
        (void)loam::enchantment_levels_valid(value);
        (void)loam::items::read_food(value);
        (void)loam::items::read_consumable(value, true);
        (void)loam::items::consumable_valid(value);
        (void)loam::items::read_effect_instance(value);
        (void)loam::items::read_use_remainder(value);
        (void)loam::custom_tool::read_global_pos(value);
        (void)loam::custom_tool::read_lodestone_tracker(value);
        (void)loam::custom_tool::read_block_reference(value);
        (void)loam::tools::decode_tool_component(value);
        (void)loam::custom_tool::component_number_i32(value);
        (void)loam::custom_tool::component_f32(value);
        (void)loam::equipment_slot::parse(value);
        (void)loam::attack_range::parse(value);
        (void)loam::items::is_player_entity_id(value);
        (void)loam::items::damage_resistant_valid(value);
        (void)loam::items::read_attack_animation(value);
        (void)loam::items::item_break_sound(value);
      }
    }
  }
  // Reads the whole root, not just its components. The calls below dereference the stack, so a
  // refusal has to return first.
  auto stack = loam::item_stack_nbt::read(root->tag);
  if (!stack) return 0;
  (void)loam::enchantments::read_item_enchantments(*stack);
  (void)loam::items::consumable_of_stack(*stack);
  (void)loam::items::max_stack_size_agrees(*stack);
  (void)stack->durability_info();
  (void)stack->shows_enchantment_glint();
  (void)stack->equippable_slot();
  (void)stack->max_confirmed_by_prototype();
  (void)stack->can_stack_with(*stack);
  return 0;
}
