/*
 * Turns a saved compound tag into an ItemStack. The id is decoded and parsed first, then the count
 * and components are checked, and the patch check on the components decides between a resolved and
 * an unresolved stack. A malformed field ends the read with its own error.
 */
#include "session/items/item_stack_nbt.h"

#include "resources/resource_id.h"
#include "session/items/component_patch.h"

namespace loam::item_stack_nbt {

Result<ItemStack> read(const NbtTag& tag) {
  if (!tag.compound()) return fail("item stack must be a compound");
  const NbtTag* id_tag = tag.compound_get("id");
  const TarnString* units = id_tag ? id_tag->string() : nullptr;
  if (!units) return fail("item stack has no id");
  const std::optional<std::string> text = tarn::to_utf8(*units);
  if (!text) return fail("item id contains invalid UTF-16");
  const ResourceId id = LOAM_TRY(with_context(ResourceId::parse(*text), "invalid item id"));
  // The parsed id is turned back into text, and this form goes into the patch check and the stack.
  std::string canonical = id.to_string();

  // A missing count reads as 1, and missing components read as an empty compound.
  std::int32_t count = 1;
  if (const NbtTag* count_tag = tag.compound_get("count")) {
    // Only an Int: a count stored as any other numeric tag was not written by the game.
    const std::int32_t* value = count_tag->get_if<std::int32_t>();
    if (!value || *value < 1 || *value > kMaxSavedCount) return fail("item count must be between 1 and 99");
    count = *value;
  }
  NbtTag components{NbtCompound{}};
  if (const NbtTag* found = tag.compound_get("components")) {
    if (!found->compound()) return fail("item components must be a compound");
    components = found->clone();
  }
  const PatchCheck check = ComponentPatch::validate(canonical, components);
  std::optional<ItemStack> stack;
  if (check.accepted) {
    // An accepted patch with a maximum out of range is an error; it does not fall back to an
    // unresolved stack.
    if (check.max_stack_size < 1 || check.max_stack_size > kMaxStackSizeLimit) return fail("invalid saved item stack");
    stack = ItemStack::make(std::move(canonical), count, check.max_stack_size, std::move(components));
  } else {
    stack = ItemStack::new_unresolved(std::move(canonical), count, std::move(components));
  }
  if (!stack) return fail("invalid saved item stack");
  return std::move(*stack);
}

}  // namespace loam::item_stack_nbt
