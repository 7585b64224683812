/*
 * Turns the game state of one frame into fog, sky colour, sun, moon, stars, sunrise, screen
 * overlays and the lightmap. The frame entry point runs a sky stage and then a light stage; the
 * light stage reads the sky darkening that the sky stage left in FrameSkyState, so that order
 * matters. The sky stage samples the environment when the tick or revision changes and blends
 * between the two latest samples on the frames between. The light stage is a chain of caches that
 * rebuilds and uploads the lightmap only when its inputs differ. The pure formulas sit in
 * frame_sky, and the submersion probes are computed there separately from the two stages.
 */
#include "render/world/frame_sky.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/saturating.h"
#include "core/sine_table.h"
#include "gamedata/dimensions/biome_light.h"
#include "gamedata/environment/environment.h"
#include "platform/fs.h"
#include "render/chunks/mesh_materials.h"
#include "render/sky/weather_tint.h"
#include "render/world/frame_recording.h"
#include "render/world/renderer.h"
#include "render/world/weather_columns.h"
#include "session/items/hand_animation.h"

namespace loam {
namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// Horizontal bounds for light lookups: eye_light_level answers full light for an x or z outside
// them.
constexpr std::int32_t kMinCoordinate = -30000000;
constexpr std::int32_t kMaxCoordinate = 29999999;

float sinq(float radians) { return sine_table::sin_f64(radians); }

Vec3 vec(const RgbColor& c) { return {c.r, c.g, c.b}; }

float lerp(float p, float c, float t) { return p + (c - p) * t; }
Vec3 lerp(Vec3 p, Vec3 c, float t) { return {lerp(p.x, c.x, t), lerp(p.y, c.y, t), lerp(p.z, c.z, t)}; }

template <typename T>
void store(SamplePair<T>& pair, const std::optional<T>& value, bool same_tick) {
  if (same_tick && pair.filled()) {
    pair.current = value;
    return;
  }
  pair.previous = pair.current ? pair.current : value;
  pair.current = value;
}

std::optional<float> sunrise_alpha(const FrameSkyState& s, float t) {
  if (!s.sunrise.filled()) return std::nullopt;
  return lerp(s.sunrise.previous->color.a, s.sunrise.current->color.a, t);
}

bool has_effect(const SkyFrameView& view, std::string_view name) {
  return std::find(view.status_effects.begin(), view.status_effects.end(), name) != view.status_effects.end();
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

Vec3 times(Vec3 c, float f) { return {c.x * f, c.y * f, c.z * f}; }

// Positions come relative to a shifting integer origin; adding it in double gives the world
// position.
std::array<double, 3> plus_origin(const std::array<double, 3>& p, IVec3 origin) {
  return {p[0] + origin.x, p[1] + origin.y, p[2] + origin.z};
}

// The eye and the five points of the near rectangle the submersion is probed at.
std::array<std::array<double, 3>, 5> probe_points(const std::array<double, 3>& eye, Vec3 d, float yaw,
                                                  float fov_degrees,
                                                  std::optional<std::pair<std::uint32_t, std::uint32_t>> window) {
  // camera_up switches to a yaw-based vector for vertical views, where a fixed up would be
  // parallel to d and the cross product would vanish.
  const Vec3 s = normalized(cross(d, camera_up(d, yaw)));
  const Vec3 u = cross(s, d);
  float aspect = 1.0f;
  // Without a window the rectangle is square. Raising both sides to at least 1 keeps a zero-sized
  // window from dividing by zero.
  if (window) {
    aspect = static_cast<float>(std::max<std::uint32_t>(window->first, 1)) /
             static_cast<float>(std::max<std::uint32_t>(window->second, 1));
  }
  // The 0.05 is the near plane distance and has to follow kNearPlane. At 70 degrees the half
  // height is 0.05 * tan 35 = 0.035, and a 16:9 window makes the half width about 0.062.
  const float half_height = 0.05f * std::tan(fov_degrees * kDegreesToRadians * 0.5f);
  const float half_width = half_height * aspect;
  const Vec3 centre = d * 0.05f;
  const auto at = [&](Vec3 offset) {
    return std::array<double, 3>{eye[0] + offset.x, eye[1] + offset.y, eye[2] + offset.z};
  };
  return {at(centre), at(centre + s * half_width + u * half_height), at(centre - s * half_width + u * half_height),
          at(centre + s * half_width - u * half_height), at(centre - s * half_width - u * half_height)};
}

// An empty range only switches fog off; the start and end of the last range stay in the renderer.
void set_fog_range(Renderer& renderer, std::optional<std::pair<float, float>> range) {
  renderer.fog_enabled = range.has_value();
  if (range) {
    renderer.fog_start = range->first;
    renderer.fog_end = range->second;
  }
}

// Requires in.view, in.game and in.environment to be set, which update_frame_sky checks. Each pass
// pointer may be null and is then skipped.
void sky_half(FrameSkyState& s, Renderer& renderer, SkyPasses& passes, const SkyStageInputs& in, float partial,
              float rain, float thunder, float dt) {
  const SkyFrameView& view = *in.view;
  const GameFrameValues& game = *in.game;
  static const SkyEnvironment kNoSkyEnvironment{};
  const SkyEnvironment& env = in.sky_environment ? *in.sky_environment : kNoSkyEnvironment;

  // Wetness follows the rain at the eye with a time constant of five ticks.
  const std::array<double, 3> mesh_eye{double{in.mesh_eye.x} + in.mesh_origin.x,
                                       double{in.mesh_eye.y} + in.mesh_origin.y,
                                       double{in.mesh_eye.z} + in.mesh_origin.z};
  if (const std::optional<RainAtEye> wet = sample_rain_at_eye(view, mesh_eye, partial)) {
    // Sky light of 8 or less gives no wetness and 15 gives the full rain level, halved where the
    // precipitation is 0. Sky light 12 in full rain aims at 4 / 7 = 0.57. When no rain sample is
    // available the wetness keeps its value.
    const float target = clamp01((static_cast<float>(wet->sky_light) - 8.0f) / 7.0f) * wet->rain *
                         (wet->precipitation != 0 ? 1.0f : 0.5f);
    s.wetness += dt * (target - s.wetness) * 0.2f;
  }

  // Resampling happens once per tick, or again when the revision changes within it. The darkening
  // is cleared first, so a missing weather, timeline or clock leaves it empty and eye_light_level
  // subtracts nothing.
  if (!s.sample_key || *s.sample_key != std::pair{view.tick, view.revision}) {
    s.sky_darkening.reset();
    if (view.weather && env.sky_light_timeline) {
      const std::pair<float, float> r{view.weather->previous_rain, view.weather->rain};
      const std::pair<float, float> t{view.weather->previous_thunder, view.weather->thunder};
      // Sampled at fraction 1, as is the eye position below, because the per-frame blending is
      // done later between whole-tick samples.
      if (const std::optional<float> level = sky_light_level(
              *env.sky_light_timeline, game.clocks, TickLerp::value_at(r, 1.0f), TickLerp::product_at(r, t, 1.0f))) {
        // A level of 4 becomes a darkening of 11, which is later taken off the stored sky light.
        s.sky_darkening = saturating_cast<std::int32_t>(15.0f - *level);
      }
    }
    const std::array<double, 3> eye = plus_origin(view.player_view.eye_position(1.0f), view.origin);
    std::optional<SkyValues> sample;
    // Without a matching world there is no sample: the pairs keep their former values and the key
    // is still updated, so the next attempt waits for a new tick or revision.
    if (view.world_kind_mismatch == 0 && view.world) {
      sample = sky_background::sample_sky(*in.environment, *view.world, eye, game.clocks);
    }
    if (sample) {
      if (view.weather) {
        weather_tint::weather_sky_tint(*sample, *view.weather);
      } else {
        // Without weather data the star brightness goes in empty, which hides the stars.
        sample->star_brightness.reset();
      }
      // Must be read before sample_key is overwritten below, since it compares against the tick of
      // the previous sample.
      const bool same_tick = s.sample_key && s.sample_key->first == view.tick;
      store(s.fog_color, sample->fog_color, same_tick);
      store(s.fog, sample->fog, same_tick);
      store(s.sky_fog, sample->sky_fog, same_tick);
      store(s.sunrise, sample->sunrise, same_tick);
      store(s.sun_angle, sample->sun_angle, same_tick);
      store(s.moon_angle, sample->moon_angle, same_tick);
      store(s.star_angle, sample->star_angle, same_tick);
      store(s.star_brightness, sample->star_brightness, same_tick);
      store(s.water_fog, sample->water_fog, same_tick);
      store(s.sky_color, std::optional<RgbColor>(sample->skybox_color), same_tick);
      s.clear_with_fog = sample->skybox_none;
      s.moon_phase = sample->moon_phase;
    }
    s.sample_key = std::pair{view.tick, view.revision};
  }
  // The sky colour is stored with every successful sample, so this holds back all output until the
  // first one; until then the renderer and passes keep what they had.
  if (!s.sky_color.filled()) return;

  const auto angle = [&](const SamplePair<float>& p) { return frame_sky::angle_at(*p.previous, *p.current, partial); };
  const bool shown = !env.skybox_end && !env.skybox_none;
  if (passes.sun) {
    CelestialBody& sun = *passes.sun;
    // A hidden body keeps its old angle and brightness, so visible has to be checked before they
    // are used.
    sun.visible = s.sun_angle.filled() && shown;
    if (sun.visible) {
      sun.animation_tick = view.tick;
      sun.angle = angle(s.sun_angle);
      // Full rain fades the sun to 0; the moon is treated the same way.
      sun.brightness = 1.0f - rain;
    }
  }
  if (passes.moon) {
    CelestialBody& moon = *passes.moon;
    moon.visible = s.moon_phase != moon_phase::kNoPhase && s.moon_angle.filled() && shown;
    if (moon.visible) {
      moon.sprite_index = s.moon_phase;
      moon.animation_tick = view.tick;
      moon.angle = angle(s.moon_angle);
      moon.brightness = 1.0f - rain;
    }
  }
  if (passes.sky) {
    StarRenderer& sky = *passes.sky;
    sky.stars.reset();
    if (s.star_angle.filled() && s.star_brightness.filled() && shown) {
      sky.stars =
          StarState{angle(s.star_angle), lerp(*s.star_brightness.previous, *s.star_brightness.current, partial)};
    }
    SunriseFan& fan = sky.sunrise;
    fan.on = s.sunrise.filled() && shown;
    if (fan.on) {
      const ArgbColor& p = s.sunrise.previous->color;
      const ArgbColor& c = s.sunrise.current->color;
      fan.color = lerp(Vec3{p.r, p.g, p.b}, Vec3{c.r, c.g, c.b}, partial);
      fan.alpha = lerp(p.a, c.a, partial);
      fan.sun_angle = frame_sky::angle_at(s.sunrise.previous->angle, s.sunrise.current->angle, partial);
    }
  }

  const Vec3 sky_color = lerp(vec(*s.sky_color.previous), vec(*s.sky_color.current), partial);
  std::optional<Vec3> fog;
  if (s.fog_color.filled()) fog = lerp(vec(*s.fog_color.previous), vec(*s.fog_color.current), partial);
  const float yaw = view.yaw;
  const float pitch = view.pitch;
  // Unit view direction from yaw and pitch in radians: yaw 0 looks along -z, a quarter turn along
  // +x, and positive pitch looks up.
  const Vec3 d{std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch)};
  // Fog takes on the sunrise colour in proportion to how directly the view faces the glowing side.
  if (fog && s.sunrise.filled() && in.render_distance >= 4) {
    const float a = *sunrise_alpha(s, partial);
    if (a > 0.0f) {
      const float sunrise_angle = frame_sky::angle_at(s.sunrise.previous->angle, s.sunrise.current->angle, partial);
      float x = d.x;
      // The sign of the sine picks the side: positive means -x, otherwise +x. Looking away leaves
      // x at or below 0 and the fog untouched. With alpha 0.5 and x 0.8 the fog moves 40% towards
      // the glow.
      if (sinq(sunrise_angle * kDegreesToRadians) > 0.0f) x = -x;
      if (x > 0.0f) {
        const ArgbColor& p = s.sunrise.previous->color;
        const ArgbColor& c = s.sunrise.current->color;
        const Vec3 glow = lerp(Vec3{p.r, p.g, p.b}, Vec3{c.r, c.g, c.b}, partial);
        *fog = *fog + (glow - *fog) * (a * x);
      }
    }
  }
  std::optional<float> sky_fog_end;
  if (s.sky_fog.filled()) sky_fog_end = lerp(s.sky_fog.previous->end, s.sky_fog.current->end, partial);
  if (fog && s.sky_fog.filled()) {
    Vec3 k = lerp(vec(s.sky_fog.previous->color), vec(s.sky_fog.current->color), partial);
    // Rain takes less from blue than from red and green, so full rain scales them by 0.6 and 0.5.
    // Thunder then darkens all three equally on top of that.
    if (rain > 0.0f) {
      k = {clamp01(k.x * (1.0f - 0.5f * rain)), clamp01(k.y * (1.0f - 0.5f * rain)),
           clamp01(k.z * (1.0f - 0.4f * rain))};
    }
    if (thunder > 0.0f)
      k = {clamp01(k.x * (1.0f - 0.5f * thunder)), clamp01(k.y * (1.0f - 0.5f * thunder)),
           clamp01(k.z * (1.0f - 0.5f * thunder))};
    // Distance in chunks of 16 blocks, limited by the render distance, which counts as at least 2.
    const float distance =
        std::min(*sky_fog_end / 16.0f, static_cast<float>(std::max<std::uint8_t>(in.render_distance, 2)));
    // The nearer the limit, the more the fog takes the sky fog colour: about 0.26 at 2 chunks,
    // 0.15 at 12 and 0 from 32 on. distance_fog_factor holds the same curve, so change both
    // together.
    const float f = 1.0f - std::pow(0.25f + 0.75f * clamp01(distance / 32.0f), 0.25f);
    *fog = *fog + (k - *fog) * f;
  }

  // Horizon and the darkness below it.
  const double eye_y = view.player_view.eye_position(partial)[1] + view.origin.y;
  bool dark_disc = false;
  float darkness = 0.0f;
  if (env.horizon != HorizonKind::None) {
    const bool normal = env.horizon == HorizonKind::Normal;
    const double horizon = normal ? 63.0 : env.bottom_level;
    const double ramp = normal ? 32.0 : 1.0;
    // The disc appears below height 63 in the normal case and below the world bottom in the other.
    dark_disc = eye_y < horizon && !view.dark_disc_hidden;
    // Darkness rises from 0 at the ramp's height above the bottom to 1 at the bottom. With a
    // bottom of -64 and a ramp of 32, an eye at -48 gives 16 / 32 = 0.5, which leaves the fog a
    // quarter of its brightness after squaring.
    darkness = static_cast<float>(std::clamp((env.bottom_level + ramp - eye_y) / ramp, 0.0, 1.0));
  }
  if (passes.sky) passes.sky->dark_disc_shown = dark_disc;

  const float night_vision = view.night_vision ? frame_sky::night_vision_scale(*view.night_vision, partial) : 0.0f;
  const bool fire_resistance = has_effect(view, "fire_resistance");
  const std::int32_t r = std::max<std::int32_t>(in.render_distance, 2);
  const SubmersionKind submersion = game.submersion;

  // Thick fog replaces everything worked out above except the sky colour, so darkness, weather and
  // wetness have no effect on it.
  if (submersion == SubmersionKind::PowderSnow || submersion == SubmersionKind::Lava) {
    const frame_sky::ThickFog thick = frame_sky::thick_fog(submersion, view.game_mode == GameMode::Spectator,
                                                           fire_resistance, in.render_distance, night_vision);
    if (passes.sky) passes.sky->top_sky = TopSkyState::with_fog(thick.color, thick.end);
    const Vec3 clear = shown ? sky_color : thick.color;
    renderer.set_sky_color(clear.x, clear.y, clear.z);
    renderer.set_fog_color(thick.color);
    set_fog_range(renderer, std::pair{thick.start, thick.end});
    return;
  }
  // If no water fog has been sampled, the frame falls through to the ordinary fog below.
  if (submersion == SubmersionKind::Water && s.water_fog.filled()) {
    const WaterFogValues& p = *s.water_fog.previous;
    const WaterFogValues& c = *s.water_fog.current;
    Vec3 w = lerp(vec(p.color), vec(c.color), partial);
    if (darkness > 0.0f) w = times(w, (1.0f - darkness) * (1.0f - darkness));
    const float u = view.underwater_visibility;
    w = frame_sky::brighten(w, u);
    const float start = lerp(p.start, c.start, partial);
    // Visibility stretches the fog end but keeps at least a quarter of it: an end of 96 is 24 at
    // visibility 0.
    const float end = lerp(p.end, c.end, partial) * std::max(u, 0.25f);
    if (passes.sky) passes.sky->top_sky = TopSkyState::with_fog(w, end);
    renderer.set_sky_color(sky_color.x, sky_color.y, sky_color.z);
    renderer.set_fog_color(w);
    set_fog_range(renderer, std::pair{start, end});
    return;
  }
  if (fog) {
    // Darkening comes before night vision, so the effect lifts the already darkened colour. At
    // full darkness the fog is black, and brighten returns black unchanged.
    if (darkness > 0.0f) *fog = times(*fog, (1.0f - darkness) * (1.0f - darkness));
    *fog = frame_sky::brighten(*fog, night_vision);
  }
  if (passes.sky) {
    // The sky's own fog ends at the sampled distance or at the render distance in blocks,
    // whichever is nearer.
    passes.sky->top_sky = fog && sky_fog_end
                              ? TopSkyState::with_fog(*fog, std::min(*sky_fog_end, static_cast<float>(r * 16)))
                              : TopSkyState::without_fog();
  }
  std::optional<std::pair<float, float>> range;
  if (s.fog.filled()) {
    range = frame_sky::wet_fog_range(lerp(s.fog.previous->start, s.fog.current->start, partial),
                                     lerp(s.fog.previous->end, s.fog.current->end, partial), s.wetness);
  }
  // Clearing with the fog colour applies when the sample reported no skybox; otherwise the blended
  // sky colour is used.
  const Vec3 clear = s.clear_with_fog && fog ? *fog : sky_color;
  renderer.set_sky_color(clear.x, clear.y, clear.z);
  renderer.set_fog_color(fog);
  set_fog_range(renderer, range);
}

// Needs in.view and in.game. The overlay inputs are reset first on each call, so they disappear as
// soon as their condition ends, and spectators get neither.
void light_half(FrameSkyState& s, Renderer& renderer, SkyPasses& passes, MeshLightSlot& mesh, const SkyStageInputs& in,
                float partial) {
  const SkyFrameView& view = *in.view;
  const bool spectator = view.game_mode == GameMode::Spectator;
  if (passes.underwater) {
    passes.underwater->input.reset();
    if (view.eyes_in_water && !spectator) {
      const float ambient = in.sky_environment ? in.sky_environment->ambient_light : 0.0f;
      // Converts the view angles from radians to degrees, with yaw shifted by half a turn and
      // pitch negated: yaw pi becomes 0.
      passes.underwater->input =
          UnderwaterInput{view.yaw * 57.29578f - 180.0f, view.pitch * -57.29578f,
                          frame_sky::underwater_brightness(frame_sky::eye_light_level(view, s.sky_darkening), ambient)};
    }
  }
  if (passes.fire) {
    passes.fire->input.reset();
    if (view.on_fire && !spectator) passes.fire->input = view.tick;
  }
  if (!mesh.lighting) return;

  // Once an evaluation has failed, tracks_dropped keeps the tracks out of use for this state, and
  // the mesh's plain lighting takes over.
  const LightmapTracks* tracks = in.sky_environment && in.sky_environment->lightmap_tracks && !s.tracks_dropped
                                     ? &*in.sky_environment->lightmap_tracks
                                     : nullptr;
  // Track values depend on the clocks and the base lighting, so they are evaluated again on a new
  // tick or a different lighting object, not on each frame.
  if (tracks && (!s.tracks_evaluated || !Shared<DimensionLighting>::same(s.track_lighting, mesh.lighting) ||
                 s.track_tick != view.tick)) {
    s.tracks_evaluated = true;
    s.track_values = biome_light::evaluate(*tracks, *mesh.lighting, in.game->clocks);
    if (s.track_values) {
      s.track_tick = view.tick;
      s.track_lighting = mesh.lighting;
    } else {
      // Dropping the tracks here also keeps this message from repeating on every frame.
      platform::write_stderr_line("Sky light timeline clock is unavailable");
      s.tracks_dropped = true;
    }
  }
  if (s.tracks_dropped) s.track_values.reset();

  // partial is deliberately absent from this key: a flickering night vision scale changes with the
  // tick rather than with each frame, which spares lightmap rebuilds.
  const VisionInputs vision{view.night_vision.has_value(), view.night_vision.value_or(0), view.tick,
                            view.underwater_visibility, has_effect(view, "conduit_power")};
  if (!s.vision_inputs || *s.vision_inputs != vision) {
    // Night vision takes precedence; conduit power counts only without it and then uses the
    // underwater visibility.
    s.vision_scale = vision.night_vision ? frame_sky::night_vision_scale(vision.duration, partial)
                                         : (vision.conduit ? vision.underwater_visibility : 0.0f);
    s.vision_inputs = vision;
  }
  DimensionLighting inputs = s.track_values ? *s.track_values : *mesh.lighting;
  // The vision scale replaces slot 0 in a copy, leaving the shared lighting untouched. It must be
  // set before the comparison below, or a changed scale would not trigger a rebuild.
  inputs.lightmap_inputs[0] = s.vision_scale;
  if (!s.lightmap_inputs || *s.lightmap_inputs != inputs) {
    s.lightmap = make_shared_value<Lightmap>(lightmap::build(mesh_materials::lightmap_params(inputs)));
    s.lightmap_inputs = inputs;
  }
  // Compares identity, not content: a newly built lightmap is a new object, so the slot and the
  // buffer follow it.
  if (!Shared<Lightmap>::same(s.lightmap, mesh.lightmap)) {
    mesh.lightmap = s.lightmap;
    // The buffer takes four floats per cell, so each three-channel colour is padded with an alpha
    // of 1.
    std::array<float, 1024> expanded{};
    for (std::size_t i = 0; i < kLightmapCells; ++i) {
      const LightmapColour& c = s.lightmap->cells[i];
      expanded[i * 4] = c[0];
      expanded[i * 4 + 1] = c[1];
      expanded[i * 4 + 2] = c[2];
      expanded[i * 4 + 3] = 1.0f;
    }
    // Equal contents are not written again, even when they come from a new lightmap object.
    if (!renderer.lightmap_upload || *renderer.lightmap_upload != expanded) {
      renderer.queue.write_buffer(renderer.lightmap_buffer, 0,
                                  {reinterpret_cast<const std::uint8_t*>(expanded.data()), sizeof(expanded)});
      renderer.lightmap_upload = expanded;
    }
  }
}

}  // namespace

