#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "gamedata/tags.h"
#include "session/residency/vibrations.h"
#include "world/collision.h"

namespace loam {

// Who raised a game event, one byte each: `entity` 2 without a source entity, else 1 for a spectator
// and 0 for anyone else; `dampening` when the source entity dampens vibrations.
struct EventSource {
  std::uint8_t entity = 2;
  std::uint8_t sneaking = 0;
  std::uint8_t dampening = 0;
};

// The identities a vibration carries of its source; both absent without an entity.
struct EventSourceEntity {
  std::optional<VibrationEntityId> source;
  std::optional<VibrationEntityId> projectile_owner;
};

struct LoadedGame;

namespace game_events {

// In single play the one entity that raises game events is the player.
EventSource player_source(const LoadedGame& game);
EventSourceEntity player_entity(const LoadedGame& game);

inline constexpr std::int32_t kSensorRange = 8;
inline constexpr std::int32_t kCalibratedSensorRange = 16;
// Longer lines are not walked: the answer is undecided rather than a walk of unbounded length.
inline constexpr double kMaxOcclusionWalk = 4096.0;

// Every game event id the tag loader recognises.
const IdTextSet& game_event_table();
// None when a coordinate is not finite or the distance overflows.
std::optional<float> vibration_distance(const DVec3& a, const DVec3& b);

}  // namespace game_events
}  // namespace loam
