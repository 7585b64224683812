#pragma once

// What the client needs of the world's terrain generators: whether the overworld is flat (for the
// fog) and the current dimension's sea level (for precipitation).

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

#include "core/error.h"
#include "persistence/dimension_id.h"
#include "persistence/nbt_tag.h"
#include "resources/game_resources.h"

namespace loam {

enum class GeneratorKind : std::uint8_t { Normal = 0, Flat = 1, Other = 2 };

// The saved generator compound of each dimension, as the world generation settings hold them.
using SavedGenerators = std::map<DimensionId, NbtTag>;

// A noise generator's settings: the id text of a noise settings document, or a sea level given inline.
using NoiseSettingsValue = std::variant<std::string, std::int32_t>;

namespace dimension_preset {

inline constexpr std::int32_t kFlatSeaLevel = -63;
inline constexpr std::int32_t kDebugSeaLevel = 63;

// `saved` is none when the world has no generation settings.
Result<GeneratorKind> load_overworld(const GameResources& resources, const SavedGenerators* saved);
// None when the dimension's generator has no sea level or no generator is known.
Result<std::optional<std::int32_t>> generator_settings(const GameResources& resources, const DimensionId& dimension,
                                                       const SavedGenerators* saved);
// The "settings" value of a noise generator in a JSON document.
Result<NoiseSettingsValue> noise_settings_value(const nlohmann::json& settings);

}  // namespace dimension_preset
}  // namespace loam