namespace frame_sky {

// Blends along the shorter way round the circle: from 350 to 10 the difference of -340 becomes 20,
// and halfway gives 360. The result is not wrapped back into 0 to 360. A step of 90 degrees or
// more is treated as a jump and returns the current angle at once.
float angle_at(float previous, float current, float partial) {
  float d = std::fmod(current - previous, 360.0f);
  if (d >= 180.0f) {
    d -= 360.0f;
  } else if (d < -180.0f) {
    d += 360.0f;
  }
  return std::fabs(d) < 90.0f ? previous + d * partial : current;
}

float night_vision_scale(std::int32_t duration, float partial) {
  if (duration == -1 || duration > 200) return 1.0f;
  return 0.7f + 0.3f * sinq((static_cast<float>(duration) - partial) * 3.1415927f * 0.2f);
}

// Moves a colour towards the version whose largest channel is 1, keeping the channel ratios. (0.2,
// 0.4, 0.1) with m 0.5 gives (0.35, 0.7, 0.175). A colour with a zero channel comes back
// unchanged, which also keeps black from dividing by zero.
Vec3 brighten(Vec3 c, float m) {
  if (c.x == 0.0f || c.y == 0.0f || c.z == 0.0f) return c;
  const float top = std::max({c.x, c.y, c.z});
  return {c.x + (c.x / top - c.x) * m, c.y + (c.y / top - c.y) * m, c.z + (c.z / top - c.z) * m};
}

// A curve that stays low for middling light: level 8 gives about 0.22 and level 15 gives 1.
// Ambient light then fills part of the remaining gap.
float underwater_brightness(std::uint8_t level, float ambient_light) {
  const float f = static_cast<float>(level) / 15.0f;
  const float l = f / (4.0f - 3.0f * f);
  return l + (1.0f - l) * ambient_light;
}

// Takes the brighter of block light and darkened sky light in the eye's block. With sky light 15,
// darkening 11 and block light 7 the result is 7. Outside the bounds, or without a matching world,
// it is 15.
std::uint8_t eye_light_level(const SkyFrameView& view, std::optional<std::int32_t> darkening) {
  const std::array<double, 3> eye{view.feet[0], view.feet[1] + pose_eye_height(view.pose), view.feet[2]};
  std::array<std::int64_t, 3> block{};
  const std::array<std::int32_t, 3> origin{view.origin.x, view.origin.y, view.origin.z};
  for (std::size_t i = 0; i < 3; ++i) {
    // The origin is added in 64 bits, so a sum beyond the 32-bit range is caught by the check
    // below before the casts.
    block[i] = static_cast<std::int64_t>(std::floor(eye[i])) + origin[i];
  }
  if (view.world_kind_mismatch != 0 || !view.world || block[0] < kMinCoordinate || block[0] > kMaxCoordinate ||
      block[2] < kMinCoordinate || block[2] > kMaxCoordinate || block[1] < INT32_MIN || block[1] > INT32_MAX) {
    return 15;
  }
  const auto x = static_cast<std::int32_t>(block[0]);
  const auto y = static_cast<std::int32_t>(block[1]);
  const auto z = static_cast<std::int32_t>(block[2]);
  const std::optional<std::uint8_t> b = view.world->light_at(x, y, z, 0);
  std::int32_t s = view.has_sky_light ? view.world->light_at(x, y, z, 1).value_or(0) : 0;
  if (darkening) s = std::max(s - *darkening, 0);
  if (!b) return static_cast<std::uint8_t>(std::min(s, 15));
  return static_cast<std::uint8_t>(std::min(std::max<std::int32_t>(*b, s), 15));
}

float distance_fog_factor(float sky_fog_end, std::uint8_t render_distance) {
  const float distance = std::min(sky_fog_end / 16.0f, static_cast<float>(std::max<std::uint8_t>(render_distance, 2)));
  return 1.0f - std::pow(0.25f + 0.75f * clamp01(distance / 32.0f), 0.25f);
}

// Spectators are checked first in both kinds, so they see half the render distance (96 blocks at
// 12 chunks) whatever their effects. Fire resistance matters only in lava.
ThickFog thick_fog(SubmersionKind kind, bool spectator, bool fire_resistance, std::uint8_t render_distance,
                   float night_vision) {
  const float spectator_end = static_cast<float>(std::max<std::int32_t>(render_distance, 2) * 16) * 0.5f;
  if (kind == SubmersionKind::PowderSnow) {
    // This is brighten worked out for a fixed colour with top channel 0.8: 0.6235294 / 0.8 -
    // 0.6235294 = 0.1558824. Changing a base value means recomputing its second factor.
    const Vec3 color{0.6235294f + 0.1558824f * night_vision, 0.7333333f + 0.1833333f * night_vision,
                     0.8f + 0.2f * night_vision};
    return spectator ? ThickFog{color, -8.0f, spectator_end} : ThickFog{color, 0.0f, 2.0f};
  }
  const Vec3 lava{0.6f, 0.0980392f, 0.0f};
  if (spectator) return {lava, -8.0f, spectator_end};
  if (fire_resistance) return {lava, 0.0f, 5.0f};
  return {lava, 0.25f, 1.0f};
}

// Wetness pulls both ends nearer, but the end stops at 96 or at its dry value if that is smaller.
// Fully wet, 0 to 192 becomes -160 to 96, while an end of 48 stays 48.
std::pair<float, float> wet_fog_range(float start, float end, float wetness) {
  return {start - 160.0f * wetness, std::max(end - 256.0f * wetness, std::min(end, 96.0f))};
}

CameraProbes camera_probes(const SkyFrameView& view, float partial, float fov_degrees,
                           std::optional<std::pair<std::uint32_t, std::uint32_t>> window) {
  const float yaw = view.yaw;
  const float pitch = view.pitch;
  const Vec3 d{std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch)};
  const std::array<double, 3> eye = plus_origin(view.player_view.eye_position(clamp_fraction(partial)), view.origin);
  return {eye, probe_points(eye, d, yaw, fov_degrees, window)};
}

}  // namespace frame_sky

