#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string_view>

#include "core/error.h"
#include "gamedata/environment/preview_lighting.h"
#include "resources/game_resources.h"

namespace loam {

// The base of the lightmap parameters: the renderer and the block-model baking copy it, set the
// per-frame values and build the lightmap from it.
struct DimensionLighting {
  float sky_light_factor = 1.0f;  // 0 to 1
  float block_light_intensity = 1.4f;  // never read from a document
  // Never read from a document; the renderer sets the first (the night-vision strength) every frame.
  std::array<float, 4> lightmap_inputs{};
  RgbColor block_light_tint = preview_lighting::unpack_rgb(0xFFD88C);
  RgbColor sky_light_color{1.0f, 1.0f, 1.0f};
  RgbColor ambient_light_color{};
  RgbColor night_vision_color = preview_lighting::unpack_rgb(0x999999);

  friend bool operator==(const DimensionLighting&, const DimensionLighting&) = default;
};

enum class CardinalLight : std::uint8_t { Default = 0, Nether = 1 };

struct DimensionType {
  bool bounds_present = false;
  // Multiples of 16 within -2048 to 2048, min_y below top_y; meaningless without bounds.
  std::int32_t min_y = 0;
  std::int32_t top_y = 0;  // the first y above the dimension
  DimensionLighting lighting;
  bool has_skylight = false;
  CardinalLight cardinal_light = CardinalLight::Default;
  std::optional<bool> has_ceiling;  // none when the document does not say

  friend bool operator==(const DimensionType&, const DimensionType&) = default;
};

}  // namespace loam

namespace loam::dimension_type {

// The lowest and the first y above the range that signed 8-bit section indices cover.
inline constexpr std::int64_t kMinBlockY = -2048;
inline constexpr std::int64_t kMaxTopY = 2048;
inline constexpr std::int64_t kSectionHeight = 16;

Result<DimensionType> parse(std::span<const std::uint8_t> bytes);
// `id_text` is a type id; text without a namespace means "voxelmoor".
Result<DimensionType> load(const GameResources& resources, std::string_view id_text);
// Only the three built-in dimensions, named in full, have a known type.
Result<DimensionType> dimension_type_for_id(const GameResources& resources, std::string_view dimension_id);

// The default world clock of the dimension type the world names; none when it declares none.
Result<std::optional<ResourceId>> default_clock_of(const GameResources& resources, std::string_view id_text);
// The same for a dimension type given inline.
Result<std::optional<ResourceId>> parse_default_clock(const nlohmann::json& value);

}  // namespace loam::dimension_type
