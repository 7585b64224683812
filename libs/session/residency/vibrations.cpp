/*
 * Chooses which game event a sensor hears and times its travel, and reads fields of saved
 * vibrations. Offers made in one tick compete in the selector; a travel step in a later tick moves
 * the winner into the listener, counts its delay down and hands it over on arrival. The selector
 * can hold the next candidate while another vibration is still travelling.
 */
#include "session/residency/vibrations.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace loam {
namespace game_events {
namespace {

constexpr std::string_view kNamespace = "voxelmoor:";

struct FrequencyEntry {
  std::string_view name;
  std::uint8_t frequency;
};

constexpr FrequencyEntry kFrequencies[] = {
    {"step", 1},
    {"swim", 1},
    {"flap", 1},
    {"projectile_land", 2},
    {"hit_ground", 2},
    {"splash", 2},
    {"bounce", 2},
    {"item_interact_finish", 3},
    {"projectile_shoot", 3},
    {"instrument_play", 3},
    {"entity_action", 4},
    {"elytra_glide", 4},
    {"unequip", 4},
    {"entity_dismount", 5},
    {"equip", 5},
    {"entity_interact", 6},
    {"shear", 6},
    {"entity_mount", 6},
    {"entity_damage", 7},
    {"drink", 8},
    {"eat", 8},
    {"container_close", 9},
    {"block_close", 9},
    {"block_deactivate", 9},
    {"block_detach", 9},
    {"container_open", 10},
    {"block_open", 10},
    {"block_activate", 10},
    {"block_attach", 10},
    {"prime_fuse", 10},
    {"note_block_play", 10},
    {"block_change", 11},
    {"block_destroy", 12},
    {"fluid_pickup", 12},
    {"block_place", 13},
    {"fluid_place", 13},
    {"entity_place", 14},
    {"lightning_strike", 14},
    {"teleport", 14},
    {"entity_die", 15},
    {"explode", 15},
};

}  // namespace

std::uint8_t vibration_frequency(std::string_view event) {
  // Only the known namespace is stripped; a colon left in any other name means a foreign namespace
  // and gives 0.
  if (event.starts_with(kNamespace)) {
    event.remove_prefix(kNamespace.size());
  } else if (event.find(':') != std::string_view::npos) {
    return 0;
  }
  for (const FrequencyEntry& entry : kFrequencies) {
    if (entry.name == event) return entry.frequency;
  }
  constexpr std::string_view kResonate = "resonate_";
  if (event.starts_with(kResonate)) {
    const std::string_view digits = event.substr(kResonate.size());
    // The suffix must be the plain decimal form: "resonate_12" gives 12, while "resonate_07" and
    // "resonate_16" match nothing and fall through to 0.
    for (int n = 1; n <= 15; ++n) {
      if (digits == std::to_string(n)) return static_cast<std::uint8_t>(n);
    }
  }
  return 0;
}

}  // namespace game_events

namespace {

// Negative zero passes: its sign bit is set but it is not below zero.
bool accepted_distance(float distance) { return std::isfinite(distance) && !(distance < 0.0f); }

bool optional_eq(const std::optional<Vibration>& a, const std::optional<Vibration>& b) {
  if (a.has_value() != b.has_value()) return false;
  // Both sides agree on having a value by now, so an empty `a` means that both are empty.
  return !a || a->eq(*b);
}

}  // namespace

bool Vibration::eq(const Vibration& other) const {
  return game_event == other.game_event && distance == other.distance && pos[0] == other.pos[0] &&
         pos[1] == other.pos[1] && pos[2] == other.pos[2] && source == other.source &&
         projectile_owner == other.projectile_owner;
}

