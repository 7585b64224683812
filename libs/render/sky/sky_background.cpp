/*
 * Builds one EnvironmentData from a dimension type document, the biome documents and the
 * dimension's timelines. load_with_bounds reads the dimension type by its id and hands it to
 * load_environment, which takes the ambient light and skybox kind, then the dimension's
 * attributes, then each biome, and the timelines' tracks last. The order carries state: the skybox
 * kind decides which attribute gives the skybox colour, and the sunrise, celestial and moon values
 * found for the dimension decide which entries a biome adds. An unreadable skybox colour fails the
 * load, while other visual attributes are merely left unset or marked invalid.
 */
#include "render/sky/sky_background.h"

#include <fmt/format.h>

#include <cmath>

#include "gamedata/dimensions/biome_documents.h"
#include "gamedata/documents/data_document.h"
#include "gamedata/environment/easing.h"

namespace loam::sky_background {
namespace {

constexpr biome_documents::DocumentMessages kDocumentMessages{.missing = "missing {}", .invalid = "invalid {}"};

constexpr RgbColor kBlack{};
// Channels are fractions of 255, so 51 becomes 0.2 and 5 about 0.02: a very dark blue.
constexpr RgbColor kWaterFogColourBase{5.0f / 255.0f, 5.0f / 255.0f, 51.0f / 255.0f};
// The slots stand in the order start, end, sky end, which apply_slots relies on.
constexpr FogSlots kFogBase{0.0f, 1024.0f, 512.0f};
constexpr FogSlots kWaterFogBase{-8.0f, 96.0f, 0.0f};

// A slot without a modification keeps its base value. If only the end of kFogBase is modified, the
// result is 0, the modified 1024, and 512.
FogSlots apply_slots(const FogDistances& distances, const FogSlots& base) {
  const auto one = [](const std::optional<FloatModification>& slot, float b) { return slot ? slot->apply(b) : b; };
  return {one(distances.start, base[0]), one(distances.end, base[1]), one(distances.sky_end, base[2])};
}

// The dimension's value of an RGB attribute, none when it cannot be read. Without attributes: `base`.
std::optional<RgbColor> rgb_value(const nlohmann::json* attributes, std::string_view path, RgbColor base) {
  if (attributes == nullptr) return base;
  const Result<RgbModifier> modifier = parse_rgb_attribute(*attributes, path);
  if (!modifier) return std::nullopt;
  return modifier->apply(base);
}

// A biome's entry of an attribute read by `read(value)` once the lookup has found it.
template <typename T, typename Read>
BiomeEntry<T> lookup_entry(const nlohmann::json* attributes, std::string_view path, Read&& read) {
  // Three outcomes stay apart: a lookup or read that fails is invalid, a null result is absent,
  // and anything else carries its value. The null check must come before the double dereference.
  const Result<const nlohmann::json*> found = parse_attribute_map(attributes, path);
  if (!found) return BiomeEntry<T>::invalid();
  if (*found == nullptr) return BiomeEntry<T>::absent();
  Result<T> value = read(**found);
  if (!value) return BiomeEntry<T>::invalid();
  return BiomeEntry<T>::of(std::move(*value));
}

// Keeps the modifier itself, where rgb_value applies it to a base at once, so a biome's entry can
// still be applied to a colour later.
BiomeEntry<RgbModifier> rgb_entry(const nlohmann::json* attributes, std::string_view path) {
  if (attributes == nullptr) return BiomeEntry<RgbModifier>::absent();
  Result<RgbModifier> modifier = parse_rgb_attribute(*attributes, path);
  if (!modifier) return BiomeEntry<RgbModifier>::invalid();
  return BiomeEntry<RgbModifier>::of(*modifier);
}

// The parser is passed in so that fog and water fog share this mapping. It is not called for a
// biome without attributes, which is absent and not invalid.
template <typename Parse>
BiomeEntry<FogDistances> fog_entry(const nlohmann::json* attributes, Parse&& parse) {
  if (attributes == nullptr) return BiomeEntry<FogDistances>::absent();
  Result<FogDistances> distances = parse(attributes);
  if (!distances) return BiomeEntry<FogDistances>::invalid();
  return BiomeEntry<FogDistances>::of(std::move(*distances));
}

Result<void> read_ambient_light(const nlohmann::json& dimension_type, EnvironmentData& data) {
  const nlohmann::json* value = data_document::member(dimension_type, "ambient_light");
  if (value == nullptr) return {};
  if (!value->is_number()) return fail("invalid dimension ambient_light");
  const float light = easing::to_f32(*value);
  // Written as a negated range so that NaN is refused too, since every comparison with it is
  // false. The bounds 0 and 1 themselves pass.
  if (!(light >= 0.0f && light <= 1.0f)) return fail("dimension ambient_light is out of range");
  data.ambient_light = light;
  return {};
}

// An absent member and "overworld" both leave the two flags false, which is how overworld_skybox
// recognises that kind. Text outside the three known values is an error.
Result<void> read_skybox(const nlohmann::json& dimension_type, EnvironmentData& data) {
  const nlohmann::json* value = data_document::member(dimension_type, "skybox");
  if (value == nullptr) return {};
  if (!value->is_string()) return fail("invalid skybox");
  const std::string& text = value->get_ref<const std::string&>();
  if (text == "end") {
    data.skybox_end = true;
  } else if (text == "none") {
    data.skybox_none = true;
  } else if (text != "overworld") {
    return fail("unsupported skybox");
  }
  return {};
}

bool overworld_skybox(const EnvironmentData& data) { return !data.skybox_none && !data.skybox_end; }

// Without a skybox the fog colour fills in for the sky colour. The dimension and its biomes both
// ask here, so their modifiers come from the same attribute; read_skybox must have set the flag
// before.
std::string_view skybox_color_path(const EnvironmentData& data) {
  return data.skybox_none ? "visual/fog_color" : "visual/sky_color";
}

// One unreadable attribute gives up the whole result, including an angle already read. An absent
// attribute only keeps its default, so a dimension that names neither still gets a SunriseData,
// and read_biome then records entries for it.
std::optional<SunriseData> read_sunrise(const nlohmann::json* attributes) {
  SunriseData sunrise;
  const Result<const nlohmann::json*> angle = parse_attribute_map(attributes, "visual/sun_angle");
  if (!angle) return std::nullopt;
  if (*angle != nullptr) {
    const Result<FloatModification> modifier = parse_modifier(**angle);
    if (!modifier) return std::nullopt;
    // There is nothing beneath the dimension's own angle, so its modifier starts from 0; the
    // colour below likewise starts from a default ArgbColor.
    sunrise.sun_angle = modifier->apply(0.0f);
  }
  const Result<const nlohmann::json*> color = parse_attribute_map(attributes, "visual/sunrise_sunset_color");
  if (!color) return std::nullopt;
  if (*color != nullptr) {
    const Result<ColorModifier> modifier = parse_color_modifier(**color);
    if (!modifier) return std::nullopt;
    sunrise.sunrise_color = apply_color_modifier(*modifier, ArgbColor{});
  }
  return sunrise;
}

// An empty result means the phase could not be read. When the attribute is absent, the default
// base is returned instead, so biomes can still set phases of their own.
std::optional<MoonPhaseAttribute> read_moon_phase(const nlohmann::json* attributes) {
  const Result<const nlohmann::json*> found = parse_attribute_map(attributes, "visual/moon_phase");
  if (!found) return std::nullopt;
  MoonPhaseAttribute moon;
  if (*found != nullptr) {
    const Result<MoonPhase> phase = moon_phase::parse_value(**found);
    if (!phase) return std::nullopt;
    moon.base = static_cast<std::uint8_t>(*phase);
  }
  return moon;
}

// Steps 4.1 to 4.10 of the dimension's own attributes; only the skybox colour fails the load.
Result<void> read_dimension_attributes(const nlohmann::json& dimension_type, EnvironmentData& data) {
  const nlohmann::json* attributes = data_document::member(dimension_type, "attributes");
  if (attributes != nullptr) {
    // Reached only when there are attributes; without them skybox_color keeps its default.
    const RgbModifier skybox = LOAM_TRY(parse_rgb_attribute(*attributes, skybox_color_path(data)));
    data.skybox_color = skybox.apply(kBlack);
  }
  if (const Result<FogDistances> fog = parse_fog_distances(attributes))
    data.fog_distances = apply_slots(*fog, kFogBase);
  // The water fog has no sky-end slot, so its third value keeps the base 0.
  if (const Result<FogDistances> water = parse_water_fog_distances(attributes))
    data.water_fog_distances = apply_slots(*water, kWaterFogBase);
  data.water_fog_color = rgb_value(attributes, "visual/water_fog_color", kWaterFogColourBase);
  // Needed only for the "none" kind, where skybox_color came from the fog colour. For the other
  // kinds skybox_color has already been read from visual/sky_color.
  if (data.skybox_none) data.sky_color = rgb_value(attributes, "visual/sky_color", kBlack);
  data.sunrise = read_sunrise(attributes);
  if (const Result<float> level = sky_light::read_base_level(attributes)) data.sky_light = SkyLightLevel{*level, {}};
  if (overworld_skybox(data)) {
    // For the "end" and "none" kinds the celestial slots and the moon phase stay empty, and
    // read_biome then skips them. The same goes for a single slot that has no constant here.
    const CelestialConstants constants = collect_celestial_constants(kCelestialPaths, dimension_type);
    for (std::size_t i = 0; i < kCelestialCount; ++i) {
      if (constants[i])
        data.celestial[i] = CelestialAttribute{.value = constants[i]->value, .by_biome = {}, .tracks = {}};
    }
    data.moon_phase = read_moon_phase(attributes);
  }
  data.fog_color = rgb_value(attributes, "visual/fog_color", kBlack);
  return {};
}

// Files one biome under its id in each map that applies. It must run after
// read_dimension_attributes, because it tests data.sunrise, data.celestial and data.moon_phase to
// see which maps exist.
Result<void> read_biome(const ResourceId& id, const nlohmann::json& document, EnvironmentData& data) {
  const nlohmann::json* attributes = data_document::member(document, "attributes");
  BiomeEntry<RgbModifier> skybox = BiomeEntry<RgbModifier>::absent();
  if (attributes != nullptr)
    skybox = BiomeEntry<RgbModifier>::of(LOAM_TRY(parse_rgb_attribute(*attributes, skybox_color_path(data))));
  const std::string key = id.to_string();

  // An entry is written even for a biome without attributes, so a later lookup finds "absent" for
  // it and not a missing key.
  data.water_fog_distances_by_biome[key] = fog_entry(attributes, parse_water_fog_distances);
  data.water_fog_color_by_biome[key] = rgb_entry(attributes, "visual/water_fog_color");
  if (data.sunrise) {
    data.sunrise->sun_angle_by_biome[key] =
        lookup_entry<FloatModification>(attributes, "visual/sun_angle", parse_modifier);
    data.sunrise->sunrise_color_by_biome[key] =
        lookup_entry<ColorModifier>(attributes, "visual/sunrise_sunset_color", parse_color_modifier);
  }
  for (std::size_t i = 0; i < kCelestialCount; ++i) {
    if (data.celestial[i])
      data.celestial[i]->by_biome[key] =
          lookup_entry<FloatModification>(attributes, kCelestialPaths[i], parse_modifier);
  }
  if (data.moon_phase) {
    // A biome that names a phase, readable or not, makes the phase vary by biome.
    const Result<const nlohmann::json*> found = parse_attribute_map(attributes, "visual/moon_phase");
    // Phase numbers and two markers share this one byte: an absent attribute gives kBiomeUsesBase,
    // an unreadable one kBiomeHasNoPhase, and otherwise the phase itself is stored.
    std::uint8_t phase = moon_phase::kBiomeUsesBase;
    if (!found) {
      phase = moon_phase::kBiomeHasNoPhase;
    } else if (*found != nullptr) {
      const Result<MoonPhase> read = moon_phase::parse_value(**found);
      phase = read ? static_cast<std::uint8_t>(*read) : moon_phase::kBiomeHasNoPhase;
    }
    if (!found || *found != nullptr) data.moon_phase->biome_sets_phase = true;
    data.moon_phase->by_biome[key] = phase;
  }
  data.fog_distances_by_biome[key] = fog_entry(attributes, parse_fog_distances);
  data.fog_color_by_biome[key] = rgb_entry(attributes, "visual/fog_color");
  data.sky_color_by_biome[key] = rgb_entry(attributes, "visual/sky_color");
  // emplace refuses a key that is already there, whereas the assignments above would overwrite it,
  // so this is the step that notices a biome given twice.
  if (!data.skybox_color_by_biome.emplace(key, skybox).second) return fail("duplicate biome");
  return {};
}

}  // namespace

Result<EnvironmentData> load_with_bounds(const GameResources& resources, std::string_view dimension_type_id,
                                         std::int32_t min_y, std::int32_t top_y) {
  // Equal bounds are refused as well, as they leave no height. Testing here comes before any
  // resource is read; load_environment tests again because it can be called directly.
  if (min_y >= top_y) return fail("invalid dimension bounds");
  const ResourceId id = LOAM_TRY(ResourceId::parse(dimension_type_id));
  const nlohmann::json document =
      LOAM_TRY(biome_documents::read_document(resources, biome_documents::dimension_type_path(id), kDocumentMessages));
  return load_environment(resources, document, min_y, top_y);
}

Result<EnvironmentData> load_environment(const GameResources& resources, const nlohmann::json& dimension_type,
                                         std::int32_t min_y, std::int32_t top_y) {
  if (min_y >= top_y) return fail("invalid dimension bounds");
  EnvironmentData data;
  data.min_y = min_y;
  data.top_y = top_y;
  LOAM_TRY(read_ambient_light(dimension_type, data));
  LOAM_TRY(read_skybox(dimension_type, data));
  LOAM_TRY(read_dimension_attributes(dimension_type, data));
  LOAM_TRY(biome_documents::for_each_biome(resources, kDocumentMessages,
                                           [&](const ResourceId& id, const std::string&, const nlohmann::json& document)
                                               -> Result<void> { return read_biome(id, document, data); }));
  // Each biome read successfully adds exactly one entry to this map, so an empty map means that no
  // biome was found.
  if (data.skybox_color_by_biome.empty()) return fail("biome registry is empty");
  // These track sets are given an empty value before distribute_tracks runs, so afterwards one
  // that received no track is empty and not unset.
  data.fog_color_tracks.emplace();
  data.water_fog_distance_tracks.emplace();
  data.water_fog_color_tracks.emplace();
  data.fog_distance_tracks.emplace();
  data.sky_color_tracks.emplace();
  if (!dimension_type.is_object()) return fail("dimension type must be an object");
  const TimelineList timelines = LOAM_TRY(timelines::parse_dimension_list(resources, dimension_type));
  // Comes last because it is handed data with the dimension and biome values already in place.
  LOAM_TRY(distribute_tracks(data, timelines));
  return data;
}

}  // namespace loam::sky_background

namespace loam {

// Defaulted here and not inside the class, so constructing, copying, moving and destroying the
// members is defined in this place, where their types have to be complete.
EnvironmentData::EnvironmentData() = default;
EnvironmentData::~EnvironmentData() = default;
// noexcept matters to standard containers: a growing std::vector moves its elements only if the
// move cannot throw, and otherwise copies those that can be copied, here with all their maps.
EnvironmentData::EnvironmentData(EnvironmentData&&) noexcept = default;
EnvironmentData& EnvironmentData::operator=(EnvironmentData&&) noexcept = default;
EnvironmentData::EnvironmentData(const EnvironmentData&) = default;
EnvironmentData& EnvironmentData::operator=(const EnvironmentData&) = default;

}  // namespace loam
