#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "resources/png.h"

namespace loam {

struct BiomeClimate {
  enum class TemperatureModifier : std::uint8_t { None, Frozen };
  float temperature = 0.0f;  // finite
  bool has_precipitation = false;
  TemperatureModifier temperature_modifier = TemperatureModifier::None;

  friend bool operator==(const BiomeClimate&, const BiomeClimate&) = default;
};

// How a biome bends the grass colour at a column.
struct GrassColorModifier {
  enum class Kind : std::uint8_t { None, DarkForest, Swamp };
  Kind kind = Kind::None;

  // 0xRRGGBB to draw at block column (x, z).
  std::uint32_t apply(std::uint32_t grass_color, std::int32_t x, std::int32_t z) const;

  friend bool operator==(const GrassColorModifier&, const GrassColorModifier&) = default;
};

// Colours as 0xRRGGBB.
struct BiomeColors {
  std::uint32_t grass = 0;
  std::uint32_t foliage = 0;
  std::uint32_t dry_foliage = 0;
  std::uint32_t water = 0;
  GrassColorModifier grass_color_modifier;

  friend bool operator==(const BiomeColors&, const BiomeColors&) = default;
};

class Colormap;

namespace colormap {

inline constexpr std::uint32_t kSide = 256;

// The only way to a `Colormap`: an image of exactly 256 by 256 pixels.
Result<Colormap> check_size(RgbaImage image);

}  // namespace colormap

// A colour map whose size is checked, so a lookup by two bytes always lies inside it.
class Colormap {
 public:
  std::uint32_t color_at(std::uint8_t column, std::uint8_t row) const;

 private:
  explicit Colormap(std::vector<std::uint8_t> pixels) : pixels_(std::move(pixels)) {}
  friend Result<Colormap> colormap::check_size(RgbaImage image);

  std::vector<std::uint8_t> pixels_;  // 256 * 256 RGBA, rows top to bottom
};

// The colour maps a biome document falls back on; each may be missing.
struct BiomeColormaps {
  const Colormap* grass = nullptr;
  const Colormap* foliage = nullptr;
  const Colormap* dry_foliage = nullptr;
};

enum class Precipitation : std::uint8_t { None, Rain, Snow };

// The per-position climate of a biome. The noises behind it are built once per process, on first use
// from whichever thread asks first; afterwards they are only read.
struct Biome {
  static std::uint32_t colormap_index(const Colormap& map, float temperature, float downfall);
  static float temperature_at(const BiomeClimate& climate, std::int32_t x, std::int32_t y, std::int32_t z,
                              std::int32_t sea_level);
  static Precipitation precipitation_at(const BiomeClimate& climate, std::int32_t x, std::int32_t y, std::int32_t z,
                                       std::int32_t sea_level);
};

namespace biome_json {

inline constexpr std::uint32_t kDefaultGrass = 0x91BD5A;
inline constexpr std::uint32_t kDefaultFoliage = 0x7AB847;
inline constexpr std::uint32_t kDefaultDryFoliage = 0xAE9D77;

Result<BiomeColors> parse(std::string_view text, const BiomeColormaps& colormaps);
Result<BiomeClimate> parse_precipitation(std::string_view text);
// The same for a biome document already parsed; "invalid biome JSON" is the failure of its parse.
Result<BiomeClimate> read_precipitation(const nlohmann::json& document);
inline constexpr std::string_view kInvalidBiomeJson = "invalid biome JSON";
// None when the member is absent.
Result<std::optional<std::uint32_t>> parse_color(const nlohmann::json& effects, std::string_view name);

}  // namespace biome_json
}  // namespace loam
