#pragma once

// The boolean gameplay attributes of the current dimension that the running game is handed.

#include <nlohmann/json.hpp>
#include <string_view>

#include "core/error.h"
#include "gamedata/environment/environment.h"
#include "resources/game_resources.h"

namespace loam {

namespace dimension_type {

// The type's document, which must be an object.
Result<json_record::ValueCache::Value> read_document(const GameResources& resources, std::string_view type_id);

}  // namespace dimension_type

namespace dimension_attributes {

// `path` is the attribute's path in "voxelmoor" ("gameplay/fast_lava"). One track across all timelines.
Result<BooleanAttribute> parse(const GameResources& resources, const nlohmann::json& dimension_type,
                               std::string_view path);
Result<BooleanAttribute> load(const GameResources& resources, std::string_view type_id, std::string_view path);

}  // namespace dimension_attributes

namespace biome_water_evaporation {

inline constexpr std::string_view kPath = "gameplay/water_evaporates";

// Water evaporation may not vary by biome: every biome is checked before the dimension's value is read.
Result<BooleanAttribute> parse(const GameResources& resources, const nlohmann::json& dimension_type);
Result<BooleanAttribute> load(const GameResources& resources, std::string_view type_id);

}  // namespace biome_water_evaporation
}  // namespace loam
