#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "fuzz/gated_mutator.h"
#include "fuzz/scratch_resources.h"
#include "gamedata/dimensions/dimension_attributes.h"
#include "gamedata/documents/data_document.h"
#include "gamedata/environment/easing.h"
#include "gamedata/environment/environment.h"
#include "gamedata/environment/moon_phase.h"
#include "gamedata/environment/respawn_rules.h"
#include "gamedata/environment/sky_light.h"
#include "gamedata/environment/timeline_track.h"
#include "gamedata/environment/timelines.h"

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

// The boolean attributes the running game is handed, read from the overworld's type as play start
// reads them; the type names the input's timeline.
constexpr std::array<std::string_view, 3> kBooleanPaths = {"gameplay/can_sleep", "gameplay/fast_lava",
                                                           "gameplay/water_evaporates"};

// The data pack the input's timeline stands in, beside a dimension type naming it.
loam::fuzz::ScratchResources& scratch() {
  static loam::fuzz::ScratchResources made = [] {
    loam::fuzz::ScratchResources resources;
    resources.keep(
        "data/voxelmoor/dimension_type/overworld.json",
        R"({"min_y":-64,"height":384,"timelines":["voxelmoor:fuzz"],"attributes":{"gameplay/fast_lava":true}})");
    return resources;
  }();
  return made;
}

// The input as the pack's timeline, read as a dimension type's timeline list reads it.
bool read_timeline(std::span<const std::uint8_t> input, loam::TimelineList& list) {
  static const loam::ResourceId kId = loam::ResourceId::parse("voxelmoor:fuzz").value();
  scratch().clear();
  scratch().put("data/voxelmoor/timeline/fuzz.json", input);
  loam::TimelineIdSet loaded;
  return loam::timelines::read_timeline(scratch().resources(), kId, true, loaded, list).has_value();
}

}  // namespace

// The mutations keep to timelines the timeline reader takes, where the tracks' readers start.
LOAM_FUZZ_GATED_MUTATOR([](std::span<const std::uint8_t> input) {
  loam::TimelineList list;
  return loam::fuzz::is_json(input) && read_timeline(input, list);
})

// The input stands as a timeline of the data pack, read as a dimension type's timeline list reads it.
// Each of its tracks is then read as every kind of attribute track (sky light, respawn rules, moon phase,
// boolean, colour and float tracks) and its easing on its own; every track a reader accepts keeps the
// promises of a track (keyframes present, in order, within the period, at most two on one tick), and is
// sampled over the whole range of a clock's time. The boolean attributes of a dimension type naming the
// timeline are loaded as play start loads them, and keep the same promises.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const loam::DimensionId kClock = loam::DimensionId::parse("voxelmoor:overworld").value();
  loam::fuzz::begin_input();
  loam::TimelineList list;
  if (!read_timeline(loam::fuzz::bytes(data, size), list)) return 0;
  loam::fuzz::reached_reader();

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
        if (const auto flag = loam::environment::parse_bool_track(timeline, track)) {
          check_track(*flag);
          for (const std::int64_t time : kTimes) (void)loam::environment::sample_bool_track(*flag, time);
        }
        for (const bool float_values : {true, false}) {
          if (const auto plain = loam::timeline::parse_track(timeline, track, float_values)) {
            check_track(*plain);
            for (const std::int64_t time : kTimes) (void)loam::timeline::evaluate(*plain, time);
          }
        }
        return {};
      });
  std::vector<loam::BooleanAttribute> flags;
  for (const std::string_view path : kBooleanPaths) {
    auto attribute = loam::dimension_attributes::load(scratch().resources(), "voxelmoor:overworld", path);
    if (!attribute) continue;
    for (const loam::BoolTrack& track : attribute->tracks) check_track(track);
    flags.push_back(std::move(*attribute));
  }
  for (const loam::SkyLightTrack& track : sky.tracks) {
    for (const std::int64_t time : kTimes) (void)loam::sky_light::sample(track, time);
  }
  for (const std::int64_t time : kTimes) {
    const loam::ClockStates clocks = {{kClock, loam::ClockState{time, 0.5f, 1.0f, false}}};
    (void)loam::sky_light::level_at(sky, clocks);
    for (const loam::BooleanAttribute& flag : flags) (void)loam::environment::bool_attribute_at(flag, clocks);
    (void)loam::moon_phase::phase_at(moon, std::nullopt, clocks);
    (void)loam::moon_phase::phase_at(moon, "voxelmoor:plains", clocks);
  }
  return 0;
}
