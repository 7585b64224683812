/*
 * Turns the weather around the camera into rain and snow quads, and reports how hard it rains at
 * the camera itself. prepare_weather_columns floors the camera to a block and builds a key; only
 * when that key differs from the cached one does it ask column_at about the columns in the square
 * around the camera. It then animates, fades and lights the cached columns and writes their
 * vertices. The caller owns the cache, the only state kept between calls. sample_rain_at_eye
 * shares the camera and rain helpers but does not touch the cache.
 */
#include "render/world/weather_columns.h"

#include <algorithm>
#include <cmath>

#include "core/numeric.h"
#include "core/saturating.h"
#include "gamedata/dimensions/biomes.h"
#include "session/items/hand_animation.h"

namespace loam {
namespace {

constexpr std::uint8_t kBlockLight = 0;
constexpr std::uint8_t kSkyLight = 1;

// The camera's floors, none when a coordinate is not finite or lies too far out.
std::optional<std::array<std::int32_t, 3>> camera_block(const std::array<double, 3>& camera) {
  std::array<std::int32_t, 3> out{};
  for (std::size_t i = 0; i < 3; ++i) {
    if (!std::isfinite(camera[i])) return std::nullopt;
    const double f = std::floor(camera[i]);
    // The limits lie 16 inside the 32-bit range, more than the largest radius of 10, so block plus
    // or minus radius still fits.
    if (f < weather_columns::kLowestFloor || f > weather_columns::kHighestFloor) return std::nullopt;
    out[i] = saturating_cast<std::int32_t>(f);
  }
  return out;
}

float rain_at(const WeatherLevels& w, float partial) { return TickLerp::value_at({w.previous_rain, w.rain}, partial); }

// The shift rounds down below zero too: -1 gives chunk -1, where dividing by 16 would give 0.
std::int32_t floor_div16(std::int32_t v) { return v >> 4; }

// Gives none when the chunk, heightmap or biome data is missing or nothing falls there, which
// drops this column only. Whatever is read from the view here has to be part of the cache key, or
// old columns would outlive a change.
std::optional<WeatherColumn> column_at(const SkyFrameView& view, const LoadedWorld& world, std::int32_t x,
                                       std::int32_t z, std::int32_t cy, std::int32_t r) {
  const ChunkPos chunk{floor_div16(x), floor_div16(z)};
  const auto found = world.chunks.find(chunk);
  if (found == world.chunks.end() || !found->second->is_full()) return std::nullopt;
  if (!view.heightmaps) return std::nullopt;
  const auto maps = view.heightmaps->find(chunk);
  if (maps == view.heightmaps->end() || !maps->second) return std::nullopt;
  const std::optional<std::int32_t> h = maps->second->top_y(HeightmapKind::MotionBlocking, x, z);
  // The largest 32-bit value is refused because adding one to it would overflow.
  if (!h || *h == 2147483647) return std::nullopt;
  const std::int32_t s = *h + 1;
  const auto range = range_around(cy, s, r);
  if (!range) return std::nullopt;
  // Biome and kind of precipitation are taken at the camera's height, not at the ground, which is
  // why the key holds that height.
  const std::optional<std::string_view> biome = world.biome_at(x, cy, z, view.min_y, view.max_y);
  if (!biome || !view.biomes) return std::nullopt;
  const auto record = view.biomes->find(std::string(*biome));
  if (record == view.biomes->end()) return std::nullopt;
  if (!record->second.has_precipitation || (view.weather_topology & 1) == 0) return std::nullopt;
  const Precipitation kind = Biome::precipitation_at(record->second, x, cy, z, view.sea_level);
  if (kind == Precipitation::None) return std::nullopt;
  WeatherColumn column;
  column.snow = kind == Precipitation::Snow;
  column.x = x;
  column.z = z;
  column.bottom = range->first;
  column.top = range->second;
  // Light is read at the higher of the camera and the block above the surface: camera at 60 and
  // that block at 70 means 70. Unknown light counts as no block light and full sky light.
  const std::int32_t light_y = std::max(cy, s);
  column.block_light = world.light_at(x, light_y, z, kBlockLight).value_or(0);
  column.sky_light = world.light_at(x, light_y, z, kSkyLight).value_or(15);
  if (column.snow) {
    column.snow_random = positional_gaussian(x, z);
  } else {
    std::tie(column.rain_phase, column.rain_speed) = weather_columns::rain_phase_and_speed(x, z);
  }
  return column;
}

}  // namespace

bool FrameCacheKey::eq(const FrameCacheKey& a, const FrameCacheKey& b) {
  return a.values == b.values && a.wide == b.wide && a.optional_value == b.optional_value;
}

namespace weather_columns {

// Depends on the position alone, so a column keeps its values after a rebuild. The products are
// unsigned because they may wrap. For x = 1, z = 0 the sum is 45242092, whose low eight bits give
// phase 236.
std::pair<std::int32_t, float> rain_phase_and_speed(std::int32_t x, std::int32_t z) {
  const std::uint32_t ux = static_cast<std::uint32_t>(x);
  const std::uint32_t uz = static_cast<std::uint32_t>(z);
  const std::uint32_t a = ux * (ux * 3121u + 45238971u);
  const std::uint32_t b = uz * (uz * 418711u + 13761u);
  const std::int32_t phase = static_cast<std::int32_t>((a + b) & 255u);
  const std::uint64_t seed =
      static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(a ^ b))) ^ 0x5DEECE66DULL;
  const std::uint64_t next = seed * 0x5DEECE66DULL + 11u;
  // Bits 24 to 47 become a fraction from 0 to just under 1, which a float holds exactly; adding 3
  // can round the largest ones up to 4.
  const float f = static_cast<float>((next >> 24) & 0xFFFFFFu) * 0x1.0p-24f;
  return {phase, 3.0f + f};
}

}  // namespace weather_columns

