/*
 * Turns biome documents into colours and climate values, and computes from them the grass tint,
 * temperature and precipitation at a block position. Parsing settles what holds for a whole biome:
 * plant colours come from the document, a colour map lookup or a fixed default, and climate
 * numbers must be finite. Results that depend on position are worked out on each call from noise
 * fields kept in function-local statics. Several intermediate values are narrowed to float at
 * particular steps, so reordering the arithmetic can change the outcome.
 */
#include "gamedata/dimensions/biomes.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "core/random.h"
#include "core/simplex.h"
#include "gamedata/documents/data_document.h"

namespace loam {

namespace {

using data_document::member;

constexpr std::uint32_t kColorMask = 0xFFFFFF;

// The climate noises, in their order of creation. Their values are read narrowed to 32 bits. The
// Part gives no offsets for them, and 2D climate noise reads none.
struct ClimateNoises {
  SimplexNoise height;
  SimplexNoise detail;
  std::array<SimplexNoise, 3> frozen;
};

// Concurrent first callers wait in `call_once` until the fields are filled, so the returned
// reference never exposes a half-built set.
const ClimateNoises& climate_noises() {
  static std::once_flag once;
  static ClimateNoises noises;
  std::call_once(once, [] {
    noises.height = simplex::from_seed(1234, true);
    noises.detail = simplex::from_seed(2345, true);
    Lcg48Random frozen(3456);
    // All three fields draw from the one `frozen` generator, so the loop order decides which
    // values each receives.
    for (SimplexNoise& noise : noises.frozen) noise = simplex::from_random(frozen, true);
  });
  return noises;
}

// Has the same seed as `detail` but its own flag, so a swamp lookup does not build the climate
// noises.
const SimplexNoise& swamp_noise() {
  static std::once_flag once;
  static SimplexNoise noise;
  std::call_once(once, [] { noise = simplex::from_seed(2345, true); });
  return noise;
}

float noise_f32(const SimplexNoise& noise, double x, double z) {
  return static_cast<float>(simplex::noise_2d(noise, x, z));
}

// A double narrowed to float as the hardware rounds it, without the undefined conversion of values
// beyond the float range: those round to infinity.
float to_f32(double value) {
  constexpr double kRoundsToInfinity = 0x1.ffffffp127;
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  // The bound lies halfway between the largest float and the next power of two; a tie rounds to
  // even, which here means infinity, hence `>=`.
  if (std::fabs(value) >= kRoundsToInfinity) {
    return std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(value < 0 ? -1 : 1));
  }
  return static_cast<float>(value);
}

// A JSON number as a 32-bit float; none for other kinds.
std::optional<float> number_f32(const nlohmann::json* value) {
  if (value == nullptr || !value->is_number()) return std::nullopt;
  // Unsigned must be tested first: the library's `is_number_integer` is also true for unsigned
  // values, and those above the signed 64-bit maximum would turn negative if read as signed.
  if (value->is_number_unsigned()) return static_cast<float>(value->get<std::uint64_t>());
  if (value->is_number_integer()) return static_cast<float>(value->get<std::int64_t>());
  return to_f32(value->get<double>());
}

// An absent member and one that is not a number both report "missing". A number such as 1e39
// becomes infinity in `number_f32` and is refused by the finite check.
Result<float> read_climate_value(const nlohmann::json& document, std::string_view name) {
  const auto value = number_f32(member(document, name));
  if (!value) return fail(fmt::format("missing {}", name));
  if (!std::isfinite(*value)) return fail(fmt::format("invalid biome {}", name));
  return *value;
}

Result<nlohmann::json> parse_biome(std::string_view text) {
  return with_context(data_document::parse(text), biome_json::kInvalidBiomeJson);
}

// Bounds the value before the cast, since converting an out-of-range double to a byte is
// undefined. The fraction is cut off, so 127.5 gives 127.
std::uint8_t colormap_coordinate(double value) {
  if (!(value > 0)) return 0;  // NaN too
  return static_cast<std::uint8_t>(std::min(value, 255.0));
}

}  // namespace

namespace colormap {

Result<Colormap> check_size(RgbaImage image) {
  // The byte count is checked along with the sides because `color_at` indexes without a bounds
  // check; 256 * 256 * 4 is 262144 bytes.
  if (image.width != kSide || image.height != kSide || image.pixels.size() != std::size_t{kSide} * kSide * 4) {
    return fail("colormap must be 256 by 256 pixels");
  }
  return Colormap(std::move(image.pixels));
}

}  // namespace colormap

// Four bytes per pixel, row by row: column 2 of row 1 starts at byte (256 + 2) * 4 = 1032. Alpha
// is skipped.
std::uint32_t Colormap::color_at(std::uint8_t column, std::uint8_t row) const {
  const std::size_t at = (std::size_t{row} * colormap::kSide + column) * 4;
  return std::uint32_t{pixels_[at]} << 16 | std::uint32_t{pixels_[at + 1]} << 8 | pixels_[at + 2];
}

