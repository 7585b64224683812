/*
 * Creates item stacks under their count and size limits and decides whether two stacks may merge.
 * The merge test tries the cheap exact comparison first, then looser rules for banners and
 * potions, and last a content comparison that leaves out the stack size entry. The rules rest on
 * one order-free compound comparison, which takes a predicate for the entries to skip and recurses
 * through the value comparison for nested data. Nothing here keeps state between calls.
 */
#include "session/items/item_stack.h"

#include <bit>
#include <cmath>

#include "persistence/nbt_equality.h"
#include "session/items/component_patch.h"
#include "session/items/consumables.h"
#include "session/items/item_ids.h"

namespace loam {

namespace {

constexpr std::string_view kMaxStackSizeKey = "voxelmoor:max_stack_size";

// Comparing bits keeps 0.0 and -0.0 apart, which `==` would treat as equal, while two NaNs match
// whatever their payload.
template <typename F>
bool float_bits_eq(F x, F y) {
  if (std::isnan(x) && std::isnan(y)) return true;
  return std::bit_cast<std::conditional_t<sizeof(F) == 4, std::uint32_t, std::uint64_t>>(x) ==
         std::bit_cast<std::conditional_t<sizeof(F) == 4, std::uint32_t, std::uint64_t>>(y);
}

// Component names mostly share their namespace and differ near the end, so compare from the back.
bool same_name(const TarnString& a, const TarnString& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// The entry of `name` that a lookup would find (the last one), or null.
const NbtEntry* last_entry(const NbtCompound& compound, const TarnString& name) {
  for (auto it = compound.entries.rbegin(); it != compound.entries.rend(); ++it) {
    if (same_name(it->name, name)) return &*it;
  }
  return nullptr;
}

// Entries that take part in a comparison: the last of each name, minus those `left_out` removes.
template <typename LeftOut>
bool effective(const NbtCompound& compound, std::size_t index, const LeftOut& left_out) {
  const NbtEntry& entry = compound.entries[index];
  if (left_out(entry)) return false;
  // A later entry of the same name hides this one, as in a lookup. The nested scan costs quadratic
  // time on large compounds but needs no allocation.
  for (std::size_t later = index + 1; later < compound.entries.size(); ++later) {
    if (same_name(compound.entries[later].name, entry.name)) return false;
  }
  return true;
}

// Each effective entry of `x` must have an equal partner in `y`, and then the counts must match so
// that `y` holds nothing extra. For x = {a:1, a:2, b:3} and y = {b:3, a:2} the first `a` is
// hidden, both counts are 2 and the two are equal; adding c:4 to `y` makes its count 3 and they
// differ.
template <typename LeftOut>
bool compound_eq_without(const NbtCompound& x, const NbtCompound& y, const LeftOut& left_out) {
  std::size_t x_count = 0;
  for (std::size_t i = 0; i < x.entries.size(); ++i) {
    if (!effective(x, i, left_out)) continue;
    ++x_count;
    const NbtEntry* match = last_entry(y, x.entries[i].name);
    // The predicate is asked again for the partner because it may depend on the value: a filled
    // pattern list in `x` must not pair with an empty one that is left out of `y`.
    if (!match || left_out(*match) || !items::components_value_eq(x.entries[i].value, match->value)) return false;
  }
  std::size_t y_count = 0;
  for (std::size_t i = 0; i < y.entries.size(); ++i) y_count += effective(y, i, left_out) ? 1 : 0;
  return x_count == y_count;
}

bool is_named(const NbtEntry& entry, std::string_view name) { return tarn::eq_str(entry.name, name); }

// For these ids the merge test compares potion contents by meaning.
bool is_potion_like(std::string_view id) { return id == "voxelmoor:potion" || id == "voxelmoor:tipped_arrow"; }

}  // namespace

std::optional<ItemStack> ItemStack::make(std::string id, std::int32_t count, std::uint32_t max_stack_size,
                                         NbtTag components) {
  if (max_stack_size < 1 || max_stack_size > kMaxStackSizeLimit || count < 1 || id.empty() || !components.compound()) {
    return std::nullopt;
  }
  // The arguments are moved only after all checks have passed. The count is deliberately not
  // compared with the maximum here.
  return ItemStack{std::move(id), std::move(components), max_stack_size, count};
}

std::optional<ItemStack> ItemStack::new_unresolved(std::string id, std::int32_t count, NbtTag components) {
  if (count < 1 || count > kMaxSavedCount || id.empty() || !components.compound()) return std::nullopt;
  return ItemStack{std::move(id), std::move(components), std::nullopt, count};
}

std::optional<ItemStack> ItemStack::for_display(std::string_view id, std::int32_t count) {
  if (const auto maximum = item_defaults::default_max_stack_size(id)) {
    // If `make` refuses, the unresolved form is still tried. The two limits differ: a count of 150
    // is accepted when the default maximum is known, but refused for an id without one, where 99
    // is the cap.
    if (auto stack = make(std::string(id), count, *maximum, NbtTag(NbtCompound{}))) return stack;
  }
  return new_unresolved(std::string(id), count, NbtTag(NbtCompound{}));
}

// The id, patch and maximum carry over, and the new count may exceed the maximum.
std::optional<ItemStack> ItemStack::with_count(std::int32_t new_count) const {
  if (new_count < 1) return std::nullopt;
  ItemStack copy = clone();
  copy.count = new_count;
  return copy;
}

bool ItemStack::can_stack_with(const ItemStack& b) const {
  const ItemStack& a = *this;
  // Both maxima are present and equal past this point, so the later steps can dereference either
  // one and use that of `a` for both stacks.
  if (!a.resolved() || !b.resolved() || a.id != b.id || a.max_stack_size != b.max_stack_size) return false;
  // Identical patches (the common merge) are equal by content too; the bitwise test is far cheaper.
  if (a.components == b.components || items::components_value_eq(a.components, b.components)) return true;
  const auto* ac = a.components.compound();
  const auto* bc = b.components.compound();
  const bool agree = items::max_stack_size_agrees(a) && items::max_stack_size_agrees(b);
  if (ac && bc && agree && item_ids::is_banner_id(a.id)) {
    // An empty pattern list counts as no pattern list.
    const auto left_out = [](const NbtEntry& e) {
      // Dropping the size entry loses nothing, because `agree` has already shown that it matches
      // the resolved maximum on both sides.
      if (is_named(e, kMaxStackSizeKey)) return true;
      const auto* patterns = e.value.list();
      return patterns && patterns->elements.empty() && is_named(e, "voxelmoor:banner_patterns");
    };
    if (compound_eq_without(*ac, *bc, left_out)) return true;
  }
  if (ac && bc && agree && is_potion_like(a.id)) {
    // Captures `a` for the maximum, which is valid for `b` too since the maxima are equal.
    const auto prototype_agrees = [&](const ItemStack& s) {
      const PatchCheck check = item_prototype_with_enchantments(s.id, s.components);
      return check.accepted && check.max_stack_size == *a.max_stack_size;
    };
    // Potion contents compare by meaning, the rest of the patch by content.
    const auto left_out = [](const NbtEntry& e) {
      return is_named(e, kMaxStackSizeKey) || is_named(e, "voxelmoor:potion_contents");
    };
    // Both patches must pass the prototype check and hold valid contents before these are
    // compared. Failing this block does not forbid a merge; the general comparison below still
    // gets its turn.
    if (prototype_agrees(a) && prototype_agrees(b) && items::potion_contents_valid(a.components) &&
        items::potion_contents_valid(b.components) && items::potion_contents_eq(a.components, b.components) &&
        compound_eq_without(*ac, *bc, left_out)) {
      return true;
    }
  }
  // The size entries are left out of the last comparison, so they must be checked here first. A
  // stack with an explicit entry of 64 can then merge with one that has none, if both are resolved
  // to 64.
  if (!items::max_entry_equals(a.components, *a.max_stack_size) ||
      !items::max_entry_equals(b.components, *a.max_stack_size)) {
    return false;
  }
  return items::compound_eq(a.components, b.components, true);
}

namespace items {

bool components_value_eq(const NbtTag& x, const NbtTag& y) {
  // Equal indices mean that both values have the same type, so the pointers taken from `y` below
  // cannot be null.
  if (x.value.index() == y.value.index()) {
    if (const auto* f = x.get_if<float>()) return float_bits_eq(*f, *y.get_if<float>());
    if (const auto* d = x.get_if<double>()) return float_bits_eq(*d, *y.get_if<double>());
    if (const auto* l = x.list()) {
      const auto* m = y.list();
      // The element type counts too, so two empty lists of different types are not equal.
      if (l->element_type != m->element_type || l->elements.size() != m->elements.size()) return false;
      for (std::size_t i = 0; i < l->elements.size(); ++i) {
        if (!components_value_eq(l->elements[i], m->elements[i])) return false;
      }
      return true;
    }
    // Passes false because a size entry may be ignored only at the top level of a patch; inside
    // nested data it is ordinary content.
    if (x.compound()) return compound_eq(x, y, false);
  }
  return nbt_eq(x, y);
}

bool compound_eq(const NbtTag& x, const NbtTag& y, bool ignore_max_stack_size) {
  const auto* xc = x.compound();
  const auto* yc = y.compound();
  // Two values that are not Compounds are unequal here, even if they are identical.
  if (!xc || !yc) return false;
  return compound_eq_without(*xc, *yc,
                             [&](const NbtEntry& e) { return ignore_max_stack_size && is_named(e, kMaxStackSizeKey); });
}

bool max_entry_equals(const NbtTag& components, std::uint32_t max) {
  const NbtTag* entry = components.compound_get(kMaxStackSizeKey);
  if (!entry) return true;
  const auto reading = entry->as_i32();
  // The sign test has to come before the cast, which would turn -1 into 4294967295.
  return reading && *reading >= 0 && static_cast<std::uint32_t>(*reading) == max;
}

bool max_stack_size_agrees(const ItemStack& stack) {
  const NbtTag* entry = stack.components.compound_get(kMaxStackSizeKey);
  if (!entry) return true;
  const auto reading = entry->as_i32();
  // An unreadable or negative entry agrees only with an unresolved stack, whereas a readable one
  // needs a resolved stack with the same number. A missing entry agrees with both.
  if (!reading || *reading < 0) return !stack.resolved();
  return stack.resolved() && static_cast<std::uint32_t>(*reading) == *stack.max_stack_size;
}

}  // namespace items

}  // namespace loam
