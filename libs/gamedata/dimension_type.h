#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "core/error.h"
#include "resources/game_resources.h"

namespace loam::dimension_type {

// The default world clock of the dimension type the world names; none when it declares none.
Result<std::optional<ResourceId>> default_clock_of(const GameResources& resources, std::string_view id_text);
// The same for a dimension type given inline.
Result<std::optional<ResourceId>> parse_default_clock(const nlohmann::json& value);

}  // namespace loam::dimension_type