// Dark forest averages the colour with a fixed one: 0x91BD5A is masked to 0x90BC5A, the sum is
// 0xB8F064 and half of it 0x5C7832. Swamp ignores the incoming colour and picks one of two by
// noise, so only that kind depends on x and z.
std::uint32_t GrassColorModifier::apply(std::uint32_t grass_color, std::int32_t x, std::int32_t z) const {
  switch (kind) {
    case Kind::None: return grass_color;
    // Clearing each channel's lowest bit keeps the halving sum from carrying into the next channel.
    case Kind::DarkForest: return ((grass_color & 0xFEFEFE) + 0x28340A) >> 1;
    case Kind::Swamp: {
      const double n = noise_f32(swamp_noise(), static_cast<double>(x) * 0.0225, static_cast<double>(z) * 0.0225);
      return n < -0.1 ? 0x4C763C : 0x6A7039;
    }
  }
  return grass_color;
}

// Downfall is scaled by temperature, so the row is never smaller than the column and lookups stay
// in one triangle of the map. For 0.5 and 0.5, the column is 127.5 cut to 127 and the row 0.75 *
// 255 = 191.25 cut to 191.
std::uint32_t Biome::colormap_index(const Colormap& map, float temperature, float downfall) {
  const double t = std::clamp(temperature, 0.0f, 1.0f);
  const double d = std::clamp(downfall, 0.0f, 1.0f);
  return map.color_at(colormap_coordinate((1.0 - t) * 255.0), colormap_coordinate((1.0 - d * t) * 255.0));
}

// Applies the frozen patches first and the height cooling second, so a patch is cooled by height
// as well.
float Biome::temperature_at(const BiomeClimate& climate, std::int32_t x, std::int32_t y, std::int32_t z,
                            std::int32_t sea_level) {
  float t = climate.temperature;
  if (climate.temperature_modifier == BiomeClimate::TemperatureModifier::Frozen) {
    const ClimateNoises& noises = climate_noises();
    const double hx = static_cast<double>(x) * 0.05;
    const double hz = static_cast<double>(z) * 0.05;
    const float a = noise_f32(noises.frozen[0], hx, hz);
    const float b = noise_f32(noises.frozen[1], hx * 0.5, hz * 0.5);
    const float c = noise_f32(noises.frozen[2], hx * 0.25, hz * 0.25);
    // The weights are about 1/7, 2/7 and 4/7, so after the scaling below `f` is close to a + 2b +
    // 4c. The grouping fixes the order of float rounding.
    float f = ((0.0f + a * 0.14285715f) + b * 0.2857143f) + c * 0.5714286f;
    f = f * 7.0f;
    const double xd = static_cast<double>(x);
    const double zd = static_cast<double>(z);
    if (static_cast<double>(f) + noise_f32(noises.detail, xd * 0.2, zd * 0.2) < 0.3 &&
        noise_f32(noises.detail, xd * 0.09, zd * 0.09) < 0.8) {
      // 0.2 lies above the 0.15 snow limit of `precipitation_at`, so near sea level such a patch
      // gets rain even in a biome colder than that.
      t = 0.2f;
    }
  }
  // The sea level is data, so the threshold is formed in 64 bits.
  const std::int64_t threshold = std::int64_t{sea_level} + 17;
  if (std::int64_t{y} > threshold) {
    // The product is formed in float and only then widened, unlike the frozen coordinates above,
    // which are doubles throughout. Far from the origin the two ways give different sample points.
    const double nx = static_cast<double>(static_cast<float>(x) * 0.125f);
    const double nz = static_cast<double>(static_cast<float>(z) * 0.125f);
    const float n = noise_f32(climate_noises().height, nx, nz);
    // With sea level 63 the threshold is 80; at y = 120 and zero noise the change is 40 * -0.05 /
    // 40 = -0.05. The noise shifts the effective height by eight blocks per unit.
    t = t + ((static_cast<float>(y) + n * 8.0f) - static_cast<float>(threshold)) * -0.05f / 40.0f;
  }
  return t;
}

Precipitation Biome::precipitation_at(const BiomeClimate& climate, std::int32_t x, std::int32_t y, std::int32_t z,
                                      std::int32_t sea_level) {
  // Returning early also spares dry biomes the noise sampling.
  if (!climate.has_precipitation) return Precipitation::None;
  return 0.15f > temperature_at(climate, x, y, z, sea_level) ? Precipitation::Snow : Precipitation::Rain;
}

