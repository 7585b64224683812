#pragma once

// Which block columns around the camera get rain or snow and how high, and the quads drawn for them;
// plus how strongly it rains at the camera for the sky and light stage.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/position.h"
#include "core/seeded_random.h"
#include "core/shared.h"
#include "render/world/sky_frame_view.h"
#include "render/world/weather_gpu.h"

namespace loam {

// The key of per-frame cached data: an optional u32, a u64 and six 32-bit values.
struct FrameCacheKey {
  std::optional<std::uint32_t> optional_value;
  std::uint64_t wide = 0;
  std::array<std::uint32_t, 6> values{};

  // The six values and the wide one equal, the optional one both absent or both the same number;
  // nothing else is compared.
  static bool eq(const FrameCacheKey& a, const FrameCacheKey& b);
};

struct WeatherColumn {
  bool snow = false;
  float rain_speed = 0.0f;      // 3 to 4, rain only
  std::int32_t rain_phase = 0;  // 0 to 255, rain only
  GaussianDraw snow_random;     // snow only
  std::int32_t x = 0;
  std::int32_t z = 0;
  std::int32_t bottom = 0;
  std::int32_t top = 0;
  std::uint8_t block_light = 0;
  std::uint8_t sky_light = 0;
  // Half the quad's width along x and z, facing the camera's column; fixed while the key holds.
  float half_x = 0.0f;
  float half_z = 0.0f;
};

// What the columns were computed for. The frame key holds the topology (optional value), the
// revision (wide), the camera block, the radius and the height range (the six); the rest sits beside
// it, the shared sets compared by identity.
struct WeatherColumnKey {
  FrameCacheKey frame;
  std::int32_t sea_level = 0;
  Shared<LoadedWorld> world;
  Shared<HeightmapMap> heightmaps;
  Shared<PrecipitationBiomes> biomes;
};

struct WeatherColumnCache {
  std::vector<WeatherColumn> columns;
  std::optional<WeatherColumnKey> key;
  std::uint64_t computations = 0;  // how often the columns were worked out from the world
};

struct RainAtEye {
  float rain = 0.0f;
  std::uint8_t sky_light = 0;
  std::uint8_t precipitation = 0;  // the biome's has-precipitation bit
  friend bool operator==(const RainAtEye&, const RainAtEye&) = default;
};

namespace weather_columns {

inline constexpr std::uint8_t kMinRadius = 3;
inline constexpr std::uint8_t kMaxRadius = 10;
inline constexpr std::int32_t kLowestFloor = -2147483632;
inline constexpr std::int32_t kHighestFloor = 2147483631;

// The rain column's phase (0 to 255) and speed (3 to 4) drawn from its position.
std::pair<std::int32_t, float> rain_phase_and_speed(std::int32_t x, std::int32_t z);

}  // namespace weather_columns

// Fills `rain` and `snow` (emptied first) with six vertices per column around the camera, relative to
// `origin`. The columns are worked out again only when the key changes. Never fails.
void prepare_weather_columns(std::vector<WeatherVertex>& rain, std::vector<WeatherVertex>& snow,
                             WeatherColumnCache& cache, const SkyFrameView& view, IVec3 origin,
                             const std::array<double, 3>& camera, float partial_tick, std::uint8_t radius);

// `partial_tick` already clamped to 0..1.
std::optional<RainAtEye> sample_rain_at_eye(const SkyFrameView& view, const std::array<double, 3>& camera,
                                            float partial_tick);

}  // namespace loam
