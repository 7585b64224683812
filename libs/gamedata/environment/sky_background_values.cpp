/*
 * Reads the JSON forms of environment attribute values and does the arithmetic that applies them
 * to a base. A lookup walks the attributes object through `visit_attributes` and compares each
 * key's path, and a second key with the wanted path is an error. The value found then goes to a
 * parser, which checks it and returns a small value type; `apply` and `apply_color_modifier` later
 * combine that with a base without checking again. Parse errors travel up as `Result`, except in
 * the constant readers at the end, which turn them into an empty optional. No state is kept
 * between calls.
 */
#include "gamedata/environment/sky_background_values.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>

#include "gamedata/documents/data_document.h"
#include "gamedata/environment/easing.h"
#include "gamedata/environment/environment.h"

namespace loam {

// The order of the operands matters for subtract only: base 10 with argument 4 gives 10 - 4 = 6,
// so the argument is what is taken away.
float FloatModification::apply(float base) const {
  const float a = argument;
  const float b = base;
  switch (kind) {
    case FloatModifier::Override: return a;
    case FloatModifier::Add: return a + b;
    case FloatModifier::Subtract: return b - a;
    case FloatModifier::Multiply: return a * b;
    // A NaN argument yields the base, while a NaN base makes the comparison false and yields the
    // argument. With argument 3 and base 5, 5 < 3 is false and the result is 3.
    case FloatModifier::Minimum: return std::isnan(a) || b < a ? b : a;
    case FloatModifier::Maximum: return std::isnan(a) || b > a ? b : a;
    case FloatModifier::AlphaBlend: break;  // never read here
  }
  // Reached through alpha blend, which then acts as an override. `parse_modifier` does not produce
  // that kind, since its name is not in `kFloatModifierNames`.
  return a;
}

// Multiply works channel by channel and does not clamp, so a base of 0.5 times 0.5 gives 0.25. A
// default-constructed modifier is `Absent` and hands the base back unchanged.
RgbColor RgbModifier::apply(RgbColor base) const {
  switch (mode) {
    case Mode::Override: return color;
    case Mode::Multiply: return {base.r * color.r, base.g * color.g, base.b * color.b};
    case Mode::Absent: break;
  }
  return base;
}

}  // namespace loam