void prepare_weather_columns(std::vector<WeatherVertex>& rain_out, std::vector<WeatherVertex>& snow_out,
                             WeatherColumnCache& cache, const SkyFrameView& view, IVec3 origin,
                             const std::array<double, 3>& camera, float partial_tick, std::uint8_t radius) {
  // Emptied before any check, so an early return leaves nothing to draw instead of the last
  // frame's quads.
  rain_out.clear();
  snow_out.clear();
  if (!view.weather) return;
  const float rain = rain_at(*view.weather, partial_tick);
  // The negated comparison also stops a NaN rain strength. A radius outside 3 to 10 draws nothing;
  // it is not clamped.
  if (!(rain > 0.0f) || radius < weather_columns::kMinRadius || radius > weather_columns::kMaxRadius) return;
  if (view.weather_topology == kWeatherTopologyUnavailable || view.world_kind_mismatch != 0 || !view.world ||
      !view.world->zoom_seed) {
    return;
  }
  const std::optional<std::array<std::int32_t, 3>> block = camera_block(camera);
  if (!block) return;
  const auto [cx, cy, cz] = *block;
  const std::int32_t r = radius;

  WeatherColumnKey key;
  key.frame.optional_value = view.weather_topology;
  key.frame.wide = view.revision;
  key.frame.values = {static_cast<std::uint32_t>(cx),         static_cast<std::uint32_t>(cy),
                      static_cast<std::uint32_t>(cz),         static_cast<std::uint32_t>(r),
                      static_cast<std::uint32_t>(view.min_y), static_cast<std::uint32_t>(view.max_y)};
  key.sea_level = view.sea_level;
  key.world = view.world;
  key.heightmaps = view.heightmaps;
  key.biomes = view.biomes;
  const bool cached = cache.key && FrameCacheKey::eq(cache.key->frame, key.frame) &&
                      cache.key->sea_level == key.sea_level && Shared<LoadedWorld>::same(cache.key->world, key.world) &&
                      Shared<HeightmapMap>::same(cache.key->heightmaps, key.heightmaps) &&
                      Shared<PrecipitationBiomes>::same(cache.key->biomes, key.biomes);
  if (!cached) {
    cache.columns.clear();
    // Wide arithmetic: the floors may sit next to the i32 limits.
    for (std::int64_t z = std::int64_t{cz} - r; z <= std::int64_t{cz} + r; ++z) {
      for (std::int64_t x = std::int64_t{cx} - r; x <= std::int64_t{cx} + r; ++x) {
        if (x < INT32_MIN || x > INT32_MAX || z < INT32_MIN || z > INT32_MAX) continue;
        if (auto column =
                column_at(view, *view.world, static_cast<std::int32_t>(x), static_cast<std::int32_t>(z), cy, r)) {
          const std::int64_t dx = x - cx;
          const std::int64_t dz = z - cz;
          // The half width is the direction from the camera turned by a right angle and scaled to
          // 0.5: an offset of 3, 4 gives -0.4, 0.3. The camera's own column has no direction, and
          // its length of zero must not be divided by.
          if (dx != 0 || dz != 0) {
            const float length = std::sqrt(static_cast<float>(dx * dx + dz * dz));
            column->half_x = -static_cast<float>(dz) / length * 0.5f;
            column->half_z = static_cast<float>(dx) / length * 0.5f;
          }
          cache.columns.push_back(*column);
        }
      }
    }
    cache.key = std::move(key);
    ++cache.computations;
  }

  // An upper bound for either list, since a column goes to just one of them: radius 10 gives 21 *
  // 21 * 6 = 2646 vertices.
  const std::size_t reserve = static_cast<std::size_t>(2 * r + 1) * static_cast<std::size_t>(2 * r + 1) * 6;
  rain_out.reserve(reserve);
  snow_out.reserve(reserve);
  const float r2 = static_cast<float>(r * r);
  for (const WeatherColumn& column : cache.columns) {
    const std::int64_t dx = std::int64_t{column.x} - cx;
    const std::int64_t dz = std::int64_t{column.z} - cz;
    const std::int64_t d2 = dx * dx + dz * dz;
    if (d2 == 0) continue;
    float u = 0.0f;
    float v = 0.0f;
    std::uint8_t block_light = column.block_light;
    std::uint8_t sky_light = column.sky_light;
    if (column.snow) {
      const AnimatedSurface surface{column.snow_random.first, column.snow_random.second, column.snow_random.gauss_a,
                                    column.snow_random.gauss_b};
      // Light is packed with the sky level in the high byte: block 5 and sky 15 make 3845.
      const AnimatedOffset offset =
          animated_offset_and_light(surface, static_cast<std::int32_t>(view.game_time & 0x7FFFFFFF), partial_tick,
                                    static_cast<std::uint16_t>(block_light | (sky_light << 8)));
      u = offset.u;
      v = offset.v;
      block_light = offset.block_light;
      sky_light = offset.sky_light;
    } else {
      // Only the low 17 bits of the time are used, so the float sum stays small enough to resolve
      // 1/64 of a tick.
      const float t =
          static_cast<float>(column.rain_phase + static_cast<std::int64_t>(view.game_time & 0x1FFFF)) + partial_tick;
      v = std::fmod(t * -0.03125f * column.rain_speed, 32.0f);
    }
    const float hx = column.half_x;
    const float hz = column.half_z;
    const double ex = column.x + 0.5 - camera[0];
    const double ez = column.z + 0.5 - camera[2];
    const float d = std::min(static_cast<float>((ex * ex + ez * ez) / r2), 1.0f);
    const float t = column.snow ? 0.8f : 1.0f;
    // Opacity runs from 1 for rain or 0.8 for snow at the camera to 0.5 at the radius, times the
    // rain strength, and is cut to steps of 1/255. Snow at d = 0.5 in full rain gives 0.65, which
    // becomes 165/255.
    const float raw = std::clamp(((0.5f - t) * d + t) * rain, 0.0f, 1.0f);
    const float opacity = static_cast<float>(static_cast<std::int32_t>(raw * 255.0f)) / 255.0f;
    const std::uint32_t light = std::uint32_t{block_light} + 16u * sky_light;
    // Subtracted in double or 64-bit before narrowing, because far from the world's zero point a
    // float could not hold the half block.
    const float px = static_cast<float>(column.x + 0.5 - origin.x);
    const float pz = static_cast<float>(column.z + 0.5 - origin.z);
    const float ty = static_cast<float>(std::int64_t{column.top} - origin.y);
    const float by = static_cast<float>(std::int64_t{column.bottom} - origin.y);
    // The upper edge takes the bottom height and the lower edge the top height, so the coordinate
    // grows downwards: a column from 60 to 80 runs from 15 to 20, plus the scroll.
    const float vb = static_cast<float>(column.bottom) * 0.25f + v;
    const float vt = static_cast<float>(column.top) * 0.25f + v;
    std::vector<WeatherVertex>& out = column.snow ? snow_out : rain_out;
    const WeatherVertex v0{px - hx, ty, pz - hz, u, vb, opacity, light};
    const WeatherVertex v1{px + hx, ty, pz + hz, u + 1.0f, vb, opacity, light};
    const WeatherVertex v2{px + hx, by, pz + hz, u + 1.0f, vt, opacity, light};
    const WeatherVertex v5{px - hx, by, pz - hz, u, vt, opacity, light};
    out.insert(out.end(), {v0, v1, v2, v0, v2, v5});
  }
}

