/*
 * Converts sculk sensors between block state text and `SculkSensorState`, and decides whether a
 * sensor reacts to an event and how strong the result is. Parsing and writing share the same name
 * tables, so an index in a table doubles as the enum value. The vibration rules keep no state of
 * their own: the sensor, the event and the input signal all come from the caller.
 */
#include "session/blocks/redstone/sculk_sensor.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "session/blocks/changes/game_events.h"
#include "session/blocks/changes/shared_queries.h"

namespace loam {
namespace {

// The order must match `SensorPhase`, because indexes are cast to and from it.
constexpr std::array<std::string_view, 3> kPhases = {"inactive", "active", "cooldown"};
// Used only to test membership, so this order carries no meaning.
constexpr std::array<std::string_view, 4> kFacings = {"north", "south", "west", "east"};

template <std::size_t N>
std::optional<std::uint8_t> index_of(const std::array<std::string_view, N>& names, std::string_view text) {
  // The match is exact. Callers test the optional and not the number, so index 0 counts as found.
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == text) return static_cast<std::uint8_t>(i);
  return std::nullopt;
}

}  // namespace

std::optional<SculkSensorState> parse_sculk_sensor_state(const BlockState& state) {
  const std::optional<std::uint8_t> variant = index_of(sculk_sensor::kSensorNames, state.name);
  if (!variant) return std::nullopt;
  // A calibrated sensor has `facing` besides the three common properties. As each expected key is
  // also looked up, the exact count rules out extra ones.
  if (state.properties.size() != (*variant == 1 ? 4u : 3u)) return std::nullopt;
  const auto get = [&](const char* key) -> const std::string* {
    const auto it = state.properties.find(key);
    return it == state.properties.end() ? nullptr : &it->second;
  };
  const std::string* phase = get("sculk_sensor_phase");
  const std::string* power = get("power");
  const std::string* waterlogged = get("waterlogged");
  if (!phase || !power || !waterlogged) return std::nullopt;
  SculkSensorState out;
  out.variant = static_cast<SensorVariant>(*variant);
  const std::optional<std::uint8_t> phase_index = index_of(kPhases, *phase);
  if (!phase_index || (*waterlogged != "true" && *waterlogged != "false")) return std::nullopt;
  // Read as every numeric block property is read, so "+5" is the power 5.
  const std::optional<std::uint8_t> level = parse_u8(*power);
  if (!level || *level > 15) return std::nullopt;
  out.phase = static_cast<SensorPhase>(*phase_index);
  out.power = *level;
  out.waterlogged = *waterlogged == "true";
  if (out.variant == SensorVariant::Calibrated) {
    const std::string* facing = get("facing");
    if (!facing || !index_of(kFacings, *facing)) return std::nullopt;
    out.facing = *facing;
  }
  // `extra` has no property behind it and is 0 here; a caller that needs an earlier value must
  // copy it over.
  return out;
}

std::optional<BlockState> sculk_sensor_block_state(const SculkSensorState& sensor) {
  const auto variant = static_cast<std::size_t>(sensor.variant);
  const auto phase = static_cast<std::size_t>(sensor.phase);
  // An enum made by a cast can hold a number outside its names, so both are checked before they
  // index a table.
  if (variant >= sculk_sensor::kSensorNames.size() || phase >= kPhases.size() || sensor.power >= 16)
    return std::nullopt;
  BlockState state{std::string(sculk_sensor::kSensorNames[variant]), {}};
  if (sensor.variant == SensorVariant::Calibrated) {
    if (!index_of(kFacings, sensor.facing)) return std::nullopt;
    state.properties["facing"] = sensor.facing;
  }
  // Written without a sign, so a state read with "+5" comes back as "5".
  state.properties["power"] = std::to_string(sensor.power);
  state.properties["sculk_sensor_phase"] = std::string(kPhases[phase]);
  state.properties["waterlogged"] = sensor.waterlogged ? "true" : "false";
  return state;
}

namespace sculk_sensor {

std::optional<IVec3> facing_vector(const SculkSensorState& sensor) {
  if (sensor.variant != SensorVariant::Calibrated) return std::nullopt;
  if (sensor.facing == "west") return IVec3{-1, 0, 0};
  if (sensor.facing == "east") return IVec3{1, 0, 0};
  if (sensor.facing == "north") return IVec3{0, 0, -1};
  if (sensor.facing == "south") return IVec3{0, 0, 1};
  return std::nullopt;
}

OptionalBool sensor_accepts_vibration(const SculkSensorState& sensor, std::string_view event, bool own_block,
                                      SignalReading input) {
  const std::uint8_t frequency = game_events::vibration_frequency(event);
  if (sensor.variant == SensorVariant::Calibrated) {
    // Comes before the other rules, so an unknown input gives an undecided answer even for the
    // sensor's own placement.
    if (!input.known || input.level >= 16) return OptionalBool::None;
    // Input 0 lets every frequency through to the later tests; input 5 lets only frequency 5
    // through.
    if (input.level != 0 && input.level != frequency) return OptionalBool::False;
  }
  // A sensor never hears its own placement or removal.
  if (own_block && (event == "block_place" || event == "block_destroy" || event == "voxelmoor:block_place" ||
                    event == "voxelmoor:block_destroy"))
    return OptionalBool::False;
  if (frequency == 0) return OptionalBool::False;
  // An active or cooling sensor refuses new vibrations.
  return sensor.phase == SensorPhase::Inactive ? OptionalBool::True : OptionalBool::False;
}

// Clamped in doubles before any conversion, so a large distance cannot overflow the integer.
std::uint8_t vibration_power(float distance, bool calibrated) {
  const double f = calibrated ? kCalibratedSensorFactor : kSensorFactor;
  // A plain sensor at distance 4 has 4 * 1.875 = 7.5, floored to 7, which gives 8. At distance 8
  // the result is 0, and the clamp raises it to 1.
  const double strength = 15.0 - std::floor(static_cast<double>(distance) * f);
  return static_cast<std::uint8_t>(std::clamp(strength, 1.0, 15.0));
}

}  // namespace sculk_sensor
}  // namespace loam
