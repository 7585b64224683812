// The dimension type record: vertical bounds, sky light, ceiling, cardinal light and base lighting.

#include <fmt/format.h>

#include <array>

#include "gamedata/dimensions/dimension_type.h"
#include "gamedata/documents/data_document.h"

namespace loam::dimension_type {
namespace {

// Pairs an attribute key with the member it fills, so that one loop in read_lighting serves the
// whole table; a further colour needs only a row here and a field in DimensionLighting.
struct ColourKey {
  std::string_view key;
  RgbColor DimensionLighting::*field;
};
constexpr std::array<ColourKey, 4> kColourKeys{{
    {"voxelmoor:visual/block_light_tint", &DimensionLighting::block_light_tint},
    {"voxelmoor:visual/sky_light_color", &DimensionLighting::sky_light_color},
    {"voxelmoor:visual/ambient_light_color", &DimensionLighting::ambient_light_color},
    {"voxelmoor:visual/night_vision_color", &DimensionLighting::night_vision_color},
}};
constexpr std::string_view kSkyLightFactorKey = "voxelmoor:visual/sky_light_factor";

constexpr std::array<std::string_view, 3> kBuiltInDimensions{"voxelmoor:overworld", "voxelmoor:the_nether",
                                                             "voxelmoor:the_end"};

// Turns min_y and height into a half-open range: min_y -64 with height 384 gives top_y 320, the
// first y above the dimension. The type is written only after every check has passed, so a failure
// leaves its bounds untouched.
Result<void> read_bounds(const nlohmann::json& document, DimensionType& type) {
  const nlohmann::json* min_y = data_document::member(document, "min_y");
  const nlohmann::json* height = data_document::member(document, "height");
  // One without the other is an error; with both absent the type keeps bounds_present false and is
  // still valid.
  if ((min_y == nullptr) != (height == nullptr)) return fail("dimension min_y and height must both be present");
  if (min_y == nullptr) return {};
  const std::optional<std::int64_t> low = data_document::as_i64(*min_y);
  if (!low) return fail("dimension min_y must be an integer");
  const std::optional<std::int64_t> size = data_document::as_i64(*height);
  if (!size) return fail("dimension height must be an integer");
  std::int64_t top = 0;
  // The addition is checked because both numbers are arbitrary 64-bit values at this point, and
  // the range test below relies on a correct top.
  if (__builtin_add_overflow(*low, *size, &top)) return fail("dimension height overflows");
  // Both remainders must be 0, which holds for negative values as well: -64 passes, while -60
  // leaves -12 and fails. The largest range accepted is min_y -2048 with height 4096. Since top
  // lies above low, both end up within -2048 to 2048 and the casts below lose nothing.
  if (!(*size > 0 && *low % kSectionHeight == 0 && *size % kSectionHeight == 0 && *low >= kMinBlockY &&
        top <= kMaxTopY))
    return fail("dimension bounds are outside the supported section range");
  type.bounds_present = true;
  type.min_y = static_cast<std::int32_t>(*low);
  type.top_y = static_cast<std::int32_t>(top);
  return {};
}

// Attributes that are absent keep the defaults of DimensionLighting. An error can leave some
// fields already replaced, which does no harm because read_type then returns the error and drops
// the whole type.
Result<void> read_lighting(const nlohmann::json& document, DimensionLighting& lighting) {
  const nlohmann::json* attributes = data_document::member(document, "attributes");
  if (attributes == nullptr) return {};
  if (!attributes->is_object()) return fail("dimension attributes must be an object");
  for (const ColourKey& colour : kColourKeys) {
    if (const nlohmann::json* value = data_document::member(*attributes, colour.key))
      lighting.*(colour.field) = LOAM_TRY(preview_lighting::parse_rgb(*value));
  }
  if (const nlohmann::json* factor = data_document::member(*attributes, kSkyLightFactorKey)) {
    if (!factor->is_number()) return fail("sky light factor must be a number");
    const double wide = factor->get<double>();
    // Written as a negated range so that NaN fails too. The test runs on the double, before
    // narrowing: 1.00000001 is refused here, although as a float it would round to exactly 1.
    if (!(wide >= 0.0 && wide <= 1.0)) return fail("sky light factor is out of range");
    lighting.sky_light_factor = static_cast<float>(wide);
  }
  return {};
}

constexpr std::string_view kInvalidJson = "invalid dimension type JSON";

Result<DimensionType> read_type(const nlohmann::json& document) {
  DimensionType type;
  const nlohmann::json* skylight = data_document::member(document, "has_skylight");
  // This is the one member that must be present; an object holding nothing else gives a type
  // without bounds and with default lighting.
  if (skylight == nullptr || !skylight->is_boolean()) return fail("dimension type is missing has_skylight");
  type.has_skylight = skylight->get<bool>();
  if (const nlohmann::json* ceiling = data_document::member(document, "has_ceiling")) {
    if (!ceiling->is_boolean()) return fail("dimension has_ceiling must be a boolean");
    type.has_ceiling = ceiling->get<bool>();
  }
  LOAM_TRY(read_bounds(document, type));
  if (const nlohmann::json* cardinal = data_document::member(document, "cardinal_light")) {
    // A value that is not a string compares unequal to both names and reaches the error branch,
    // where dump can print it whatever its type.
    if (*cardinal == "default") {
      type.cardinal_light = CardinalLight::Default;
    } else if (*cardinal == "nether") {
      type.cardinal_light = CardinalLight::Nether;
    } else {
      return fail(fmt::format("unsupported cardinal lighting {}", cardinal->dump()));
    }
  }
  LOAM_TRY(read_lighting(document, type.lighting));
  return type;
}

}  // namespace

Result<DimensionType> parse(std::span<const std::uint8_t> bytes) {
  return read_type(LOAM_TRY(with_context(data_document::parse(bytes), kInvalidJson)));
}

Result<DimensionType> load(const GameResources& resources, std::string_view id_text) {
  const ResourceId id = LOAM_TRY(ResourceId::parse(id_text));
  const std::string path = fmt::format("data/{}/dimension_type/{}.json", id.ns, id.path);
  const std::optional<Bytes> bytes = LOAM_TRY(resources.read_data(path));
  if (!bytes) return fail(fmt::format("missing {}", path));
  return read_type(*LOAM_TRY(with_context(resources.parse_data(*bytes), kInvalidJson)));
}

// The dimension id doubles as the type id. The comparison is on the exact text, so "overworld"
// without its namespace is refused here, though load would take it.
Result<DimensionType> dimension_type_for_id(const GameResources& resources, std::string_view dimension_id) {
  for (const std::string_view known : kBuiltInDimensions) {
    if (dimension_id == known) return load(resources, known);
  }
  return fail(fmt::format("dimension-to-type mapping is not implemented for {}", dimension_id));
}

}  // namespace loam::dimension_type