void VibrationSelector::add_candidate(Vibration candidate, std::int64_t now) {
  if (!event) {
    event = std::move(candidate);
    tick = now;
    return;
  }
  // A candidate from another tick is waiting for travel_tick to start it, so the new one is
  // dropped however close it is.
  if (tick != now) return;
  if (candidate.distance < event->distance) {
    event = std::move(candidate);
    return;
  }
  if (candidate.distance > event->distance) return;
  // Reached on equal distances only. The strict comparison keeps the first of two equal
  // frequencies: at distance 5, "explode" (15) replaces "step" (1), but "swim" (1) does not.
  if (game_events::vibration_frequency(candidate.game_event) > game_events::vibration_frequency(event->game_event))
    event = std::move(candidate);
}

bool VibrationSelector::eq(const VibrationSelector& other) const {
  // travel_tick empties the event and leaves the tick as it was, so an empty selector may carry an
  // old tick.
  if (!event && !other.event) return true;
  return tick == other.tick && optional_eq(event, other.event);
}

void VibrationListener::offer(Vibration candidate, std::int64_t now) {
  // A NaN distance would compare as neither nearer nor farther and be decided by frequency, and
  // travel_tick could not convert it to a delay.
  if (!accepted_distance(candidate.distance)) return;
  selector.add_candidate(std::move(candidate), now);
}

void VibrationListener::offer_if_idle(Vibration candidate, std::int64_t now) {
  if (event) return;
  offer(std::move(candidate), now);
}

std::optional<Vibration> VibrationListener::travel_tick(std::int64_t now, bool deliver) {
  if (!event) {
    // A candidate of tick 10 starts at tick 11 at the earliest, after the offers of tick 10 have
    // competed.
    if (!selector.event || selector.tick >= now) return std::nullopt;
    event = std::move(selector.event);
    // Moving out of an optional leaves it engaged, so it has to be cleared by hand, here and on
    // arrival.
    selector.event.reset();
    const float whole = std::floor(event->distance);
    // Stored distances are finite and not negative, so only the upper end needs saturating.
    event_delay = whole >= 2147483648.0f ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(whole);
  }
  // The step that starts a vibration also counts. Distance 3.7 gives delay 3: started at tick 11
  // and stepped once per tick, it reads 3, 2, 1 and arrives at tick 13. Delays 0 and 1 both arrive
  // in the current step.
  const std::int32_t delay = event_delay;
  event_delay = delay > 0 ? delay - 1 : 0;
  if (delay >= 2 || !deliver) return std::nullopt;
  std::optional<Vibration> arrived = std::move(event);
  event.reset();
  return arrived;
}

bool VibrationListener::eq(const VibrationListener& other) const {
  // Only the vibration state is compared; the coordinates, source compound and other block change
  // fields play no part.
  return event_delay == other.event_delay && selector.eq(other.selector) && optional_eq(event, other.event);
}

Result<const NbtTag*> block_entity_field(const NbtTag& entity, std::string_view name) {
  const NbtCompound* compound = entity.compound();
  if (!compound) return fail(fmt::format("expected a compound for {}", name));
  const NbtTag* found = nullptr;
  for (const NbtEntry& entry : compound->entries) {
    if (!tarn::eq_str(entry.name, name)) continue;
    // The scan runs on after a match so that a second entry of the same name is an error. The
    // pointer returned refers into `entity` and is valid only as long as that entry is.
    if (found) return fail(fmt::format("duplicate field {}", name));
    found = &entry.value;
  }
  return found;
}

Result<std::optional<VibrationEntityId>> read_vibration_entity_id(const NbtTag& vibration, std::string_view field) {
  const NbtTag* value = LOAM_TRY(block_entity_field(vibration, field));
  // An absent field is a valid empty result, while a field of another type or length is an error.
  if (!value) return std::nullopt;
  const auto* ints = value->get_if<NbtIntArray>();
  if (!ints || ints->size() != 4) return fail(fmt::format("invalid vibration {}", field));
  return VibrationEntityId{(*ints)[0], (*ints)[1], (*ints)[2], (*ints)[3]};
}

}  // namespace loam
