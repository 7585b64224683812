/*
 * Reads the trim documents into a registry, and builds the drawable layers for one equipment
 * request. load_equipment_models picks the layer list from the equipment document, gives each
 * layer a tint and a decoded texture, and asks load_trim_palettes for a last picture if the
 * request has a trim. read_equipment_texture serves both the layers and the trim palettes. Nothing
 * is kept between calls: LOAM_TRY hands errors up to the caller, and a running byte total holds
 * the model to its budget. The hash here lets the same request serve as a cache key.
 */
#include "gui/equipment_models.h"

#include <fmt/format.h>

#include <cmath>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/saturating.h"
#include "models/item_sprites.h"
#include "models/sprites.h"
#include "platform/fs.h"
#include "resources/json_record.h"
#include "resources/png.h"

namespace loam {

namespace {

// The canonical text of an identifier member, none when it is not a string or does not parse.
std::optional<std::string> canonical_id(const nlohmann::json& document, std::string_view key) {
  const auto found = document.find(key);
  if (found == document.end() || !found->is_string()) return std::nullopt;
  auto id = ResourceId::parse(found->get_ref<const std::string&>());
  if (!id) return std::nullopt;
  return id->to_string();
}

// Calls `take(key, document)` for every listed document of `directory` that parses as a JSON object.
template <typename Take>
Result<void> for_each_document(const GameResources& resources, std::string_view directory, Take&& take) {
  const auto ids = LOAM_TRY(resources.list_data(directory));
  for (const ResourceId& id : ids) {
    const auto bytes = LOAM_TRY(resources.read_data(fmt::format("data/{}/{}/{}.json", id.ns, directory, id.path)));
    // An absent or malformed document is skipped so that it costs one trim, whereas a failed read
    // has already returned through LOAM_TRY.
    if (!bytes) continue;
    auto document = json_record::parse_value(*bytes);
    if (!document || !document->is_object()) continue;
    take(fmt::format("{}:{}", id.ns, id.path), *document);
  }
  return {};
}

}  // namespace

Result<TrimRegistry> load_trim_definitions(const GameResources& resources) {
  TrimRegistry registry;
  LOAM_TRY(for_each_document(resources, "trim_material", [&](std::string key, const nlohmann::json& document) {
    // Maps the document's own id to its palette's id. Assigning through the index means that a
    // repeated key keeps the last value.
    if (auto palette = canonical_id(document, "palette_id")) registry.materials[std::move(key)] = std::move(*palette);
  }));
  LOAM_TRY(for_each_document(resources, "trim_pattern", [&](std::string key, const nlohmann::json& document) {
    auto asset = canonical_id(document, "asset_id");
    if (!asset) return;
    const auto decal = document.find("decal");
    // The type is tested before get<bool>, which throws on other types; a decal that is absent or
    // not a boolean counts as false.
    registry.patterns[std::move(key)] =
        TrimPattern{std::move(*asset), decal != document.end() && decal->is_boolean() && decal->get<bool>()};
  }));
  return registry;
}

// Must agree with operator==: requests that compare equal have to hash alike, so a new compared
// field may be mixed in here but an ignored one must not be.
std::size_t EquipmentRequestHash::operator()(const EquipmentRequest& request) const {
  std::size_t seed = std::hash<std::string>{}(request.asset);
  const auto mix = [&seed](std::size_t value) { seed ^= value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2); };
  mix(request.leggings ? 1 : 0);
  // The colour is left out when not dyed, because equality ignores it then. Adding 1 separates
  // dyed black, which mixes 1, from undyed, which mixes 0.
  mix(request.dyed ? request.dye_color + 1ull : 0);
  if (request.trim) {
    const EquipmentTrim& trim = *request.trim;
    for (const std::string* text : {&trim.material, &trim.pattern, &trim.texture, &trim.palette}) {
      mix(std::hash<std::string>{}(*text));
    }
    mix(trim.decal ? 2 : 3);
  }
  return seed;
}