namespace loam::sky_background {
namespace {

constexpr std::size_t kArgbTextSize = 9;  // "#AARRGGBB"
// The range spans both the signed and the unsigned 32-bit numbers, so one packed colour can be
// written either way: -1 and 4294967295 have the same low 32 bits.
constexpr std::int64_t kMinArgbInteger = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMaxArgbInteger = std::numeric_limits<std::uint32_t>::max();

// The order must follow the enumerators of `FloatModifier`, because `parse_modifier` casts the
// index found here: "multiply" is at index 3 and becomes `Multiply = 3`. Leaving "alpha_blend" out
// is what makes it an unsupported modifier.
constexpr std::array<std::string_view, 6> kFloatModifierNames{"override", "add",     "subtract",
                                                              "multiply", "minimum", "maximum"};

// Each name carries its kind, so the order of the table below is free, unlike that of the float
// names, whose position is the value.
struct ColorKindName {
  std::string_view name;
  ColorModifier::Kind kind;
};
constexpr std::array<ColorKindName, 6> kColorModifierNames{{
    {"override", ColorModifier::Kind::Override},
    {"multiply", ColorModifier::Kind::Multiply},
    {"add", ColorModifier::Kind::Add},
    {"subtract", ColorModifier::Kind::Subtract},
    {"alpha_blend", ColorModifier::Kind::AlphaBlend},
    {"blend_to_gray", ColorModifier::Kind::BlendToGray},
}};

// Gives 0 to 15, with 'c' and 'C' both 12, or -1 for a character that is no hex digit. Callers
// must test for -1 before shifting the digit into a number.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The one match of `path` among the voxelmoor keys; a second one fails with `duplicate`.
Result<const nlohmann::json*> find_attribute(const nlohmann::json& attributes, std::string_view path,
                                             std::string_view duplicate) {
  // Null means both "not seen yet" and, as the final result, "not given". A success holding null
  // is therefore no error, and callers must test the pointer before using it. A non-null result
  // points into the caller's document and must not outlive it.
  const nlohmann::json* found = nullptr;
  LOAM_TRY(environment::visit_attributes(
      attributes, [&](const ResourceId& id, const std::string&, const nlohmann::json& value) -> Result<void> {
        if (id.path != path) return {};
        // The format text is a parameter, so it can only be checked at run time. It may use one
        // placeholder, which receives the path; a malformed text would throw instead of returning
        // a failure.
        if (found != nullptr) return fail(fmt::format(fmt::runtime(duplicate), path));
        found = &value;
        return {};
      }));
  return found;
}

// Reads one required number from 0 to 1, both ends included. The range is tested on the 32-bit
// value that is stored, not on the JSON number.
Result<float> gray_parameter(const nlohmann::json& argument, std::string_view name) {
  const nlohmann::json* value = data_document::member(argument, name);
  if (value == nullptr || !value->is_number()) return fail("missing gray parameter");
  const float converted = easing::to_f32(*value);
  // Written as a negated range test so that NaN, which fails every comparison, is refused as well.
  if (!(converted >= 0.0f && converted <= 1.0f)) return fail("invalid gray parameter");
  return converted;
}

// Add and subtract take a colour without alpha. The 1 only fills the field, as
// `apply_color_modifier` keeps the input's alpha for both.
Result<ArgbColor> rgb_argument(const nlohmann::json& value) {
  const RgbColor rgb = LOAM_TRY(preview_lighting::parse_rgb(value));
  return ArgbColor{rgb.r, rgb.g, rgb.b, 1.0f};
}

using FogSlot = std::optional<FloatModification> FogDistances::*;
// The slot is a pointer to a member of `FogDistances`, which lets one reader fill different fields
// from different tables.
struct FogKey {
  std::string_view path;
  FogSlot slot;
};

// Null attributes give empty slots, while a value that is no object fails. A key outside the table
// is skipped before its value is read, so a malformed value there does not fail the fog read.
Result<FogDistances> read_fog_group(const nlohmann::json* attributes, std::span<const FogKey> keys,
                                    std::string_view duplicate) {
  FogDistances result;
  if (attributes == nullptr) return result;
  if (!attributes->is_object()) return fail("invalid environment attributes");
  LOAM_TRY(environment::visit_attributes(
      *attributes, [&](const ResourceId& id, const std::string&, const nlohmann::json& value) -> Result<void> {
        const auto key = std::ranges::find(keys, id.path, &FogKey::path);
        if (key == keys.end()) return {};
        std::optional<FloatModification>& slot = result.*(key->slot);
        // A filled slot shows that the path was met before. The message is used as it stands, with
        // no placeholder for the path.
        if (slot) return fail(std::string(duplicate));
        slot = LOAM_TRY(parse_modifier(value));
        return {};
      }));
  return result;
}

constexpr std::array<FogKey, 3> kFogKeys{{
    {"visual/fog_start_distance", &FogDistances::start},
    {"visual/fog_end_distance", &FogDistances::end},
    {"visual/sky_fog_end_distance", &FogDistances::sky_end},
}};
constexpr std::array<FogKey, 2> kWaterFogKeys{{
    {"visual/water_fog_start_distance", &FogDistances::start},
    {"visual/water_fog_end_distance", &FogDistances::end},
}};

}  // namespace

// Each digit shifts the value by four bits, so "7f" gives 7 * 16 + 15 = 127. More than eight
// digits would push the first ones out without an error, so the caller must limit the length, as
// `parse_argb` does. Empty text and a lone "+" give none.
std::optional<std::uint32_t> parse_hex(std::string_view digits) {
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : digits) {
    const int digit = hex_digit(c);
    if (digit < 0) return std::nullopt;
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  return value;
}

// The channels are passed in the field order r, g, b, a, although alpha sits in the top byte.
// 0x80FF0000 gives r = 1, g = b = 0 and a = 128 / 255, about 0.502.
ArgbColor unpack_argb(std::uint32_t packed) {
  const auto channel = [&](int shift) { return static_cast<float>((packed >> shift) & 0xFFu) / 255.0f; };
  return {channel(16), channel(8), channel(0), channel(24)};
}

Result<ArgbColor> parse_argb(const nlohmann::json& value) {
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    // The length counts a sign too, so "#+FF00FF0" passes here and leaves seven digits: the value
    // is 0x0FF00FF0, with alpha 15 / 255.
    if (text.size() != kArgbTextSize || text[0] != '#') return fail("color must be #AARRGGBB");
    const std::optional<std::uint32_t> packed = parse_hex(std::string_view(text).substr(1));
    if (!packed) return fail("invalid ARGB color");
    return unpack_argb(*packed);
  }
  // Holds for signed and unsigned JSON integers alike; a number written with a fraction, such as
  // 1.0, falls through to the failure at the end.
  if (value.is_number_integer()) {
    const std::optional<std::int64_t> number = data_document::as_i64(value);
    if (!number) return fail("invalid ARGB color");
    if (*number < kMinArgbInteger || *number > kMaxArgbInteger) return fail("ARGB color out of range");
    // Going through the unsigned 64-bit type keeps the low 32 bits of a negative number: -16777216
    // becomes 0xFF000000, opaque black.
    return unpack_argb(static_cast<std::uint32_t>(static_cast<std::uint64_t>(*number)));
  }
  return fail("invalid ARGB color");
}