// Applies the tracks in order to a running level, so reordering them changes the result. A missing
// clock or a non-finite value gives no level at all rather than a partial one.
std::optional<float> sky_light_level(const SkyLightLevel& timeline, const ClockStates& clocks, float rain,
                                     float thunder) {
  if (!std::isfinite(rain) || !std::isfinite(thunder)) return std::nullopt;
  float v = timeline.base;
  for (const SkyLightTrack& track : timeline.tracks) {
    const ClockState* clock = environment::find_clock(clocks, track.clock);
    if (!clock) return std::nullopt;
    const FloatArgument sample = sky_light::sample(track, clock->total_ticks);
    const float s = sample.value;
    switch (track.modifier) {
      case FloatModifier::Override: v = s; break;
      case FloatModifier::Add: v = v + s; break;
      case FloatModifier::Subtract: v = v - s; break;
      case FloatModifier::Multiply: v = v * s; break;
      // A NaN sample keeps the running value.
      case FloatModifier::Minimum: v = s < v ? s : v; break;
      case FloatModifier::Maximum: v = s > v ? s : v; break;
      case FloatModifier::AlphaBlend: v = v + (s - v) * sample.alpha; break;
    }
  }
  const float d = rain - thunder;
  // Rain beyond the thunder level moves the light 31.25% of the way to 4, and thunder moves it
  // about 52.7%. From 15, full rain alone gives 11.5625 and full thunder about 9.2.
  if (d > 0.0f) v += d * (4.0f - v) * 0.3125f;
  if (thunder > 0.0f) v += thunder * (4.0f - v) * 0.52734375f;
  // Checked before clamping, because std::clamp would let a NaN through.
  if (!std::isfinite(v)) return std::nullopt;
  return std::clamp(v, 0.0f, 15.0f);
}

