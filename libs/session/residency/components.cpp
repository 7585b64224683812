/*
 * Filters the entries of a components compound in two styles: the first namespace builds a
 * filtered copy and leaves its input alone, the second erases from the caller's compound in place.
 * The copying functions hand a predicate to one shared loop, so they differ only in what they
 * drop. Entries are matched by key, and only the empty-pattern filter looks at the value as well.
 */
#include "session/residency/components.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "core/error.h"

namespace loam::components {

namespace {

template <typename Skip>
NbtEntries copy_without(const NbtTag& components, Skip skip) {
  NbtEntries out;
  const NbtCompound* compound = components.compound();
  if (!compound) return out;
  for (const NbtEntry& entry : compound->entries) {
    if (!skip(entry)) out.push_back(entry);
  }
  return out;
}

}  // namespace

NbtEntries without_empty_banner_patterns(const NbtTag& components) {
  return copy_without(components, [](const NbtEntry& e) {
    const NbtList* list = e.value.list();
    // An entry of this name that is not a list, or is a list with at least one element, stays in
    // the copy.
    return tarn::eq_str(e.name, "voxelmoor:banner_patterns") && list && list->elements.empty();
  });
}

NbtEntries without_potion_contents(const NbtTag& components) {
  return copy_without(components, [](const NbtEntry& e) { return tarn::eq_str(e.name, "voxelmoor:potion_contents"); });
}

NbtEntries without_banner_patterns_and_name(const NbtTag& components) {
  return copy_without(components, [](const NbtEntry& e) {
    return tarn::eq_str(e.name, "voxelmoor:banner_patterns") || tarn::eq_str(e.name, "voxelmoor:custom_name");
  });
}

}  // namespace loam::components

namespace loam::component_entries {

namespace {

void remove_named(NbtCompound& entries, std::initializer_list<std::string_view> names) {
  std::vector<TarnString> keys;
  // The names are converted once up front, so the erase compares strings of the entries' own type.
  // Duplicates of a name all go.
  for (std::string_view name : names) keys.push_back(tarn::from_str(name));
  std::erase_if(entries.entries,
                [&](const NbtEntry& e) { return std::find(keys.begin(), keys.end(), e.name) != keys.end(); });
}

}  // namespace

void remove_dyed_color(NbtCompound& entries) { remove_named(entries, {"voxelmoor:dyed_color"}); }
void remove_banner_patterns(NbtCompound& entries) { remove_named(entries, {"voxelmoor:banner_patterns"}); }
void remove_lodestone_tracker(NbtCompound& entries) {
  remove_named(entries, {"voxelmoor:lodestone_tracker", "!voxelmoor:lodestone_tracker"});
}

void remove_id(NbtCompound& entries, const ResourceId& id) {
  std::erase_if(entries.entries, [&](const NbtEntry& e) {
    // Ids are compared after parsing, so a key matches by the id it denotes and not by its
    // spelling.
    const Result<ResourceId> key = ResourceId::parse(tarn::to_string_lossy(e.name));
    // The erase visits each entry, so one malformed key is fatal even when it is not the entry
    // being removed.
    if (!key) fatal("component entry key is a valid identifier");
    return *key == id;
  });
}

}  // namespace loam::component_entries
