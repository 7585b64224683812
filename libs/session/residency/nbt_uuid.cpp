#include "session/residency/nbt_uuid.h"

#include <fmt/format.h>

#include <vector>

namespace loam::nbt_uuid {

namespace {

Result<SavedUuid> read_value(const NbtTag& tag) {
  std::vector<std::int32_t> values;
  if (const auto* array = tag.get_if<NbtIntArray>()) {
    values = *array;
  } else if (const NbtList* list = tag.list(); list && list->element_type == TagId::Int) {
    for (const NbtTag& element : list->elements) {
      const auto* value = element.get_if<std::int32_t>();
      if (!value) return fail("UUID contains a non-integer");
      values.push_back(*value);
    }
  } else {
    // An empty list of End elements is refused here too: only Int lists may be empty and then fail on
    // their count.
    return fail("UUID must be a sequence of four integers");
  }
  if (values.size() != 4) return fail("UUID must contain exactly four integers");
  return SavedUuid{values[0], values[1], values[2], values[3]};
}

}  // namespace

Result<std::optional<SavedUuid>> read(const NbtTag& compound, std::string_view key) {
  const NbtTag* tag = compound.compound_get(key);
  if (!tag) return std::nullopt;
  return LOAM_TRY(with_context(read_value(*tag), [&] { return fmt::format("invalid {} UUID", key); }));
}

}  // namespace loam::nbt_uuid
