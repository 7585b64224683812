/*
 * Sorts the timeline tracks of a dimension into the lists that sky sampling reads.
 * distribute_tracks picks the targets by attribute path, and one path can feed several of them.
 * Float and sunrise tracks are stored as plain override tracks with their real modifier kind
 * beside them, to be applied when sampling. A track that cannot be read makes its own list or
 * group unavailable and the walk goes on, except for the skybox colour, where the error ends the
 * load.
 */
#include <fmt/format.h>

#include <cmath>

#include "gamedata/documents/data_document.h"
#include "render/sky/sky_background.h"

namespace loam::sky_background {
namespace {

constexpr std::string_view kSkyLightPath = "gameplay/sky_light_level";
// The position of a path in this table and the next is its slot in FogSlots, so the order must
// stay start, end, sky end.
constexpr std::array<std::string_view, 2> kWaterFogPaths{"visual/water_fog_start_distance",
                                                         "visual/water_fog_end_distance"};
constexpr std::array<std::string_view, 3> kFogPaths{"visual/fog_start_distance", "visual/fog_end_distance",
                                                    "visual/sky_fog_end_distance"};

// The slot that `path` names among `paths`, none when it names none.
template <std::size_t N>
std::optional<std::uint8_t> slot_of(const std::array<std::string_view, N>& paths, std::string_view path) {
  for (std::size_t i = 0; i < N; ++i) {
    if (paths[i] == path) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

// Reads a track for a list that is still available; a failure makes the list unavailable, and the
// tracks read before it go with it.
template <typename T, typename Read>
void offer(std::optional<std::vector<T>>& list, Read&& read) {
  // The list must hold a vector, even an empty one, before the first track arrives. Once it is
  // none, later tracks are skipped unread.
  if (!list) return;
  Result<T> track = read();
  if (track) {
    list->push_back(std::move(*track));
  } else {
    list.reset();
  }
}

// As `offer` for a group whose track list sits inside an optional record.
template <typename Group, typename T, typename Read>
void offer_in(std::optional<Group>& group, std::vector<T> Group::*tracks, Read&& read) {
  if (!group) return;
  Result<T> track = read();
  if (track) {
    ((*group).*tracks).push_back(std::move(*track));
  } else {
    // Drops the whole group, base value and biome entries included, so it is not sampled with one
    // of its tracks missing.
    group.reset();
  }
}

std::uint32_t channel_byte(float component) {
  // Halves round away from zero, so 0.5 gives 127.5 and then 128. A negative component is raised
  // to 0 before the unsigned cast.
  return static_cast<std::uint32_t>(std::max(std::round(component * 255.0f), 0.0f));
}

bool carries_alpha(ColorModifier::Kind kind) {
  return kind == ColorModifier::Kind::Override || kind == ColorModifier::Kind::Multiply ||
         kind == ColorModifier::Kind::AlphaBlend;
}

}  // namespace

Result<FloatAttributeTrack> parse_float_track(const nlohmann::json& timeline, const nlohmann::json& track,
                                              std::uint8_t slot) {
  FloatAttributeTrack result;
  result.slot = slot;
  if (const nlohmann::json* modifier = data_document::member(track, "modifier")) {
    // The kind is checked as the argument-less modifier form would be, so both read the same names.
    const nlohmann::json probe = {{"modifier", *modifier}, {"argument", 1}};
    // The argument 1 only completes the probe; nothing but the kind is taken from the result.
    result.kind = LOAM_TRY(parse_modifier(probe)).kind;
  }
  // This must come before the assignment below, because nlohmann json throws when a text key is
  // used on a value that is neither an object nor null.
  if (!track.is_object()) return fail("invalid fog timeline");
  nlohmann::json plain = track;
  // With override, evaluating the track yields the keyframed number itself; the kind saved above
  // combines it with the attribute at sampling time.
  plain["modifier"] = "override";
  result.track = LOAM_TRY(timeline::parse_track(timeline, plain, true));
  return result;
}

Result<SunriseColorTrack> parse_sunrise_color_track(const nlohmann::json& timeline, const nlohmann::json& track) {
  std::string modifier_text = "override";
  if (const nlohmann::json* modifier = data_document::member(track, "modifier")) {
    if (!modifier->is_string()) return fail("invalid color track modifier");
    modifier_text = modifier->get<std::string>();
  }
  const ResourceId modifier_id = LOAM_TRY(ResourceId::parse(modifier_text));
  if (modifier_id.ns != kDefaultNamespace) return fail("unsupported color track modifier");
  if (!track.is_object()) return fail("invalid color track");
  nlohmann::json color = track;
  nlohmann::json alpha = track;
  color["modifier"] = "override";
  alpha["modifier"] = "override";
  const nlohmann::json* keyframes = data_document::member(track, "keyframes");
  if (keyframes == nullptr || !keyframes->is_array()) return fail("missing color keyframes");
  // Each keyframe's colour is parsed whole and written back in two parts at the same index, so
  // both copies keep the source's timing.
  for (std::size_t i = 0; i < keyframes->size(); ++i) {
    const nlohmann::json* value = data_document::member((*keyframes)[i], "value");
    if (value == nullptr) return fail("missing color");
    const nlohmann::json probe = {{"modifier", modifier_text}, {"argument", *value}};
    const ColorModifier modifier = LOAM_TRY(parse_color_modifier(probe));
    nlohmann::json& color_value = color["keyframes"][i]["value"];
    nlohmann::json& alpha_value = alpha["keyframes"][i]["value"];
    if (modifier.kind == ColorModifier::Kind::BlendToGray) {
      color_value = static_cast<double>(modifier.brightness);
      alpha_value = static_cast<double>(modifier.factor);
    } else {
      const ArgbColor& c = modifier.color;
      // Packs the channels into one RGB integer: (1.0, 0.5, 0.0) gives 255 * 65536 + 128 * 256 + 0
      // = 16744448. Alpha goes to its own track without being rounded to a byte.
      color_value = channel_byte(c.r) * 65536u + channel_byte(c.g) * 256u + channel_byte(c.b);
      alpha_value = carries_alpha(modifier.kind) ? static_cast<double>(c.a) : 0.0;
    }
  }
  SunriseColorTrack result;
  // The kind is taken from the modifier's name and not from a keyframe, so it does not depend on
  // the list having any.
  const std::string_view path = modifier_id.path;
  if (path == "blend_to_gray") {
    result.kind = ColorModifier::Kind::BlendToGray;
    result.color = LOAM_TRY(timeline::parse_track(timeline, color, true));
  } else {
    if (path == "override") {
      result.kind = ColorModifier::Kind::Override;
    } else if (path == "multiply") {
      result.kind = ColorModifier::Kind::Multiply;
    } else if (path == "add") {
      result.kind = ColorModifier::Kind::Add;
    } else if (path == "subtract") {
      result.kind = ColorModifier::Kind::Subtract;
    } else if (path == "alpha_blend") {
      result.kind = ColorModifier::Kind::AlphaBlend;
    } else {
      return fail("unsupported color track modifier");
    }
    result.color = LOAM_TRY(timeline::parse_track(timeline, color, false));
  }
  result.alpha = LOAM_TRY(timeline::parse_track(timeline, alpha, true));
  return result;
}

Result<void> distribute_tracks(EnvironmentData& data, const TimelineList& list) {
  // data.skybox_none must be set before the call, since it decides which path drives the skybox.
  const std::string_view skybox_path = data.skybox_none ? "visual/fog_color" : "visual/sky_color";
  bool skybox_track_seen = false;
  return timelines::visit_tracks(
      list, "invalid timeline tracks", [&](const nlohmann::json&) { skybox_track_seen = false; },
      [&](const nlohmann::json& timeline, const ResourceId& id, const std::string&,
          const nlohmann::json& track) -> Result<void> {
        if (id.ns != kDefaultNamespace) return {};
        const std::string_view path = id.path;
        const auto float_track = [&](std::uint8_t slot) {
          // The slot is captured by value because the reader runs after float_track has returned
          // and its parameter is gone.
          return [&, slot] { return parse_float_track(timeline, track, slot); };
        };
        const auto rgb_track = [&] { return timeline::parse_track(timeline, track, false); };

        if (path == kSkyLightPath && data.sky_light) {
          if (!sky_light::parse_track(timeline, track, data.sky_light->tracks)) data.sky_light.reset();
        }
        if (const auto celestial = slot_of(kCelestialPaths, path))
          offer_in(data.celestial[*celestial], &CelestialAttribute::tracks, float_track(0));
        if (path == "visual/moon_phase")
          offer_in(data.moon_phase, &MoonPhaseAttribute::tracks,
                   [&] { return moon_phase::parse_track(timeline, track); });
        if (path == "visual/water_fog_color") offer(data.water_fog_color_tracks, rgb_track);
        if (const auto slot = slot_of(kWaterFogPaths, path)) offer(data.water_fog_distance_tracks, float_track(*slot));
        // The same path also feeds the first celestial entry above, so an unreadable sun angle
        // track takes away both groups.
        if (path == "visual/sun_angle") offer_in(data.sunrise, &SunriseData::sun_angle_tracks, float_track(0));
        if (path == "visual/sunrise_sunset_color") {
          offer_in(data.sunrise, &SunriseData::sunrise_color_tracks,
                   [&] { return parse_sunrise_color_track(timeline, track); });
        }
        if (const auto slot = slot_of(kFogPaths, path)) offer(data.fog_distance_tracks, float_track(*slot));
        if (path == "visual/sky_color" && data.skybox_none) offer(data.sky_color_tracks, rgb_track);
        // With the none skybox, a fog colour track goes both here and into the skybox list below.
        if (path == "visual/fog_color") offer(data.fog_color_tracks, rgb_track);
        if (path == skybox_path) {
          // Two keys of one timeline naming the skybox colour (with and without the namespace) are
          // refused; separate timelines each add theirs.
          if (skybox_track_seen) return fail(fmt::format("duplicate {} timeline", path));
          skybox_track_seen = true;
          // The skybox list has no unavailable state, so a read error goes back to the caller, and
          // data keeps the tracks filed so far.
          data.skybox_color_tracks.push_back(LOAM_TRY(rgb_track()));
        }
        return {};
      });
}

}  // namespace loam::sky_background