namespace biome_json {

// Accepts an integer or a "#" string and drops everything above the low 24 bits, so an alpha byte
// is ignored: 0xFF91BD5A and "#FF91BD5A" both give 0x91BD5A. A member of another kind is a
// failure, not an absence.
Result<std::optional<std::uint32_t>> parse_color(const nlohmann::json& effects, std::string_view name) {
  const nlohmann::json* value = member(effects, name);
  if (value == nullptr) return std::optional<std::uint32_t>{};
  if (value->is_number_unsigned()) {
    const auto number = value->get<std::uint64_t>();
    if (number > 0xFFFF'FFFFull) return fail("color integer is out of range");
    return std::optional(static_cast<std::uint32_t>(number) & kColorMask);
  }
  // Parsed documents hold non-negative integers as unsigned, so this branch serves negative ones,
  // read as 32-bit two's complement: -1 gives 0xFFFFFF.
  if (value->is_number_integer()) {
    const auto number = value->get<std::int64_t>();
    if (number < std::numeric_limits<std::int32_t>::min()) return fail("color integer is out of range");
    return std::optional(static_cast<std::uint32_t>(number) & kColorMask);
  }
  const std::string* text = value->get_ptr<const std::string*>();
  if (text == nullptr) return fail("color must be a hexadecimal string or integer");
  if (!text->starts_with('#')) return fail("color must begin with #");
  if (text->size() != 7 && text->size() != 9) return fail("color must have six or eight hexadecimal digits");
  std::string_view digits = std::string_view(*text).substr(1);
  // A plus sign takes the place of one digit, so "#+12345" gives 0x012345.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  std::uint32_t color = 0;
  for (char c : digits) {
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return fail("invalid color");
    }
    color = color << 4 | static_cast<std::uint32_t>(digit);
  }
  return std::optional(color & kColorMask);
}

// Temperature and downfall are required even when every colour is given explicitly, because they
// are read before it is known whether a colour map is needed.
Result<BiomeColors> parse(std::string_view text, const BiomeColormaps& colormaps) {
  const nlohmann::json document = LOAM_TRY(parse_biome(text));
  const float temperature = LOAM_TRY(read_climate_value(document, "temperature"));
  const float downfall = LOAM_TRY(read_climate_value(document, "downfall"));
  const nlohmann::json* effects = member(document, "effects");
  if (effects == nullptr || !effects->is_object()) return fail("missing biome effects");
  BiomeColors colors;
  if (const nlohmann::json* modifier = member(*effects, "grass_color_modifier")) {
    const std::string* name = modifier->get_ptr<const std::string*>();
    if (name == nullptr) return fail("grass_color_modifier must be a string");
    if (*name == "dark_forest") {
      colors.grass_color_modifier.kind = GrassColorModifier::Kind::DarkForest;
    } else if (*name == "swamp") {
      colors.grass_color_modifier.kind = GrassColorModifier::Kind::Swamp;
    } else if (*name != "none") {
      return fail(fmt::format("unsupported grass color modifier {}", *name));
    }
  }
  // The explicit colour wins, then the map at this biome's climate, then the default. A malformed
  // colour fails the parse instead of falling through to the map.
  auto color_or_map = [&](std::string_view name, const Colormap* map, std::uint32_t fallback) -> Result<std::uint32_t> {
    const auto color = LOAM_TRY(parse_color(*effects, name));
    if (color) return *color;
    return map != nullptr ? Biome::colormap_index(*map, temperature, downfall) : fallback;
  };
  colors.grass = LOAM_TRY(color_or_map("grass_color", colormaps.grass, kDefaultGrass));
  colors.foliage = LOAM_TRY(color_or_map("foliage_color", colormaps.foliage, kDefaultFoliage));
  colors.dry_foliage = LOAM_TRY(color_or_map("dry_foliage_color", colormaps.dry_foliage, kDefaultDryFoliage));
  // Water has neither a map nor a default, so its absence is a failure.
  const auto water = LOAM_TRY(parse_color(*effects, "water_color"));
  if (!water) return fail("missing biome water_color");
  colors.water = *water;
  return colors;
}

Result<BiomeClimate> parse_precipitation(std::string_view text) {
  return read_precipitation(LOAM_TRY(parse_biome(text)));
}

// The temperature must be present and finite even when `has_precipitation` is false. An absent
// modifier and "none" both leave the default in place.
Result<BiomeClimate> read_precipitation(const nlohmann::json& document) {
  BiomeClimate climate;
  const nlohmann::json* precipitation = member(document, "has_precipitation");
  if (precipitation == nullptr || !precipitation->is_boolean()) return fail("missing or invalid has_precipitation");
  climate.has_precipitation = precipitation->get<bool>();
  const auto temperature = number_f32(member(document, "temperature"));
  if (!temperature) return fail("missing or invalid temperature");
  if (!std::isfinite(*temperature)) return fail("invalid biome temperature");
  climate.temperature = *temperature;
  if (const nlohmann::json* modifier = member(document, "temperature_modifier")) {
    const std::string* name = modifier->get_ptr<const std::string*>();
    if (name != nullptr && *name == "frozen") {
      climate.temperature_modifier = BiomeClimate::TemperatureModifier::Frozen;
    } else if (name == nullptr || *name != "none") {
      return fail("invalid or unsupported temperature_modifier");
    }
  }
  return climate;
}

}  // namespace biome_json
}  // namespace loam
