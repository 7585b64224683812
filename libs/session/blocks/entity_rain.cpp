/*
 * Decides whether an entity stands in rain and queues the particles at the surface of a bubble
 * column. rain_query gathers what the rain test needs from the game, and entity_in_rain applies it
 * to the feet block and, if needed, the head block.
 */
#include "session/blocks/entity_rain.h"

#include <cmath>
#include <optional>

#include "core/saturating.h"
#include "session/game/loaded_game.h"

namespace loam {

RainQuery rain_query(const LoadedGame& game, const IVec3& base, std::uint8_t weather) {
  RainQuery query;
  query.precipitation_selector = static_cast<std::uint8_t>(game.setup.precipitation_first);
  query.dimension_parameter = game.setup.precipitation_second;
  // The query borrows pointers into the game's data, so it must not outlive them.
  query.heightmaps = &*game.world.heightmaps;
  query.biomes = game.setup.precipitation_environment ? &**game.setup.precipitation_environment : nullptr;
  query.world = &*game.world.world;
  query.base = base;
  query.surface = game.opening_rules.has_skylight;
  query.weather = weather;
  return query;
}

std::uint8_t entity_in_rain(const DVec3& position, double height, const RainQuery& query) {
  const std::optional<std::int32_t> fx = checked_floor_i32(position[0]);
  const std::optional<std::int32_t> fy = checked_floor_i32(position[1]);
  const std::optional<std::int32_t> fz = checked_floor_i32(position[2]);
  if (!fx || !fy || !fz) return kRainUnknown;
  const std::uint8_t feet = rain_exposure_at(query, IVec3{*fx, *fy, *fz});
  if (feet == kRain) return kRain;
  const std::optional<std::int32_t> top = checked_floor_i32(position[1] + height);
  if (!top) return kRainUnknown;
  // A box that ends in its feet block needs no second lookup: y 64.2 with height 0.5 stays in
  // block 64.
  if (*top == *fy) return feet;
  const std::uint8_t head = rain_exposure_at(query, IVec3{*fx, *top, *fz});
  if (head == kRain) return kRain;
  // An unknown head outranks dry feet, since rain there cannot be ruled out.
  if (head == kRainUnknown) return kRainUnknown;
  return feet;
}

void bubble_column_surface_effects(BoundedQueue<BubbleSurface>& queue, Lcg48Random& random,
                                   std::uint64_t ticks_completed, const IVec3& block) {
  const std::uint64_t stamp = next_tick_stamp(ticks_completed);
  // Each call makes eight draws, x before z for every particle; changing their number or order
  // shifts all later results of this generator.
  for (const std::uint8_t kind : {0, 1, 0, 1}) {
    const double dx = random.next_double();
    const double dz = random.next_double();
    queue.push(BubbleSurface{stamp, block.x + dx, block.y + 1.0, block.z + dz, kind});
  }
}

}  // namespace loam