void update_frame_sky(FrameSkyState& state, Renderer* renderer, SkyPasses& passes, MeshLightSlot& mesh,
                      const SkyStageInputs& in) {
  float dt = 0.0f;
  if (state.previous_frame_ms) {
    // Elapsed time in ticks of 50 ms; a clock that steps backwards counts as 0.
    dt = static_cast<float>(
        static_cast<double>(in.now_ms > *state.previous_frame_ms ? in.now_ms - *state.previous_frame_ms : 0) / 50.0);
  }
  // Recorded before the early return, so time spent without a renderer or view does not arrive as
  // one large step afterwards.
  state.previous_frame_ms = in.now_ms;
  if (!renderer || !in.view || !in.game) return;
  const float partial = clamp_fraction(in.game->partial);
  float rain = 0.0f;
  float thunder = 0.0f;
  if (in.view->weather) {
    const WeatherLevels& w = *in.view->weather;
    rain = TickLerp::value_at({w.previous_rain, w.rain}, partial);
    thunder = TickLerp::product_at({w.previous_rain, w.rain}, {w.previous_thunder, w.thunder}, partial);
  }
  if (in.environment) sky_half(state, *renderer, passes, in, partial, rain, thunder, dt);
  light_half(state, *renderer, passes, mesh, in, partial);
}

}  // namespace loam
