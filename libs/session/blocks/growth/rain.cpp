/*
 * Tests whether rain reaches one block in a fixed order: weather, sky light, heightmap, then
 * biome. The first test that settles the answer returns, so missing data gives Unknown only if the
 * tests get that far.
 */
#include "session/blocks/growth/rain.h"

#include <string>

#include "core/checked_position.h"
#include "gamedata/dimensions/biomes.h"

namespace loam {

Rain rain_exposure_at(const RainQuery& query, const IVec3& offset) {
  if (query.weather != Rain::Raining) return query.weather;
  const std::optional<IVec3> pos = checked_add(query.base, offset);
  if (!pos || query.world == nullptr) return Rain::Unknown;
  const auto chunk_it = query.world->chunks.find(chunk_of(*pos));
  if (chunk_it == query.world->chunks.end()) return Rain::Unknown;
  const Chunk& chunk = *chunk_it->second;
  if (!chunk.light_on || !query.surface) return Rain::Unknown;
  const std::optional<std::uint8_t> sky = query.world->light_at(pos->x, pos->y, pos->z, 1);
  if (!sky) return Rain::Unknown;
  // Anything under full sky light is covered, which is settled without the heightmap or biome.
  if (*sky != 15) return Rain::Dry;
  if (query.heightmaps == nullptr) return Rain::Unknown;
  const auto maps = query.heightmaps->find(chunk_of(*pos));
  if (maps == query.heightmaps->end()) return Rain::Unknown;
  const std::optional<std::int32_t> top = maps->second->top_y(HeightmapKind::MotionBlocking, pos->x, pos->z);
  if (!top) return Rain::Unknown;
  // With a top of 63, y 63 is dry and y 64 goes on. The 64-bit sum keeps top + 1 from overflowing.
  if (static_cast<std::int64_t>(pos->y) < static_cast<std::int64_t>(*top) + 1) return Rain::Dry;
  const std::optional<std::string_view> biome = query.world->biome_at_unclamped(pos->x, pos->y, pos->z);
  if (!biome || query.biomes == nullptr) return Rain::Unknown;
  const auto climate = query.biomes->find(std::string(*biome));
  if (climate == query.biomes->end()) return Rain::Unknown;
  if (!climate->second.has_precipitation) return Rain::Dry;
  // A biome without precipitation has already answered Dry, whatever the selector.
  if (query.precipitation_selector != 1) return Rain::Unknown;
  return Biome::precipitation_at(climate->second, pos->x, pos->y, pos->z, query.dimension_parameter) ==
                 Precipitation::Rain
             ? Rain::Raining
             : Rain::Dry;
}

}  // namespace loam
