#pragma once

// The dimensions where weather falls: sky light and no ceiling, never the_end, the overworld first.

#include <map>
#include <optional>
#include <vector>

#include "core/error.h"
#include "gamedata/dimensions/dimension_type.h"
#include "gamedata/dimensions/inline_dimension.h"
#include "persistence/dimension_id.h"
#include "persistence/world_gen.h"
#include "resources/game_resources.h"

namespace loam {

using WeatherTopology = std::vector<DimensionId>;

namespace weather_topology {

// None when nothing can be said: no saved definitions, the current dimension or the overworld unknown,
// or a dimension with sky light whose ceiling is not given. One type that cannot be loaded fails it all.
Result<std::optional<WeatherTopology>> load(const GameResources& resources, const DimensionId& current,
                                            const std::map<DimensionId, SavedDimensionType>* saved);

}  // namespace weather_topology

namespace dimension_type {

// By where the source names it: an inline document is parsed, an identifier loaded, and an unspecified
// type looked up by the dimension's own id.
Result<DimensionType> from_source(const GameResources& resources, const DimensionTypeSource& source,
                                  const DimensionId& dimension);

}  // namespace dimension_type
}  // namespace loam