// A bare number keeps the default kind, override. Any other value needs a "modifier" text and a
// numeric "argument", checked in that order, so an unknown modifier is reported before a missing
// argument.
Result<FloatModification> parse_modifier(const nlohmann::json& value) {
  FloatModification result;
  const nlohmann::json* argument = &value;
  if (!value.is_number()) {
    const nlohmann::json* modifier = data_document::member(value, "modifier");
    if (modifier == nullptr || !modifier->is_string()) return fail("missing float modifier");
    const std::string& text = modifier->get_ref<const std::string&>();
    const ResourceId id = LOAM_TRY(ResourceId::parse(text));
    if (id.ns != kDefaultNamespace) return fail("unsupported float modifier");
    const auto name = std::ranges::find(kFloatModifierNames, id.path);
    if (name == kFloatModifierNames.end()) return fail(fmt::format("unsupported float modifier {}", text));
    result.kind = static_cast<FloatModifier>(name - kFloatModifierNames.begin());
    argument = data_document::member(value, "argument");
    if (argument == nullptr) return fail("missing float argument");
    if (!argument->is_number()) return fail("invalid float argument");
  }
  result.argument = easing::to_f32(*argument);
  // Checked after narrowing, since a JSON number such as 1e39 is finite as a double but infinite
  // as a float. This upholds the finite argument that `FloatModification` promises.
  if (!std::isfinite(result.argument)) return fail("non-finite float argument");
  return result;
}

// Any value that is not an object is read as an ARGB override. For an object the argument's
// presence is tested before the modifier's name is looked up, so an unknown modifier without an
// argument reports the missing argument.
Result<ColorModifier> parse_color_modifier(const nlohmann::json& value) {
  if (!value.is_object()) {
    const ArgbColor color = LOAM_TRY(parse_argb(value));
    return ColorModifier{.kind = ColorModifier::Kind::Override, .color = color};
  }
  const nlohmann::json* modifier = data_document::member(value, "modifier");
  if (modifier == nullptr || !modifier->is_string()) return fail("missing color modifier");
  const ResourceId id = LOAM_TRY(ResourceId::parse(modifier->get_ref<const std::string&>()));
  if (id.ns != kDefaultNamespace) return fail("unsupported color modifier");
  const nlohmann::json* argument = data_document::member(value, "argument");
  if (argument == nullptr) return fail("missing color argument");
  const auto name = std::ranges::find(kColorModifierNames, id.path, &ColorKindName::name);
  if (name == kColorModifierNames.end()) return fail("unsupported color modifier");
  ColorModifier result{.kind = name->kind, .color = {}};
  // The kind decides the argument's form: RGB for add and subtract, two numbers for blend to gray,
  // and ARGB for override, multiply and alpha blend. Blend to gray leaves `color` all zero.
  switch (result.kind) {
    case ColorModifier::Kind::Add:
    case ColorModifier::Kind::Subtract: result.color = LOAM_TRY(rgb_argument(*argument)); break;
    case ColorModifier::Kind::BlendToGray:
      result.brightness = LOAM_TRY(gray_parameter(*argument, "brightness"));
      result.factor = LOAM_TRY(gray_parameter(*argument, "factor"));
      break;
    default: result.color = LOAM_TRY(parse_argb(*argument)); break;
  }
  return result;
}

// Upper-case names are the input's channels and lower-case ones the modifier's, with `s` as the
// modifier's alpha. Multiply scales alpha too, whereas add, subtract and blend to gray pass the
// input's alpha on. Add and subtract are clamped on one side only, the one they move towards.
ArgbColor apply_color_modifier(const ColorModifier& modifier, ArgbColor input) {
  const auto [R, G, B, A] = input;
  const auto [r, g, b, s] = modifier.color;
  switch (modifier.kind) {
    case ColorModifier::Kind::Override: return modifier.color;
    case ColorModifier::Kind::Multiply: return {R * r, G * g, B * b, A * s};
    case ColorModifier::Kind::Add: return {std::min(R + r, 1.0f), std::min(G + g, 1.0f), std::min(B + b, 1.0f), A};
    case ColorModifier::Kind::Subtract:
      return {std::max(R - r, 0.0f), std::max(G - g, 0.0f), std::max(B - b, 0.0f), A};
    case ColorModifier::Kind::AlphaBlend: {
      // Must come before the division: with `s` at 0 and a fully transparent input, `e` would be
      // 0.
      if (s == 0.0f) return input;
      if (s == 1.0f) return {r, g, b, 1.0f};
      // `e` is the combined alpha and `k` the share of it left to the input. With A = 0.5 and s =
      // 0.5, e = 0.25 + 0.5 = 0.75 and k = 0.25, so R = 0 under r = 1 gives 0.5 / 0.75, about
      // 0.667.
      const float e = (1.0f - s) * A + s;
      const float k = e - s;
      return {(R * k + r * s) / e, (G * k + g * s) / e, (B * k + b * s) / e, e};
    }
    case ColorModifier::Kind::BlendToGray: {
      // The gray is the weighted brightness of the input, scaled and clamped, and `factor` moves
      // each channel towards it. Pure red with brightness 1 and factor 0.5 has gray 0.3, so red
      // becomes 1 + 0.5 * (0.3 - 1) = 0.65 and the others 0.15.
      const float red_green = 0.3f * R + 0.59f * G;
      const float luminance = red_green + 0.11f * B;
      const float gray = std::clamp(luminance * modifier.brightness, 0.0f, 1.0f);
      const float f = modifier.factor;
      return {R + f * (gray - R), G + f * (gray - G), B + f * (gray - B), A};
    }
  }
  return input;
}

