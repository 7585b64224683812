/*
 * Sorts a chest item's component entries into name, container and lock, keeping pointers into the
 * given tag, which must therefore outlive the result. A slot that is already filled fails its
 * test, so a repeated entry falls through to the error.
 */
#include "session/items/chest_components.h"

#include "session/items/saved_chest.h"

namespace loam::chest_components {

Result<ChestComponents> read(const NbtTag& components) {
  const NbtCompound* compound = components.compound();
  if (!compound) return fail("item components are not a compound");
  ChestComponents out;
  for (const NbtEntry& entry : compound->entries) {
    const TagId tag = entry.value.id();
    const bool name_tag = tag == TagId::String || tag == TagId::List || tag == TagId::Compound;
    if (!out.custom_name && name_tag && tarn::eq_str(entry.name, "voxelmoor:custom_name")) {
      out.custom_name = &entry.value;
    } else if (!out.container && tarn::eq_str(entry.name, "voxelmoor:container")) {
      // Only the success of this read matters; it refuses unreadable contents now, while the raw
      // tag is what is kept.
      LOAM_TRY(saved_chest::read_container(entry.value));
      out.container = &entry.value;
    } else if (!out.lock && tag == TagId::Compound && tarn::eq_str(entry.name, "voxelmoor:lock")) {
      // A broken locked chest drops an item carrying its lock; placing it locks the new chest again.
      out.lock = &entry.value;
    } else {
      return fail("unsupported or duplicate chest item component");
    }
  }
  return out;
}

}  // namespace loam::chest_components
