#include "session/residency/components.h"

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
