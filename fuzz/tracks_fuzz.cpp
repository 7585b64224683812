#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "fuzz/reach.h"
#include "fuzz/scratch_resources.h"
#include "gamedata/data_document.h"
#include "gamedata/easing.h"
#include "gamedata/moon_phase.h"
#include "gamedata/respawn_rules.h"
#include "gamedata/sky_light.h"
#include "gamedata/timeline.h"
#include "gamedata/timelines.h"

namespace {

constexpr std::array<std::int64_t, 9> kTimes = {
    std::numeric_limits<std::int64_t>::min(), -24001, -1, 0, 1, 6000, 23999, 24000,
    std::numeric_limits<std::int64_t>::max()};

// What every reader of a track promises of the track it gives.
template <typename Track>
void check_track(const Track& track) {
  if (track.keyframes.empty()) std::abort();
  if (track.period && *track.period < 1) std::abort();
  for (std::size_t i = 0; i < track.keyframes.size(); ++i) {
    const std::int32_t ticks = track.keyframes[i].ticks;
    if (track.period && (ticks < 0 || ticks > *track.period)) std::abort();
    if (i >= 1 && ticks < track.keyframes[i - 1].ticks) std::abort();
    if (i >= 2 && ticks == track.keyframes[i - 2].ticks) std::abort();
  }
}

}  // namespace

// The input stands as a timeline of the data pack, read as a dimension type's timeline list reads it.
// Each of its tracks is then read as every kind of attribute track (sky light, respawn rules, moon phase,
// colour and float tracks) and its easing on its own; every track a reader accepts keeps the promises of
// a track (keyframes present, in order, within the period, at most two on one tick), and is sampled over
// the whole range of a clock's time.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static loam::fuzz::ScratchResources scratch;
  static const loam::ResourceId kId = loam::ResourceId::parse("voxelmoor:fuzz").value();
  static const loam::DimensionId kClock = loam::DimensionId::parse("voxelmoor:overworld").value();
  auto reach = loam::fuzz::Reach::input();
  scratch.clear();
  scratch.put("data/voxelmoor/timeline/fuzz.json", loam::fuzz::bytes(data, size));
  loam::TimelineIdSet loaded;
  loam::TimelineList list;
  if (!loam::timelines::read_timeline(scratch.resources(), kId, true, loaded, list)) return 0;
  reach.reached();

  loam::SkyLightLevel sky;
  loam::MoonPhaseAttribute moon;
  (void)loam::timelines::visit_tracks(
      list, "invalid tracks", [](const nlohmann::json&) {},
      [&](const nlohmann::json& timeline, const loam::ResourceId&, const std::string& key,
          const nlohmann::json& track) -> loam::Result<void> {
        (void)loam::easing::parse(loam::data_document::member(track, "ease"));
        if (loam::sky_light::parse_track(timeline, track, sky.tracks)) check_track(sky.tracks.back());
        if (const auto respawn = loam::respawn_rules::parse_track(timeline, track, key)) {
          check_track(*respawn);
          for (const std::int64_t time : kTimes) (void)loam::respawn_rules::sample(*respawn, time);
        }
        if (auto phase = loam::moon_phase::parse_track(timeline, track)) {
          check_track(*phase);
          for (const std::int64_t time : kTimes) (void)loam::moon_phase::sample(*phase, time);
          moon.tracks.push_back(std::move(*phase));
        }
        for (const bool float_values : {true, false}) {
          if (const auto plain = loam::timeline::parse_track(timeline, track, float_values)) {
            check_track(*plain);
            for (const std::int64_t time : kTimes) (void)loam::timeline::evaluate(*plain, time);
          }
        }
        return {};
      });
  for (const loam::SkyLightTrack& track : sky.tracks) {
    for (const std::int64_t time : kTimes) (void)loam::sky_light::sample(track, time);
  }
  for (const std::int64_t time : kTimes) {
    const loam::ClockStates clocks = {{kClock, loam::ClockState{time, 0.5f, 1.0f, false}}};
    (void)loam::sky_light::level_at(sky, clocks);
    (void)loam::moon_phase::phase_at(moon, std::nullopt, clocks);
    (void)loam::moon_phase::phase_at(moon, "voxelmoor:plains", clocks);
  }
  return 0;
}
