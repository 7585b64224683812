#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gamedata/blocks/vibration_tags.h"
#include "gamedata/tags/tags.h"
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

struct BlockReads;

namespace game_events {

inline constexpr std::int32_t kSensorRange = 8;
inline constexpr std::int32_t kCalibratedSensorRange = 16;
// Longer lines are not walked: the answer is undecided rather than a walk of unbounded length.
inline constexpr double kMaxOcclusionWalk = 4096.0;

// Every game event id the tag loader recognises.
const IdTextSet& game_event_table();
// None when a coordinate is not finite or the distance overflows.
std::optional<float> vibration_distance(const DVec3& a, const DVec3& b);
// Whether `tag` holds `name`; undecided for a block this installation does not know, which the
// occlusion walk must not take for a clear line.
OptionalBool block_tag_lookup(const VibrationTags& tags, const IdTextSet& tag, std::string_view name);
// The event id with the "voxelmoor:" namespace where it has none.
std::string full_event_id(std::string_view event);
// Whether the line of hearing between two world positions is occluded; undecided where a block on it
// cannot be read, so a listener neither hears nor misses a vibration on a guess.
OptionalBool vibration_occluded(const BlockReads& reads, const DVec3& source, const DVec3& target);

}  // namespace game_events
}  // namespace loam