namespace {

using equipment_models::kMaxTextureBytes;
using equipment_models::kMaxTextureSide;
using equipment_models::kModelBudget;

// The pixels are moved, so handing in a temporary changes the type without copying the picture.
GuiImage to_gui_image(RgbaImage image) { return GuiImage{image.width, image.height, std::move(image.pixels)}; }
RgbaImage to_rgba_image(GuiImage image) { return RgbaImage{image.width, image.height, std::move(image.pixels)}; }

// Widens before multiplying so the product is computed in 64 bits; 4096 by 4096 gives 67,108,864
// bytes.
std::uint64_t byte_length(const GuiImage& image) { return std::uint64_t{image.width} * image.height * 4; }

// Gives null for a value that is not an object, so callers can look into documents of unexpected
// shape without an exception. The pointer refers into the document and lasts no longer than it
// does.
const nlohmann::json* member(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// The colour an undyed dyeable layer is drawn with: an integer within the signed 64-bit range, of which
// the low 32 bits count; none leaves the layer out.
std::optional<std::uint32_t> undyed_colour(const nlohmann::json& dyeable) {
  const nlohmann::json* value = member(dyeable, "color_when_undyed");
  if (value == nullptr) return std::nullopt;
  // Tested before is_number_integer, which is also true for unsigned numbers and would let values
  // above the signed range through.
  if (value->is_number_unsigned()) {
    const auto number = value->get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::uint32_t>(number);
  }
  // Negative numbers keep their low 32 bits: -1 becomes 0xFFFFFFFF, which tint_of turns into
  // white.
  if (value->is_number_integer()) return static_cast<std::uint32_t>(value->get<std::int64_t>());
  if (value->is_number_float()) {
    // Whole floats count as integers: 255.0 is accepted, while 0.5 is refused because truncating
    // changes it. The range test must precede the cast, since converting a double outside the
    // target's range is undefined.
    const double number = value->get<double>();
    // 2^63 is the first double past the signed range.
    if (!std::isfinite(number) || std::trunc(number) != number || number < -9223372036854775808.0 ||
        number >= 9223372036854775808.0) {
      return std::nullopt;
    }
    // Goes through the signed type first because converting a negative double straight to an
    // unsigned type is undefined.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(number)));
  }
  return std::nullopt;
}

// Bits above the low 24 are ignored. 0xFF8000 gives red 1.0, green 128/255, about 0.502, and blue
// 0.
Tint tint_of(std::uint32_t colour) {
  return Tint{static_cast<float>((colour >> 16) & 255u) / 255.0f, static_cast<float>((colour >> 8) & 255u) / 255.0f,
              static_cast<float>(colour & 255u) / 255.0f};
}

// The override's identifier matches when absent, or when it is a string of the same canonical id.
bool when_matches(const nlohmann::json& when, std::string_view key, const std::string& expected) {
  const nlohmann::json* value = member(when, key);
  if (value == nullptr) return true;
  if (!value->is_string()) return false;
  const auto canonical = resource_id_canonical_string(value->get_ref<const std::string&>());
  // Only the document's text is made canonical here, so the expected id must already be canonical,
  // as the texts of EquipmentTrim are.
  return canonical && *canonical == expected;
}

std::optional<std::string> canonical_string_member(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* value = member(object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return resource_id_canonical_string(value->get_ref<const std::string&>());
}

Result<RgbaImage> decode_texture(const Bytes& bytes) {
  return png::decode_rgba(bytes, kMaxTextureSide, kMaxTextureBytes);
}

}  // namespace

Result<GuiImage> read_equipment_texture(const GameResources& resources, std::string_view path) {
  const auto file = LOAM_TRY(resources.read_asset_metadata(path));
  // An absent file arrives as an empty value rather than an error, and is turned into a failure
  // here.
  if (!file) return fail(fmt::format("missing {}", path));
  const RgbaImage decoded = LOAM_TRY(decode_texture(file->asset));
  return to_gui_image(LOAM_TRY(Sprite::from_image(decoded, file->metadata)));
}

Result<GuiImage> load_trim_palettes(const GameResources& resources, const EquipmentTrim& trim,
                                    std::string_view layer_kind, const nlohmann::json& document) {
  // Starts from the request's own texture and palette, which stand unless an override matches.
  std::string texture = trim.texture;
  std::optional<std::string> palette = trim.palette;
  if (const nlohmann::json* overrides = member(document, "trim_overrides"); overrides && overrides->is_array()) {
    for (const nlohmann::json& entry : *overrides) {
      const nlohmann::json* when = member(entry, "when");
      if (when == nullptr || !when->is_object()) continue;
      // An empty "when" object matches any trim, as both members are absent. The search stops at
      // the first match, so specific overrides have to come before general ones.
      if (!when_matches(*when, "material", trim.material) || !when_matches(*when, "pattern", trim.pattern)) continue;
      // An override without a usable texture keeps the default one.
      if (auto replaced = canonical_string_member(entry, "texture")) texture = std::move(*replaced);
      // Unlike the texture, the palette is replaced even by none: an override that names no
      // palette means that its texture already has its final colours.
      palette = canonical_string_member(entry, "palette");
      break;
    }
  }
  const ResourceId texture_id = LOAM_TRY(ResourceId::parse(texture));
  // Texture "voxelmoor:coast" with kind "humanoid" gives
  // "assets/voxelmoor/textures/trims/entity/humanoid/coast.png".
  const std::string path =
      fmt::format("assets/{}/textures/trims/entity/{}/{}.png", texture_id.ns, layer_kind, texture_id.path);
  const auto file = LOAM_TRY(resources.read_asset_metadata(path));
  if (!file) return fail(fmt::format("missing {}", path));
  RgbaImage decoded = LOAM_TRY(decode_texture(file->asset));
  std::optional<nlohmann::json> sidecar;
  // Parsed before the palette is checked, so a malformed sidecar fails the trim even when no
  // recolouring is needed.
  if (file->metadata) sidecar = LOAM_TRY(json_record::parse_value(*file->metadata));
  if (!palette) return to_gui_image(std::move(decoded));

  const nlohmann::json* palette_section = sidecar ? member(*sidecar, "palette") : nullptr;
  const nlohmann::json* base = palette_section != nullptr ? member(*palette_section, "base_palette") : nullptr;
  // Recolouring needs the palette the texture was painted with as well as the one to change to, so
  // a sidecar that does not name it fails the trim.
  if (base == nullptr || !base->is_string()) return fail("trim texture has no base palette");
  const ResourceId base_id = LOAM_TRY(ResourceId::parse(base->get_ref<const std::string&>()));
  const ResourceId palette_id = LOAM_TRY(ResourceId::parse(*palette));
  GuiImage key = LOAM_TRY(read_equipment_texture(resources, base_id.asset_path("textures/palettes", "png")));
  GuiImage target = LOAM_TRY(read_equipment_texture(resources, palette_id.asset_path("textures/palettes", "png")));
  return to_gui_image(LOAM_TRY(item_sprites::palette_color_map(std::move(decoded), to_rgba_image(std::move(key)),
                                                               to_rgba_image(std::move(target)))));
}

Result<EquipmentLayers> load_equipment_models(const GameResources& resources, const EquipmentRequest& request) {
  const ResourceId asset = LOAM_TRY(ResourceId::parse(request.asset));
  const std::string path = asset.asset_path("equipment", "json");
  const auto bytes = LOAM_TRY(resources.read_asset(path));
  if (!bytes) return fail(fmt::format("missing {}", path));
  const nlohmann::json document = LOAM_TRY(json_record::parse_value(*bytes));
  // Names both the list in the document and the folder of the textures, so the two cannot
  // disagree.
  const std::string_view kind = request.leggings ? "humanoid_leggings" : "humanoid";
  const nlohmann::json* layers = member(document, "layers");
  const nlohmann::json* entries = layers != nullptr ? member(*layers, kind) : nullptr;
  if (entries == nullptr || !entries->is_array()) return fail("equipment has no humanoid layers");
  // Checked before any texture is read, so an overlong list costs no decoding.
  if (entries->size() > equipment_models::kMaxLayers) return fail("too many equipment layers");

  EquipmentLayers result;
  std::uint64_t total = 0;
  for (const nlohmann::json& entry : *entries) {
    Tint tint;
    // A layer without this member keeps the white tint even when the stack is dyed.
    if (const nlohmann::json* dyeable = member(entry, "dyeable")) {
      std::optional<std::uint32_t> colour = request.dyed ? request.dye_color : undyed_colour(*dyeable);
      // The layer is skipped before its texture is looked at, so a missing picture there does no
      // harm, and the result can end up empty.
      if (!colour) continue;
      tint = tint_of(*colour);
    }
    const nlohmann::json* texture = member(entry, "texture");
    if (texture == nullptr || !texture->is_string()) return fail("equipment layer has no texture");
    const ResourceId texture_id = LOAM_TRY(ResourceId::parse(texture->get_ref<const std::string&>()));
    GuiImage image = LOAM_TRY(read_equipment_texture(
        resources, fmt::format("assets/{}/textures/entity/equipment/{}/{}.png", texture_id.ns, kind, texture_id.path)));
    total = saturating_add(total, byte_length(image));
    // Checked after each picture, so loading stops at the first one past the budget. Two layers of
    // 4096 by 4096 come to exactly 134,217,728 bytes and pass; any further pixel fails the model.
    if (total > kModelBudget) return fail("equipment textures exceed cache budget");
    result.push_back(EquipmentLayer{Shared<GuiImage>::make(std::move(image)), tint});
  }

  // With no layers the trim is not loaded, and the empty list is returned as a success.
  if (result.empty() || !request.trim) return result;
  // Kept as a Result instead of going through LOAM_TRY, which would return the error and lose the
  // layers already built.
  Result<GuiImage> trim = load_trim_palettes(resources, *request.trim, kind, document);
  if (!trim) {
    platform::write_stderr_line(fmt::format("armor trim {}: {}", request.asset, trim.error().to_string()));
  } else if (saturating_add(total, byte_length(*trim)) > kModelBudget) {
    platform::write_stderr_line(fmt::format("armor trim {}: texture exceeds cache budget", request.asset));
  } else {
    // Takes the white tint, so a dye does not colour the trim.
    result.push_back(EquipmentLayer{Shared<GuiImage>::make(std::move(*trim)), Tint{}});
  }
  return result;
}

}  // namespace loam
