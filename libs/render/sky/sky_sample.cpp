/*
 * Works out what the sky looks like at a camera position for one reading of the world's clocks.
 * sample_sky first gathers the biomes of a 6 by 6 by 6 group of cells around the camera into one
 * weighted list, which the blended attributes share. Such an attribute lets each listed biome
 * modify the dimension's base value, averages the results by weight, and then applies its timeline
 * tracks in list order. Missing data travels upward as an empty optional and costs one group its
 * value, but a missing cell or skybox colour ends the whole sample. Nothing is kept between calls.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "core/saturating.h"
#include "render/sky/sky_background.h"

namespace loam::sky_background {
namespace {

// A cell is four blocks wide. The kernel 1, 4, 6, 4, 1 spans five cells and touches a sixth when
// it sits between two of them.
constexpr std::size_t kCellsPerAxis = 6;
constexpr std::size_t kCells = kCellsPerAxis * kCellsPerAxis * kCellsPerAxis;
constexpr std::array<double, kCellsPerAxis + 1> kKernel{0, 1, 4, 6, 4, 1, 0};
// With floor(q) inside these bounds, the first cell, two below it, and the last, three above it,
// still fit a signed 32-bit number: -2147483646 - 2 = -2147483648 and 2147483644 + 3 = 2147483647.
constexpr double kMinCellCoordinate = -2147483646.0;
constexpr double kMaxCellCoordinate = 2147483644.0;
// Four times a cell coordinate must fit a signed 32-bit block coordinate.
constexpr std::int64_t kMinCell = -536870912;
constexpr std::int64_t kMaxCell = 536870911;

template <std::size_t N>
using Components = std::array<float, N>;

Components<3> components(RgbColor c) { return {c.r, c.g, c.b}; }
RgbColor rgb(const Components<3>& c) { return {c[0], c[1], c[2]}; }
Components<4> components(ArgbColor c) { return {c.r, c.g, c.b, c.a}; }
ArgbColor argb(const Components<4>& c) { return {c[0], c[1], c[2], c[3]}; }

// The running weighted mean over the list: each further entry pulls the value towards its own by its
// share of the weight so far, which ends at the weighted average whatever zero weights it meets.
// `value_of(name)` gives an entry's components or none, which makes the whole mean none.
template <std::size_t N, typename ValueOf>
std::optional<Components<N>> running_mean(const std::vector<BiomeWeight>& weights, ValueOf&& value_of) {
  if (weights.empty()) return std::nullopt;
  const std::optional<Components<N>> first = value_of(weights[0].name);
  if (!first) return std::nullopt;
  Components<N> current = *first;
  double sum = weights[0].weight;
  for (std::size_t i = 1; i < weights.size(); ++i) {
    const std::optional<Components<N>> value = value_of(weights[i].name);
    if (!value) return std::nullopt;
    sum += weights[i].weight;
    // With weights 3 and 1 and values 0 and 1, the second entry gets t = 1 / 4, so the mean
    // becomes 0 + 0.25 * (1 - 0) = 0.25. The weights need not add up to one, because the share is
    // taken of the running sum.
    const float t = static_cast<float>(weights[i].weight / sum);
    for (std::size_t c = 0; c < N; ++c) current[c] += t * ((*value)[c] - current[c]);
  }
  return current;
}

// A biome's entry by exact name; none when the map has none or it is invalid.
template <typename T>
const BiomeEntry<T>* readable_entry(const BiomeMap<T>& map, std::string_view name) {
  const auto found = map.find(name);
  // An Absent entry is returned, and callers then use the base value. A biome that the map does
  // not list is a different case and makes the whole mean none.
  if (found == map.end() || found->second.state == BiomeEntry<T>::State::Invalid) return nullptr;
  return &found->second;
}

std::optional<RgbColor> blend_rgb(const std::vector<BiomeWeight>& weights, const BiomeMap<RgbModifier>& biomes,
                                  RgbColor base) {
  // The modifier acts on the base colour separately for each biome and the results are averaged
  // afterwards, so biomes with different kinds of modifier can be mixed.
  const std::optional<Components<3>> mean =
      running_mean<3>(weights, [&](std::string_view name) -> std::optional<Components<3>> {
        const BiomeEntry<RgbModifier>* entry = readable_entry(biomes, name);
        if (entry == nullptr) return std::nullopt;
        return components(entry->state == BiomeEntry<RgbModifier>::State::Value ? entry->value.apply(base) : base);
      });
  if (!mean) return std::nullopt;
  return rgb(*mean);
}

std::optional<float> blend_float(const std::vector<BiomeWeight>& weights, const BiomeMap<FloatModification>& biomes,
                                 float base) {
  const std::optional<Components<1>> mean =
      running_mean<1>(weights, [&](std::string_view name) -> std::optional<Components<1>> {
        const BiomeEntry<FloatModification>* entry = readable_entry(biomes, name);
        if (entry == nullptr) return std::nullopt;
        return Components<1>{entry->state == BiomeEntry<FloatModification>::State::Value ? entry->value.apply(base)
                                                                                         : base};
      });
  if (!mean) return std::nullopt;
  return (*mean)[0];
}

// False when a track's clock is missing.
bool apply_rgb_tracks(RgbColor& color, const std::vector<TimelineTrack>& tracks, const ClockStates& clocks) {
  // Order matters, because a track that is not a multiply replaces what came before it. From red
  // 0.5, a multiply by 0.5 gives 0.25, and an override of 0.8 after it gives 0.8. On failure the
  // colour may already be changed, so callers discard it.
  for (const TimelineTrack& track : tracks) {
    const std::optional<std::int64_t> time = timeline::clock_time(clocks, track.clock);
    if (!time) return false;
    const Vec3 v = timeline::evaluate(track, *time);
    if (track.modifier == TrackModifier::Multiply) {
      color = {color.r * v.x, color.g * v.y, color.b * v.z};
    } else {
      color = {v.x, v.y, v.z};
    }
  }
  return true;
}

std::optional<float> float_track_value(const FloatAttributeTrack& track, const ClockStates& clocks) {
  const std::optional<std::int64_t> time = timeline::clock_time(clocks, track.track.clock);
  if (!time) return std::nullopt;
  return timeline::evaluate(track.track, *time).x;
}

bool apply_slot_tracks(FogSlots& slots, const std::vector<FloatAttributeTrack>& tracks, const ClockStates& clocks) {
  for (const FloatAttributeTrack& track : tracks) {
    // distribute_tracks files only slots 0 to 2, so a larger number is a programming error, not
    // bad data.
    if (track.slot >= slots.size()) fatal("float attribute track slot out of range");
    const std::optional<float> v = float_track_value(track, clocks);
    if (!v) return false;
    slots[track.slot] = FloatModification{track.kind, *v}.apply(slots[track.slot]);
  }
  return true;
}

// A single value has one slot, whatever the tracks' slot numbers say.
bool apply_value_tracks(float& value, const std::vector<FloatAttributeTrack>& tracks, const ClockStates& clocks) {
  for (const FloatAttributeTrack& track : tracks) {
    const std::optional<float> v = float_track_value(track, clocks);
    if (!v) return false;
    value = FloatModification{track.kind, *v}.apply(value);
  }
  return true;
}

// NaN needs its own test, because std::max(NaN, 0.0f) returns NaN. Negative infinity becomes 0,
// which leaves positive infinity as the one non-finite result, so callers compare with kInfinity
// alone.
float at_least_zero(float value) { return std::isnan(value) ? 0.0f : std::max(value, 0.0f); }

constexpr float kInfinity = std::numeric_limits<float>::infinity();

std::optional<RgbColor> color_group(const std::vector<BiomeWeight>& weights, const std::optional<RgbColor>& value,
                                    const BiomeMap<RgbModifier>& biomes,
                                    const std::optional<std::vector<TimelineTrack>>& tracks,
                                    const ClockStates& clocks) {
  // Tracks that are none withhold the colour, while an empty vector leaves the blended colour as
  // it is.
  if (!value || !tracks) return std::nullopt;
  std::optional<RgbColor> color = eval_color_attribute(weights, biomes, *value);
  if (!color || !apply_rgb_tracks(*color, *tracks, clocks)) return std::nullopt;
  return color;
}

std::optional<FogSlots> distance_group(const std::vector<BiomeWeight>& weights, const std::optional<FogSlots>& value,
                                       const BiomeMap<FogDistances>& biomes,
                                       const std::optional<std::vector<FloatAttributeTrack>>& tracks,
                                       const ClockStates& clocks) {
  // The three distances are carried together, so one unreadable biome entry or one missing clock
  // withholds all of them.
  if (!value || !tracks) return std::nullopt;
  std::optional<FogSlots> slots = eval_float_attribute(weights, biomes, *value);
  if (!slots || !apply_slot_tracks(*slots, *tracks, clocks)) return std::nullopt;
  return slots;
}

std::optional<SunriseValues> sample_sunrise(const SunriseData& sunrise, const std::vector<BiomeWeight>& weights,
                                            const ClockStates& clocks) {
  std::optional<float> angle = blend_float(weights, sunrise.sun_angle_by_biome, sunrise.sun_angle);
  const ArgbColor base = sunrise.sunrise_color;
  const std::optional<Components<4>> mean =
      running_mean<4>(weights, [&](std::string_view name) -> std::optional<Components<4>> {
        const BiomeEntry<ColorModifier>* entry = readable_entry(sunrise.sunrise_color_by_biome, name);
        if (entry == nullptr) return std::nullopt;
        if (entry->state == BiomeEntry<ColorModifier>::State::Absent) return components(base);
        return components(apply_color_modifier(entry->value, base));
      });
  // The checks run left to right, so the angle is known to hold a value before its tracks change
  // it in place. Angle and colour are given together or not at all.
  if (!angle || !mean || !apply_value_tracks(*angle, sunrise.sun_angle_tracks, clocks)) return std::nullopt;
  ArgbColor color = argb(*mean);
  for (const SunriseColorTrack& track : sunrise.sunrise_color_tracks) {
    const std::optional<std::int64_t> color_time = timeline::clock_time(clocks, track.color.clock);
    const std::optional<std::int64_t> alpha_time = timeline::clock_time(clocks, track.alpha.clock);
    if (!color_time || !alpha_time) return std::nullopt;
    const Vec3 first = timeline::evaluate(track.color, *color_time);
    const float second = timeline::evaluate(track.alpha, *alpha_time).x;
    ColorModifier modifier{.kind = track.kind, .color = {}};
    if (track.kind == ColorModifier::Kind::BlendToGray) {
      modifier.brightness = first.x;
      modifier.factor = second;
    } else {
      // Other kinds, such as Add and Subtract, get alpha 0. This set matches carries_alpha in
      // sky_tracks.cpp, which decides what the alpha track stores, so the two must change
      // together.
      const bool with_alpha = track.kind == ColorModifier::Kind::Override ||
                              track.kind == ColorModifier::Kind::Multiply ||
                              track.kind == ColorModifier::Kind::AlphaBlend;
      modifier.color = {first.x, first.y, first.z, with_alpha ? second : 0.0f};
    }
    color = apply_color_modifier(modifier, color);
  }
  return SunriseValues{*angle, color};
}

std::uint8_t sample_moon_phase(const EnvironmentData& environment, const LoadedWorld& world,
                               const std::array<double, 3>& camera, const ClockStates& clocks) {
  if (!environment.moon_phase) return moon_phase::kNoPhase;
  std::optional<std::string_view> biome;
  // The phase is not blended over the neighbourhood: the biome is that of the one block holding
  // the camera.
  if (environment.moon_phase->biome_sets_phase) {
    std::array<std::int32_t, 3> block{};
    for (std::size_t i = 0; i < 3; ++i) {
      const double f = std::floor(camera[i]);
      // The test must come before the cast, which is undefined for a double outside the 32-bit
      // range. Written as a negation, it also rejects NaN.
      if (!(f >= std::numeric_limits<std::int32_t>::min() && f <= std::numeric_limits<std::int32_t>::max()))
        return moon_phase::kNoPhase;
      block[i] = static_cast<std::int32_t>(f);
    }
    // A camera above or below the world takes the biome of the nearest layer; with bounds -64 and
    // 320, a height of 500 reads block 319.
    const std::int32_t y = std::clamp(block[1], environment.min_y, environment.top_y - 1);
    biome = world.biome_cell_at(block[0], y, block[2]);
  }
  return moon_phase::phase_at(*environment.moon_phase, biome, clocks);
}

// Clearing the two low bits rounds towards negative infinity, also below zero: 319 becomes 316,
// and -5 becomes -8, where dividing by 4 and multiplying back would give -4.
std::int32_t floor_to_four(std::int32_t value) { return static_cast<std::int32_t>(value & ~3); }

}  // namespace

std::optional<FogSlots> eval_float_attribute(const std::vector<BiomeWeight>& weights,
                                             const BiomeMap<FogDistances>& biomes, FogSlots base) {
  if (biomes.empty()) return std::nullopt;
  return running_mean<3>(weights, [&](std::string_view name) -> std::optional<FogSlots> {
    const BiomeEntry<FogDistances>* entry = readable_entry(biomes, name);
    if (entry == nullptr) return std::nullopt;
    if (entry->state == BiomeEntry<FogDistances>::State::Absent) return base;
    // A biome may set some of the three distances and not others; a slot it does not set keeps the
    // base value.
    const auto one = [](const std::optional<FloatModification>& slot, float b) { return slot ? slot->apply(b) : b; };
    return FogSlots{one(entry->value.start, base[0]), one(entry->value.end, base[1]),
                    one(entry->value.sky_end, base[2])};
  });
}

std::optional<RgbColor> eval_color_attribute(const std::vector<BiomeWeight>& weights,
                                             const BiomeMap<RgbModifier>& biomes, RgbColor base) {
  if (biomes.empty()) return std::nullopt;
  return blend_rgb(weights, biomes, base);
}

std::optional<SkyValues> sample_sky(const EnvironmentData& environment, const LoadedWorld& world,
                                    const std::array<double, 3>& camera, const ClockStates& clocks) {
  // The clamps on height need a lower bound that is not above the upper one, which holds once
  // min_y is below top_y.
  if (environment.min_y >= environment.top_y) fatal("sky environment bounds are crossed");
  std::array<double, 3> q{};
  for (std::size_t i = 0; i < 3; ++i) {
    // NaN would slip through the range test further down, since comparisons with it are false.
    if (!std::isfinite(camera[i])) return std::nullopt;
    // Here q counts cells from their centres: a camera at x = 10 gives 10 * 0.25 - 0.5 = 2, the
    // centre of cell 2, which spans blocks 8 to 11.
    q[i] = camera[i] * 0.25 - 0.5;
  }
  if (std::ranges::min(q) < kMinCellCoordinate || std::ranges::max(q) > kMaxCellCoordinate) return std::nullopt;

  std::array<std::int64_t, 3> first{};
  std::array<std::array<double, kCellsPerAxis>, 3> axis_weights{};
  for (std::size_t a = 0; a < 3; ++a) {
    const double f = std::floor(q[a]);
    const double frac = q[a] - f;
    first[a] = std::int64_t{saturating_cast<std::int32_t>(f)} - 2;
    if (first[a] < kMinCell || first[a] + 5 > kMaxCell) return std::nullopt;
    // Slides the kernel by the fraction between two cells. At frac 0 the weights are 1, 4, 6, 4,
    // 1, 0, and at 0.5 they are 0.5, 2.5, 5, 5, 2.5, 0.5; both sets add up to 16.
    for (std::size_t i = 0; i < kCellsPerAxis; ++i)
      axis_weights[a][i] = kKernel[i + 1] + frac * (kKernel[i] - kKernel[i + 1]);
  }

  const std::int32_t lowest = floor_to_four(environment.min_y);
  const std::int32_t highest = floor_to_four(environment.top_y - 1);
  std::vector<BiomeWeight> weights;
  weights.reserve(kCells);
  for (std::size_t dz = 0; dz < kCellsPerAxis; ++dz) {
    const auto z = static_cast<std::int32_t>((first[2] + static_cast<std::int64_t>(dz)) * 4);
    for (std::size_t dx = 0; dx < kCellsPerAxis; ++dx) {
      const auto x = static_cast<std::int32_t>((first[0] + static_cast<std::int64_t>(dx)) * 4);
      for (std::size_t dy = 0; dy < kCellsPerAxis; ++dy) {
        // Cells beyond the top or bottom of the world repeat the edge layer instead of failing the
        // sample, and their weight goes to its biomes.
        const auto y =
            std::clamp(static_cast<std::int32_t>((first[1] + static_cast<std::int64_t>(dy)) * 4), lowest, highest);
        const std::optional<std::string_view> biome = world.biome_cell_at(x, y, z);
        // This holds even for a cell of weight 0, such as the sixth of an axis when frac is 0.
        if (!biome) return std::nullopt;
        const double weight = axis_weights[0][dx] * axis_weights[1][dy] * axis_weights[2][dz];
        // Cells of the same biome are merged by name, so an attribute looks up a biome once rather
        // than up to 216 times.
        const auto entry = std::ranges::find(weights, *biome, &BiomeWeight::name);
        if (entry != weights.end()) {
          entry->weight += weight;
        } else {
          weights.push_back({*biome, weight});
        }
      }
    }
  }

  SkyValues values;
  values.skybox_none = environment.skybox_none;
  std::optional<RgbColor> skybox = blend_rgb(weights, environment.skybox_color_by_biome, environment.skybox_color);
  // The skybox colour is required, so a failure here ends the sample, while the groups below are
  // withheld one by one.
  if (!skybox || !apply_rgb_tracks(*skybox, environment.skybox_color_tracks, clocks)) return std::nullopt;
  values.skybox_color = *skybox;

  std::optional<float> sky_end;
  if (const std::optional<FogSlots> fog =
          distance_group(weights, environment.fog_distances, environment.fog_distances_by_biome,
                         environment.fog_distance_tracks, clocks)) {
    const float end = at_least_zero((*fog)[1]);
    const float sky = at_least_zero((*fog)[2]);
    if (std::isfinite((*fog)[0]) && end != kInfinity && sky != kInfinity) {
      values.fog = FogValues{(*fog)[0], end};
      sky_end = sky;
    }
  }

  values.fog_color =
      color_group(weights, environment.fog_color, environment.fog_color_by_biome, environment.fog_color_tracks, clocks);

  // With the none skybox the sky colour differs from the skybox colour and needs its own blend.
  // Otherwise the colour sampled above is reused, tracks included.
  const std::optional<RgbColor> sky_fog_color =
      environment.skybox_none ? color_group(weights, environment.sky_color, environment.sky_color_by_biome,
                                            environment.sky_color_tracks, clocks)
                              : std::optional<RgbColor>(values.skybox_color);
  // sky_end is set in the same branch as values.fog, so the test for fog covers it too.
  if (sky_fog_color && values.fog) values.sky_fog = SkyFogValues{*sky_fog_color, *sky_end};

  if (const std::optional<FogSlots> water =
          distance_group(weights, environment.water_fog_distances, environment.water_fog_distances_by_biome,
                         environment.water_fog_distance_tracks, clocks)) {
    const float end = at_least_zero((*water)[1]);
    // The third value does not reach the result, but a non-finite one still withholds the group.
    if (std::isfinite((*water)[0]) && end != kInfinity && std::isfinite((*water)[2])) {
      const std::optional<RgbColor> color =
          color_group(weights, environment.water_fog_color, environment.water_fog_color_by_biome,
                      environment.water_fog_color_tracks, clocks);
      if (color) values.water_fog = WaterFogValues{(*water)[0], end, *color};
    }
  }

  if (environment.sunrise) values.sunrise = sample_sunrise(*environment.sunrise, weights, clocks);

  // The order must match kCelestialPaths, whose index decides where distribute_tracks files a
  // track; changing one of them alone would swap the values.
  const std::array<std::optional<float>*, kCelestialCount> slots{&values.sun_angle, &values.moon_angle,
                                                                 &values.star_angle, &values.star_brightness};
  for (std::size_t i = 0; i < kCelestialCount; ++i) {
    const std::optional<CelestialAttribute>& attribute = environment.celestial[i];
    if (!attribute) continue;
    std::optional<float> value = blend_float(weights, attribute->by_biome, attribute->value);
    // The slot is written last, so an unreadable biome entry, a missing clock or a non-finite
    // result leaves this value none without touching the others.
    if (value && apply_value_tracks(*value, attribute->tracks, clocks) && std::isfinite(*value)) *slots[i] = value;
  }

  values.moon_phase = sample_moon_phase(environment, world, camera, clocks);
  return values;
}

}  // namespace loam::sky_background
