#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <variant>

#include "core/error.h"
#include "persistence/dimension_id.h"
#include "persistence/nbt_tag.h"

namespace loam {

struct WorldHandle;

// A dimension's type: the identifier of a dimension type, or an inline definition (a compound).
using SavedDimensionType = std::variant<DimensionId, NbtTag>;

namespace world_gen {

// The world generation settings document's root; none when the world has none.
Result<std::optional<NbtRoot>> read_settings(const std::filesystem::path& world_folder);
Result<std::optional<std::int64_t>> read_seed(const WorldHandle& world);
Result<std::int64_t> decode_seed(const NbtRoot& root);
// None when the world has no world generation settings.
Result<std::optional<std::map<DimensionId, SavedDimensionType>>> read_dimension_types(const WorldHandle& world);
Result<std::optional<std::map<DimensionId, NbtTag>>> read_dimension_generators(const WorldHandle& world);

}  // namespace world_gen

}  // namespace loam