Result<const nlohmann::json*> parse_attribute_map(const nlohmann::json* attributes, std::string_view path) {
  if (attributes == nullptr) return nullptr;
  if (!attributes->is_object()) return fail("invalid attributes");
  return find_attribute(*attributes, path, "duplicate attribute {}");
}

// An attribute that is not given yields the `Absent` mode, not a failure. Only override and
// multiply are known here, a smaller set than `parse_color_modifier` accepts, and colours are read
// without alpha.
Result<RgbModifier> parse_rgb_attribute(const nlohmann::json& attributes, std::string_view path) {
  if (!attributes.is_object()) return fail("invalid environment attributes");
  const nlohmann::json* value = LOAM_TRY(find_attribute(attributes, path, "duplicate {} attribute"));
  if (value == nullptr) return RgbModifier{};
  if (value->is_number() || value->is_string()) {
    const RgbColor color = LOAM_TRY(preview_lighting::parse_rgb(*value));
    return RgbModifier{.mode = RgbModifier::Mode::Override, .color = color};
  }
  const nlohmann::json* modifier = data_document::member(*value, "modifier");
  if (modifier == nullptr || !modifier->is_string()) return fail("missing color modifier");
  const std::string& text = modifier->get_ref<const std::string&>();
  const ResourceId id = LOAM_TRY(ResourceId::parse(text));
  if (id.ns != kDefaultNamespace) return fail("unsupported color modifier");
  RgbModifier result;
  if (id.path == "override") {
    result.mode = RgbModifier::Mode::Override;
  } else if (id.path == "multiply") {
    result.mode = RgbModifier::Mode::Multiply;
  } else {
    return fail(fmt::format("unsupported color modifier {}", text));
  }
  const nlohmann::json* argument = data_document::member(*value, "argument");
  if (argument == nullptr) return fail("missing color argument");
  result.color = LOAM_TRY(preview_lighting::parse_rgb(*argument));
  return result;
}

Result<FogDistances> parse_fog_distances(const nlohmann::json* attributes) {
  return read_fog_group(attributes, kFogKeys, "duplicate fog distance");
}

Result<FogDistances> parse_water_fog_distances(const nlohmann::json* attributes) {
  return read_fog_group(attributes, kWaterFogKeys, "duplicate water fog distance");
}

// The modifier is applied to 0 at once, so adding 90 gives 90, subtracting 90 gives -90 and
// multiplying gives 0. The track list is left empty.
std::optional<FloatAttribute> constant_float_attribute(std::string_view path, const nlohmann::json& dimension_type) {
  const Result<const nlohmann::json*> value =
      parse_attribute_map(data_document::member(dimension_type, "attributes"), path);
  // Two different tests: a failed lookup gives none, while a successful lookup holding null means
  // the attribute is not given and yields the value 0.
  if (!value) return std::nullopt;
  if (*value == nullptr) return FloatAttribute{};
  const Result<FloatModification> modifier = parse_modifier(**value);
  if (!modifier) return std::nullopt;
  return FloatAttribute{.value = modifier->apply(0.0f), .tracks = {}};
}

// Each path gets its own walk over the attributes, so a bad value empties only its own entry. A
// key that is no resource id fails every walk and so empties all entries.
CelestialConstants collect_celestial_constants(const std::array<std::string_view, kCelestialCount>& paths,
                                               const nlohmann::json& dimension_type) {
  CelestialConstants constants;
  for (std::size_t i = 0; i < kCelestialCount; ++i) constants[i] = constant_float_attribute(paths[i], dimension_type);
  return constants;
}

}  // namespace loam::sky_background
