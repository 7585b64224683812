#pragma once

// The moon phase of a dimension: a base phase, optional per-biome phases and timeline tracks whose
// values step from one phase to the next.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "gamedata/environment/environment.h"

namespace loam {

enum class MoonPhase : std::uint8_t {
  FullMoon = 0,
  WaningGibbous = 1,
  ThirdQuarter = 2,
  WaningCrescent = 3,
  NewMoon = 4,
  WaxingCrescent = 5,
  FirstQuarter = 6,
  WaxingGibbous = 7,
};

// Moon phase tracks can only override.
enum class MoonPhaseModifier : std::uint8_t { Override = 0 };

using MoonPhaseTrack = AttributeTrack<MoonPhase, MoonPhaseModifier>;

namespace moon_phase {

inline constexpr std::uint8_t kPhaseCount = 8;
// Wherever a phase index is returned: there is no phase.
inline constexpr std::uint8_t kNoPhase = 255;
// Per-biome entries besides the phase indexes.
inline constexpr std::uint8_t kBiomeUsesBase = 255;
inline constexpr std::uint8_t kBiomeHasNoPhase = 254;

}  // namespace moon_phase

struct MoonPhaseAttribute {
  std::uint8_t base = 0;          // a phase index
  bool biome_sets_phase = false;  // whether the phase varies by biome
  // A phase index, `kBiomeUsesBase` (the biome sets none of its own) or `kBiomeHasNoPhase` (the biome's
  // entry is invalid: no moon there).
  std::map<std::string, std::uint8_t, std::less<>> by_biome;
  std::vector<MoonPhaseTrack> tracks;  // in timeline order

  friend bool operator==(const MoonPhaseAttribute&, const MoonPhaseAttribute&) = default;
};

namespace moon_phase {

std::string_view name_of(MoonPhase phase);

Result<MoonPhase> parse_name(const nlohmann::json& value);
// A phase name, or an override modifier object holding one.
Result<MoonPhase> parse_value(const nlohmann::json& value);
Result<MoonPhaseTrack> parse_track(const nlohmann::json& timeline, const nlohmann::json& track);
MoonPhase sample(const MoonPhaseTrack& track, std::int64_t time);

// The phase index at the camera (`biome` none where the position has none), or `kNoPhase`.
std::uint8_t phase_at(const MoonPhaseAttribute& attribute, std::optional<std::string_view> biome,
                      const ClockStates& clocks);

// The moon atlas's sprite of each phase index (each below `kPhaseCount`), in the order given.
Result<std::vector<ResourceId>> texture_ids(std::span<const std::uint8_t> indexes);

}  // namespace moon_phase
}  // namespace loam
