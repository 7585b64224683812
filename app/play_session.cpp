/*
 * Turns the saved values of a player and a dimension into the plain numbers a game starts from:
 * rotation, dimension, placement, weather mode, score and game mode. The functions keep no state
 * and can be called in any order; what ties them together is the values, as a rotation read here
 * goes into the start placement and a dimension's mode byte into the weather decision. Rotation
 * and dimension fall back when absent but fail when malformed, whereas a score or game mode that
 * makes no sense quietly becomes 0.
 */
#include "app/play_session.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace loam::play_session {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kMaxPitchRadians = 1.5707964f;
constexpr double kEyeHeight = 1.62;

}  // namespace

Result<SavedRotation> read_rotation(const NbtTag& player) {
  const NbtTag* rotation = player.compound_get("Rotation");
  if (rotation == nullptr) return SavedRotation{};
  const NbtList* list = rotation->list();
  if (list == nullptr) return fail("player Rotation must be a list");
  if (list->elements.size() != 2) return fail("player Rotation must contain two finite floats");
  // Only float tags match: a list of doubles or integers is refused, not converted.
  const float* yaw = list->elements[0].get_if<float>();
  const float* pitch = list->elements[1].get_if<float>();
  if (yaw == nullptr || pitch == nullptr || !std::isfinite(*yaw) || !std::isfinite(*pitch))
    return fail("player Rotation must contain two finite floats");
  return SavedRotation{*yaw, *pitch};
}

Result<std::optional<DimensionId>> read_dimension(const NbtTag& player) {
  const NbtTag* dimension = player.compound_get("Dimension");
  if (dimension == nullptr) return std::optional<DimensionId>{};
  const TarnString* units = dimension->string();
  if (units == nullptr) return fail("player Dimension must be a string");
  std::optional<std::string> text = tarn::to_utf8(*units);
  if (!text) return fail("player dimension contains invalid UTF-16");
  return std::optional{LOAM_TRY(DimensionId::parse(*text))};
}

std::int32_t origin_chunk_coordinate(double value) {
  const double floor = std::floor(value);
  std::int32_t block = 0;
  // NaN has to be caught first, as it fails both comparisons below and would reach the cast, which
  // is undefined for values outside the 32-bit range.
  if (std::isnan(floor)) {
    block = 0;
  } else if (floor >= 2147483647.0) {
    block = std::numeric_limits<std::int32_t>::max();
  } else if (floor <= -2147483648.0) {
    block = std::numeric_limits<std::int32_t>::min();
  } else {
    block = static_cast<std::int32_t>(floor);
  }
  // Floor and shift both round down, so -0.5 becomes block -1 and chunk -1, where plain truncation
  // would give chunk 0.
  return block >> 4;
}

PlayerPlacement player_start(double x, double y, double z, SavedRotation rotation, IVec3 origin) {
  PlayerPlacement start;
  // Subtracted as doubles and narrowed afterwards: at 10000000.25 with origin 10000000 this keeps
  // the 0.25, which a float of the full coordinate would lose. The height stays absolute.
  start.x = static_cast<float>(x - static_cast<double>(origin.x));
  start.z = static_cast<float>(z - static_cast<double>(origin.z));
  const float eye = static_cast<float>(y + kEyeHeight);
  start.y = eye - static_cast<float>(kEyeHeight);
  // Yaw is turned by half a circle and not wrapped; pitch changes sign, so a saved 90 becomes
  // minus a quarter turn, the lower limit.
  start.yaw = (rotation.yaw + 180.0f) * kDegreesToRadians;
  start.pitch = std::clamp(-rotation.pitch * kDegreesToRadians, -kMaxPitchRadians, kMaxPitchRadians);
  return start;
}

WeatherDecision decide_weather(std::uint8_t outside_end_mode, bool advance_weather,
                               const std::optional<std::vector<DimensionId>>& topology, const DimensionId& opened) {
  WeatherDecision decision{outside_end_mode, false};
  if (!advance_weather) return decision;
  if (topology && outside_end_mode != 2) {
    const bool listed = std::ranges::find(*topology, opened) != topology->end();
    // Mode 1 uses the topology when it lists the opened dimension, mode 0 when it does not.
    decision.use_topology = listed == (outside_end_mode == 1);
  }
  // Without a topology 1 becomes 2 and 0 stays 0; a 2 is left alone, as doubling would make it 4.
  if (!decision.use_topology && decision.mode != 2) decision.mode = static_cast<std::uint8_t>(decision.mode * 2);
  return decision;
}

std::vector<std::uint8_t> weather_tick_order(const std::vector<DimensionId>& topology, const DimensionId& opened) {
  std::vector<std::uint8_t> order;
  order.reserve(topology.size());
  for (const DimensionId& id : topology) order.push_back(id == opened ? 1 : 0);
  return order;
}

std::uint8_t dimension_mode_outside_end(const DimensionId& dimension, bool has_skylight,
                                        std::optional<bool> has_ceiling) {
  // A missing skylight or the End decides before the ceiling is looked at; after that an unknown
  // ceiling gives 2, a present one 0 and an open sky 1.
  if (!has_skylight || (dimension.namespace_ == "voxelmoor" && dimension.path == "the_end")) return 0;
  if (!has_ceiling) return 2;
  return *has_ceiling ? 0 : 1;
}

std::int32_t read_score(const NbtTag& player) {
  const NbtTag* score = player.compound_get("Score");
  if (score == nullptr) return 0;
  return score->as_i32().value_or(0);
}

std::string uuid_text(const std::array<std::uint32_t, 4>& words) {
  // Zero padding keeps the text at 32 digits, which the fixed cuts below rely on.
  const std::string hex = fmt::format("{:08x}{:08x}{:08x}{:08x}", words[0], words[1], words[2], words[3]);
  return fmt::format("{}-{}-{}-{}-{}", hex.substr(0, 8), hex.substr(8, 4), hex.substr(12, 4), hex.substr(16, 4),
                     hex.substr(20));
}

std::uint8_t game_mode_of(std::int32_t level_game_type, std::optional<std::int32_t> player_game_type) {
  std::int32_t mode = level_game_type;
  if (mode < 0 || mode > 3) mode = 0;
  // The player's mode replaces the world's even when it is out of range: world 1 with player 7
  // gives 0, not 1.
  if (player_game_type) mode = *player_game_type;
  if (mode < 0 || mode > 3) mode = 0;
  return static_cast<std::uint8_t>(mode);
}

}  // namespace loam::play_session
