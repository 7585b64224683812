#pragma once

#include <nlohmann/json.hpp>
#include <optional>

#include "persistence/nbt_tag.h"

namespace loam {

// The NBT form of a JSON text component, so that pack-written components reach the same resolver as
// saved ones. None when the value holds a null anywhere, or nests deeper than any NBT this project
// reads or writes.
std::optional<NbtTag> json_to_nbt(const nlohmann::json& value);

}  // namespace loam
