/*
 * Decides whether a held stack opens a chest's lock. read_lock takes the lock from the chest's
 * kept compound and applies its conditions in turn: item set, count, exact custom data, then the
 * custom data predicate. The first unmet condition closes the chest, and conditions the lock does
 * not state are passed over. Malformed or unsupported forms come back as errors, apart from a
 * plain refusal. ItemTags answers tag questions for the item test, with a third result for tags it
 * cannot vouch for.
 */
#include <algorithm>
#include <string>

#include "gamedata/recipes/recipes.h"
#include "resources/item_registry.h"
#include "session/items/saved_chest.h"
#include "session/residency/nbt_read.h"
#include "session/residency/session_error.h"

namespace loam {

namespace {

constexpr std::string_view kAir = "voxelmoor:air";

// Closed ends the decision at once; Continue means this condition holds and the next one has to be
// asked.
enum class Test : std::uint8_t { Opens, Closed, Continue };

// The tag must be a string, as it is dereferenced unchecked; both uses in test_items test that
// first.
Result<std::string> lock_item_text(const NbtTag& tag) {
  const auto text = tarn::to_utf8(*tag.string());
  if (!text) return fail("invalid lock item identifier");
  return *text;
}

// Items is either one string, an id or a '#' tag, or a list of plain ids of which one has to
// match.
Result<Test> test_items(const NbtTag& items, std::string_view held_id, const ItemTags* active_tags,
                        const ItemRegistry* registry) {
  if (items.string()) {
    const std::string text = LOAM_TRY(lock_item_text(items));
    if (text.starts_with('#')) {
      const ResourceId tag = LOAM_TRY(ResourceId::parse(std::string_view(text).substr(1)));
      if (!active_tags) return fail("active item tags are unavailable");
      if (!registry) return fail("active item registry is unavailable");
      const auto member = active_tags->membership(tag, held_id, *registry);
      // An unknown answer is an error instead of Closed, so broken data is not shown to the player
      // as a wrong key.
      if (!member) return fail("item tag is unavailable or invalid");
      return *member ? Test::Continue : Test::Closed;
    }
    // The id is parsed and written out again before comparing, so the lock's spelling is brought
    // to the form ResourceId gives it.
    return LOAM_TRY(ResourceId::parse(text)).to_string() == held_id ? Test::Continue : Test::Closed;
  }
  const NbtList* list = items.list();
  if (!list || list->element_type != TagId::String) return fail("unsupported lock item set");
  bool matched = false;
  for (const NbtTag& element : list->elements) {
    if (!element.string()) return fail("invalid lock item");
    const std::string text = LOAM_TRY(lock_item_text(element));
    // The loop has no early exit, so a '#' entry is refused even after an id has matched. An empty
    // string list matches nothing and closes the chest.
    if (text.starts_with('#')) return fail("item tag locks are unsupported");
    matched = matched || LOAM_TRY(ResourceId::parse(text)).to_string() == held_id;
  }
  return matched ? Test::Continue : Test::Closed;
}

// A compound is a range with inclusive, optional ends; a bare number demands exactly that count.
// With min 2 and max 5, a stack of 5 continues and one of 6 is closed.
Result<Test> test_count(const NbtTag& count, std::int32_t held_count) {
  if (const NbtCompound* range = count.compound()) {
    for (const NbtEntry& e : range->entries) {
      if (!tarn::eq_str(e.name, "min") && !tarn::eq_str(e.name, "max")) return fail("unsupported lock count field");
    }
    std::optional<std::int32_t> min, max;
    if (const NbtTag* tag = LOAM_TRY(nbt_read::unique_field(count, "min")))
      min = LOAM_TRY(saved_chest::lock_count_value(*tag));
    if (const NbtTag* tag = LOAM_TRY(nbt_read::unique_field(count, "max")))
      max = LOAM_TRY(saved_chest::lock_count_value(*tag));
    // A reversed range such as min 6, max 5 could hold for no count, so it is an error rather than
    // a lock that stays shut.
    if (min && max && *min > *max) return fail("invalid lock count range");
    if ((min && held_count < *min) || (max && held_count > *max)) return Test::Closed;
    return Test::Continue;
  }
  return LOAM_TRY(saved_chest::lock_count_value(count)) == held_count ? Test::Continue : Test::Closed;
}

// The custom data of the stack's own patch; item defaults play no part.
Result<const NbtTag*> patch_custom_data(const ItemStack& stack) {
  // The '!' key marks the component as removed. Alone it gives null, the same as no custom data;
  // together with a value it is contradictory.
  const NbtTag* data = LOAM_TRY(nbt_read::unique_field(stack.components, "voxelmoor:custom_data"));
  const NbtTag* removed = LOAM_TRY(nbt_read::unique_field(stack.components, "!voxelmoor:custom_data"));
  if (data && removed) return fail("conflicting custom data patch");
  if (data && !data->compound()) return fail("invalid item custom data");
  return data;
}

// The entries of a compound, each name once at its last occurrence.
bool is_last_occurrence(const NbtCompound& compound, std::size_t index) {
  // For the names a, b, a, index 0 is skipped while 1 and 2 count, so the later a decides.
  for (std::size_t later = index + 1; later < compound.entries.size(); ++later) {
    if (compound.entries[later].name == compound.entries[index].name) return false;
  }
  return true;
}

}  // namespace

// Holds pointers into the recipe set, which must outlive the result.
ItemTags ItemTags::of(const RecipeSet& recipes) { return ItemTags{&recipes.item_tags, &recipes.broken_item_tags}; }

std::optional<bool> ItemTags::membership(const ResourceId& tag, std::string_view item,
                                         const ItemRegistry& registry) const {
  if (!tags || (broken && broken->contains(tag))) return std::nullopt;
  const auto found = tags->find(tag);
  if (found == tags->end()) return std::nullopt;
  // All members are looked up, not just the wanted one: a single id missing from the registry
  // makes the whole tag unknown, even if the held item is in it.
  for (const std::string& member : found->second) {
    if (!registry.id_of(member)) return std::nullopt;
  }
  return found->second.contains(item);
}

namespace saved_chest {

// Tags that as_i32 cannot convert are an error, so a text count does not pass as 0.
Result<std::int32_t> lock_count_value(const NbtTag& tag) {
  if (const auto value = tag.as_i32()) return *value;
  return fail("unsupported lock count");
}

bool custom_data_matches(const NbtTag& predicate, const NbtTag& value) {
  if (const NbtList* wanted = predicate.list()) {
    const NbtList* have = value.list();
    if (!have) return items::components_value_eq(predicate, value);
    // An empty list asks for an empty list, whereas an empty compound predicate matches any
    // compound.
    if (wanted->elements.empty()) return have->elements.empty();
    // Several wanted elements may match the same value element, so the size is compared
    // separately: [1, 1] matches [1, 2] but not [1].
    if (have->elements.size() < wanted->elements.size()) return false;
    return std::ranges::all_of(wanted->elements, [&](const NbtTag& w) {
      return std::ranges::any_of(have->elements, [&](const NbtTag& h) { return custom_data_matches(w, h); });
    });
  }
  const NbtCompound* wanted = predicate.compound();
  if (wanted && value.compound()) {
    for (std::size_t i = 0; i < wanted->entries.size(); ++i) {
      if (!is_last_occurrence(*wanted, i)) continue;
      const NbtEntry& entry = wanted->entries[i];
      const auto name = tarn::to_utf8(entry.name);
      const NbtTag* have = nullptr;
      if (name) {
        have = value.compound_get(*name);
      } else {
        // A name that is no text can still match the same code units.
        for (const NbtEntry& e : value.compound()->entries) {
          // No break, so the last entry of that name wins, as it does on the predicate side.
          if (e.name == entry.name) have = &e.value;
        }
      }
      if (!have || !custom_data_matches(entry.value, *have)) return false;
    }
    return true;
  }
  // Also reached when a compound predicate meets a value that is not a compound.
  return items::components_value_eq(predicate, value);
}

Result<bool> read_lock(const SavedChest& chest, const ItemStack* held, bool bypass, const ItemTags* active_tags,
                       const ItemRegistry* registry) {
  // Comes before the lock is read, so a malformed lock cannot stop a bypass.
  if (bypass) return true;
  const NbtTag* lock = LOAM_TRY(nbt_read::unique_field(*chest.block_entity, "lock"));
  if (!lock) return true;
  const NbtCompound* fields = lock->compound();
  if (!fields) return fail("block entity or item is not a compound");
  // Unknown fields are refused before any condition is tested, so a lock is not judged on only the
  // part that is understood.
  for (const NbtEntry& e : fields->entries) {
    const bool known = tarn::eq_str(e.name, "items") || tarn::eq_str(e.name, "count") ||
                       tarn::eq_str(e.name, "components") || tarn::eq_str(e.name, "predicates");
    if (!known) return fail("unsupported lock predicate field");
  }
  // An empty hand takes part as air with count 0: a minimum count of 1 closes the chest to it, a
  // maximum alone does not.
  const std::string_view held_id = held ? std::string_view(held->id) : kAir;
  if (const NbtTag* items = LOAM_TRY(nbt_read::unique_field(*lock, "items"))) {
    if (LOAM_TRY(test_items(*items, held_id, active_tags, registry)) == Test::Closed) return false;
  }
  if (const NbtTag* count = LOAM_TRY(nbt_read::unique_field(*lock, "count"))) {
    if (LOAM_TRY(test_count(*count, held ? held->count : 0)) == Test::Closed) return false;
  }
  const NbtTag* exact = LOAM_TRY(nbt_read::lock_custom_data(*lock, "components"));
  if (exact && !exact->compound()) return fail("invalid exact custom data");
  std::optional<BorrowedOrOwnedTag> predicate;
  if (const NbtTag* data = LOAM_TRY(nbt_read::lock_custom_data(*lock, "predicates"))) {
    predicate = LOAM_TRY(nbt_read::custom_data_predicate(*data));
  }
  // A lock on items and count alone is decided here, without needing the registry for the held
  // item.
  if (!exact && !predicate) return true;
  const NbtTag empty{NbtCompound{}};
  // An empty hand has no custom data, so an exact demand fails. Without one, predicate is set, as
  // the line above has returned otherwise, and it is tested against an empty compound: {} opens,
  // {a: 1} does not.
  if (!held) return !exact && custom_data_matches(predicate->get(), empty);
  LOAM_TRY(session_error::require_some(registry, "item registry is unavailable"));
  if (!registry->id_of(held->id)) return fail("unknown item prototype");
  const NbtTag* data = LOAM_TRY(patch_custom_data(*held));
  // Absent data fails even an exact {}, while the predicate below treats absent data as an empty
  // compound.
  if (exact && (!data || !items::components_value_eq(*exact, *data))) return false;
  if (predicate && !custom_data_matches(predicate->get(), data ? *data : empty)) return false;
  return true;
}

}  // namespace saved_chest
}  // namespace loam
