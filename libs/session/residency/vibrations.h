#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/shared.h"
#include "persistence/nbt_tag.h"

namespace loam {

// Which of the two sensor blocks a listener belongs to. The value is the byte a sensor's block tick
// carries as its variant, so it stays 0 and 1.
enum class SensorVariant : std::uint8_t { Plain = 0, Calibrated = 1 };

// An entity's identifier as a saved vibration holds it: four ints in stored order.
using VibrationEntityId = std::array<std::int32_t, 4>;

// One vibration, kept as a candidate or travelling to its sensor. A stored one always has a finite,
// non-negative distance (negative zero included).
struct Vibration {
  std::string game_event;  // namespace:path
  std::array<double, 3> pos{};
  std::optional<VibrationEntityId> source;
  std::optional<VibrationEntityId> projectile_owner;
  float distance = 0.0f;

  // Numbers compare as numbers: 0.0 equals -0.0 and NaN equals nothing.
  bool eq(const Vibration& other) const;
};

// The one candidate kept among the game events of a tick.
struct VibrationSelector {
  std::int64_t tick = 0;
  std::optional<Vibration> event;

  // The closer candidate of the candidate's tick stays, on a tie the one of higher frequency, on a full
  // tie the first; a candidate kept in an earlier tick is never replaced, it waits for the travel step.
  void add_candidate(Vibration candidate, std::int64_t now);
  // Without a candidate the tick plays no part.
  bool eq(const VibrationSelector& other) const;
};

struct VibrationListener {
  std::optional<Vibration> event;  // travelling to the sensor
  VibrationSelector selector;
  std::int32_t event_delay = 0;  // never negative

  // Keeps the candidate whatever travels; a distance that is not finite or is negative is refused.
  void offer(Vibration candidate, std::int64_t now);
  // As `offer`, refusing every candidate while a vibration travels.
  void offer_if_idle(Vibration candidate, std::int64_t now);
  // Starts a candidate of an earlier tick, counts the travelling one down and returns it on arrival;
  // without `deliver` an arrived vibration waits at delay 0 for a step that may deliver it.
  std::optional<Vibration> travel_tick(std::int64_t now, bool deliver);

  VibrationListener clone() const { return *this; }
  bool eq(const VibrationListener& other) const;

  // Block change pipeline.
  // Where the listener came from: its sensor's block entity and what the stored form held.
  Shared<NbtTag> source_compound = Shared<NbtTag>::make();
  std::int32_t x = 0, y = 0, z = 0;
  std::int32_t last_vibration_frequency = 0;
  bool calibrated = false;
  bool has_listener = false;
};

namespace game_events {

// 0 to 15; a name is taken plain or with the "voxelmoor:" namespace, any other namespace gives 0. The
// listener breaks ties between candidates by it.
std::uint8_t vibration_frequency(std::string_view event);

}  // namespace game_events

// The only entry `name` of a block entity compound, none when it has none.
Result<const NbtTag*> block_entity_field(const NbtTag& entity, std::string_view name);

// The optional entity identifier `field` ("source" or "projectile_owner") of a saved vibration.
Result<std::optional<VibrationEntityId>> read_vibration_entity_id(const NbtTag& vibration, std::string_view field);

}  // namespace loam