std::optional<RainAtEye> sample_rain_at_eye(const SkyFrameView& view, const std::array<double, 3>& camera,
                                            float partial_tick) {
  if (!view.weather) return std::nullopt;
  const float rain = rain_at(*view.weather, partial_tick);
  // No rain is a known answer that needs no world data; an empty result means that the answer
  // could not be worked out.
  if (rain == 0.0f) return RainAtEye{0.0f, 0, 0};
  if (view.weather_topology == kWeatherTopologyUnavailable) return std::nullopt;
  if (view.sky_light_kind == 0) return RainAtEye{rain, 0, 0};
  const std::optional<std::array<std::int32_t, 3>> block = camera_block(camera);
  if (!block || view.world_kind_mismatch != 0 || !view.world) return std::nullopt;
  const auto [x, y, z] = *block;
  std::uint8_t sky = 15;
  // With this kind of sky light, heights 16 or more above max_y count as fully lit without a
  // lookup: from 336 when max_y is 320. The 64-bit sum cannot overflow.
  if (!(view.sky_light_kind == 1 && std::int64_t{y} >= std::int64_t{view.max_y} + 16)) {
    const std::optional<std::uint8_t> level = view.world->light_at(x, y, z, kSkyLight);
    if (!level) return std::nullopt;
    sky = *level;
    // Below 9 the biome is not looked up and precipitation is reported as 0, even where the biome
    // has some.
    if (sky < 9) return RainAtEye{rain, sky, 0};
  }
  const std::optional<std::string_view> biome = view.world->biome_at(x, y, z, view.min_y, view.max_y);
  if (!biome || !view.biomes) return std::nullopt;
  const auto record = view.biomes->find(std::string(*biome));
  if (record == view.biomes->end()) return std::nullopt;
  return RainAtEye{rain, sky, static_cast<std::uint8_t>(record->second.has_precipitation ? 1 : 0)};
}

}  // namespace loam
