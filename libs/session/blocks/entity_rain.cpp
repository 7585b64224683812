#include "session/blocks/entity_rain.h"

#include <cmath>
#include <optional>

namespace loam {
namespace {

std::optional<std::int32_t> floor_in_i32(double v) {
  const double f = std::floor(v);
  if (!(f >= -2147483648.0 && f <= 2147483647.0)) return std::nullopt;
  return static_cast<std::int32_t>(f);
}

}  // namespace

std::uint8_t entity_in_rain(const DVec3& position, double height, const RainQuery& query) {
  const std::optional<std::int32_t> fx = floor_in_i32(position[0]);
  const std::optional<std::int32_t> fy = floor_in_i32(position[1]);
  const std::optional<std::int32_t> fz = floor_in_i32(position[2]);
  if (!fx || !fy || !fz) return kRainUnknown;
  const std::uint8_t feet = rain_exposure_at(query, IVec3{*fx, *fy, *fz});
  if (feet == kRain) return kRain;
  const std::optional<std::int32_t> top = floor_in_i32(position[1] + height);
  if (!top) return kRainUnknown;
  if (*top == *fy) return feet;
  const std::uint8_t head = rain_exposure_at(query, IVec3{*fx, *top, *fz});
  if (head == kRain) return kRain;
  if (head == kRainUnknown) return kRainUnknown;
  return feet;
}

}  // namespace loam
