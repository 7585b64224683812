#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/error.h"
#include "persistence/nbt_tag.h"

namespace loam {

// Four signed 32-bit integers in stored order.
using SavedUuid = std::array<std::int32_t, 4>;

namespace nbt_uuid {

// None when `key` is absent; an IntArray or a List of Ints holding exactly four values.
Result<std::optional<SavedUuid>> read(const NbtTag& compound, std::string_view key);

}  // namespace nbt_uuid
}  // namespace loam
