/*
 * Reads moon phases by name, samples phase tracks and works out the phase index that applies at a
 * position. Tracks go through the shared environment readers and step sampler, with the failure
 * texts given here. phase_at layers its sources, the base first, then the biome's entry, then the
 * tracks, and gives up with kNoPhase as soon as a needed biome or clock is missing.
 */
#include "gamedata/environment/moon_phase.h"

#include <fmt/format.h>

#include <array>

namespace loam::moon_phase {
namespace {

// The order must follow MoonPhase, because parse_name casts the index it finds and name_of indexes
// by the enum value: "new_moon" stands at 4 and NewMoon is 4. The same names end the sprite paths
// in texture_ids.
constexpr std::array<std::string_view, kPhaseCount> kNames{
    "full_moon", "waning_gibbous",  "third_quarter", "waning_crescent",
    "new_moon",  "waxing_crescent", "first_quarter", "waxing_gibbous",
};

constexpr environment::TrackMessages kTrack{
    .missing_clock = "missing moon phase clock",
    .invalid_period = "invalid period",
    .period_not_positive = "invalid period",
    .invalid_modifier = "invalid modifier",
    .missing_keyframes = "missing moon phase keyframes",
    .empty_keyframes = "empty moon phase keyframes",
    .three_ticks = "three equal keyframe ticks",
};

Result<void> check_override(const std::string& text) {
  const ResourceId id = LOAM_TRY(ResourceId::parse(text));
  if (id.ns != kDefaultNamespace || id.path != "override") return fail("unsupported moon phase modifier");
  return {};
}

}  // namespace

// The modulo keeps the lookup inside the table for a value cast from outside the enum: 9 would
// give the name at 1.
std::string_view name_of(MoonPhase phase) { return kNames[static_cast<std::size_t>(phase) % kPhaseCount]; }

Result<MoonPhase> parse_name(const nlohmann::json& value) {
  if (!value.is_string()) return fail("invalid moon phase");
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (value.get_ref<const std::string&>() == kNames[i]) return static_cast<MoonPhase>(i);
  }
  return fail("unknown moon phase");
}

Result<MoonPhase> parse_value(const nlohmann::json& value) {
  if (value.is_string()) return parse_name(value);
  const nlohmann::json* modifier = data_document::member(value, "modifier");
  if (modifier == nullptr || !modifier->is_string()) return fail("missing moon phase modifier");
  LOAM_TRY(check_override(modifier->get_ref<const std::string&>()));
  const nlohmann::json* argument = data_document::member(value, "argument");
  if (argument == nullptr) return fail("missing moon phase argument");
  // The argument must be a plain name, so override objects cannot be nested.
  return parse_name(*argument);
}

Result<MoonPhaseTrack> parse_track(const nlohmann::json& timeline, const nlohmann::json& track) {
  MoonPhaseTrack result;
  result.clock = LOAM_TRY(environment::read_track_clock(timeline, kTrack));
  result.period = LOAM_TRY(environment::read_track_period(timeline, kTrack));
  const std::optional<std::string> modifier = LOAM_TRY(environment::read_modifier_text(track, kTrack));
  // The text is only checked, not stored, since the track's modifier is already Override.
  if (modifier) LOAM_TRY(check_override(*modifier));
  result.ease = LOAM_TRY(easing::parse(data_document::member(track, "ease")));
  // Passing false checks a tick against the period and its neighbours before its value is read.
  // Values go straight to parse_name, so a keyframe cannot hold a modifier object.
  result.keyframes = LOAM_TRY(environment::read_keyframes<MoonPhase>(track, kTrack, result.period, false, parse_name));
  return result;
}

MoonPhase sample(const MoonPhaseTrack& track, std::int64_t time) { return environment::sample_step(track, time); }

std::uint8_t phase_at(const MoonPhaseAttribute& attribute, std::optional<std::string_view> biome,
                      const ClockStates& clocks) {
  std::uint8_t phase = attribute.base;
  if (attribute.biome_sets_phase) {
    // These returns come before the tracks are looked at, so no track can supply a phase where the
    // biome has none.
    if (!biome || attribute.by_biome.empty()) return kNoPhase;
    const auto entry = attribute.by_biome.find(*biome);
    if (entry == attribute.by_biome.end() || entry->second == kBiomeHasNoPhase) return kNoPhase;
    // kBiomeUsesBase has the same number as kNoPhase, 255. Copying it into `phase` would turn "use
    // the base" into "no phase".
    if (entry->second != kBiomeUsesBase) phase = entry->second;
  }
  // Every track overrides, so the last one decides; each clock must still exist.
  for (const MoonPhaseTrack& track : attribute.tracks) {
    const ClockState* clock = environment::find_clock(clocks, track.clock);
    if (clock == nullptr) return kNoPhase;
    phase = static_cast<std::uint8_t>(sample(track, clock->total_ticks));
  }
  return phase;
}

Result<std::vector<ResourceId>> texture_ids(std::span<const std::uint8_t> indexes) {
  std::vector<ResourceId> ids;
  ids.reserve(indexes.size());
  for (const std::uint8_t index : indexes) {
    // The markers 254 and 255 are refused here too, so callers must drop them first; one bad index
    // fails the whole list.
    if (index >= kPhaseCount) return fail(fmt::format("invalid moon phase {}", index));
    ids.push_back(LOAM_TRY(ResourceId::parse(fmt::format("voxelmoor:environment/celestial/moon/{}", kNames[index]))));
  }
  return ids;
}

}  // namespace loam::moon_phase
