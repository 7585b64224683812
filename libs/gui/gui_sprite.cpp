/*
 * Reads GUI images from the game's assets and works out how each sprite is to fill a rectangle. A
 * sprite load fetches the image and its sidecar together, decodes the image, then parses the
 * sidecar as JSON. The two differ in strictness: a missing or undecodable image is an error naming
 * the path, while a sidecar that is absent or malformed gives plain stretching. The
 * folder-specific loaders only build a path and pass it on.
 */
#include "gui/gui_sprite.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "gui/asset_documents.h"
#include "resources/json_record.h"

namespace loam {

using asset_documents::kVoxelmoorPrefix;
using asset_documents::member;
using nlohmann::json;

namespace {

// An absent key and a value `json_as_i32` turns down both give none, so callers need one test.
std::optional<std::int32_t> i32_member(const json& object, std::string_view key) {
  const json* value = member(object, key);
  return value == nullptr ? std::nullopt : json_as_i32(*value);
}

// One bad value rejects the whole scaling, so a half-read border or size is never applied.
std::optional<GuiScaling> scaling_from_document(const json& document) {
  const json* gui = member(document, "gui");
  const json* scaling = gui == nullptr ? nullptr : member(*gui, "scaling");
  if (scaling == nullptr || !scaling->is_object()) return std::nullopt;
  const json* type_value = member(*scaling, "type");
  if (type_value == nullptr || !type_value->is_string()) return std::nullopt;
  std::string_view type = type_value->get_ref<const std::string&>();
  // The prefix is optional: the type is matched the same with or without it.
  if (type.starts_with(kVoxelmoorPrefix)) type.remove_prefix(kVoxelmoorPrefix.size());
  // Returned before the sizes are read, because stretching needs none; the other types require
  // both to be positive.
  if (type == "stretch") return GuiScaling::stretch();
  const auto width = i32_member(*scaling, "width");
  const auto height = i32_member(*scaling, "height");
  if (!width || !height || *width <= 0 || *height <= 0) return std::nullopt;
  if (type == "tile") return GuiScaling::tile(*width, *height);
  if (type != "nine_slice") return std::nullopt;
  const json* border = member(*scaling, "border");
  if (border == nullptr) return std::nullopt;
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  // A single number sets all four sides; otherwise the border must name each side, with no default
  // for one left out.
  if (const auto all = json_as_i32(*border)) {
    left = top = right = bottom = *all;
  } else {
    const auto l = i32_member(*border, "left"), t = i32_member(*border, "top");
    const auto r = i32_member(*border, "right"), b = i32_member(*border, "bottom");
    if (!l || !t || !r || !b) return std::nullopt;
    left = *l, top = *t, right = *r, bottom = *b;
  }
  if (left < 0 || top < 0 || right < 0 || bottom < 0) return std::nullopt;
  // Summed in 64 bits, as two large 32-bit borders could overflow. The borders must leave at least
  // one unit between them: with width 20, 10 and 9 pass, 10 and 10 do not.
  if (std::int64_t{left} + right >= *width || std::int64_t{top} + bottom >= *height) return std::nullopt;
  bool stretch_inner = false;
  // A missing flag means false, but one that is not a boolean rejects the scaling.
  if (const json* flag = member(*scaling, "stretch_inner")) {
    if (!flag->is_boolean()) return std::nullopt;
    stretch_inner = flag->get<bool>();
  }
  return GuiScaling::nine_slice(*width, *height, left, top, right, bottom, stretch_inner);
}

Result<GuiImage> decode_gui_image(std::span<const std::uint8_t> bytes, std::string_view path) {
  return with_context(decode_png_rgba(bytes), [&] { return fmt::format("Invalid image {}", path); });
}

}  // namespace

GuiScaling gui_scaling_from_sidecar(std::span<const std::uint8_t> sidecar) {
  const auto document = json_record::parse_value(sidecar);
  if (!document) return GuiScaling::stretch();
  return scaling_from_document(*document).value_or(GuiScaling::stretch());
}

Result<GuiImage> read_gui_image(const GameResources& resources, std::string_view path) {
  // Two outcomes are kept apart: a failed read returns its own error here, while a read that finds
  // nothing becomes "Missing" below.
  const auto bytes = LOAM_TRY(resources.read_asset(path));
  if (!bytes) return fail(fmt::format("Missing {}", path));
  return decode_gui_image(*bytes, path);
}

Result<GuiSprite> load_gui_sprite(const GameResources& resources, std::string_view path) {
  const auto read = LOAM_TRY(resources.read_asset_metadata(path));
  if (!read) return fail(fmt::format("Missing {}", path));
  GuiSprite sprite{LOAM_TRY(decode_gui_image(read->asset, path)), GuiScaling::stretch()};
  // Without a sidecar the stretch scaling set at construction stays.
  if (read->metadata) sprite.scaling = gui_scaling_from_sidecar(*read->metadata);
  return sprite;
}

// `name` is the path below the widget folder, without the ".png" ending.
Result<GuiSprite> load_widget_sprite(const GameResources& resources, std::string_view name) {
  return load_gui_sprite(resources, fmt::format("assets/voxelmoor/textures/gui/sprites/widget/{}.png", name));
}

Result<GuiSprite> load_hud_sprite(const GameResources& resources, std::string_view name) {
  return load_gui_sprite(resources, fmt::format("assets/voxelmoor/textures/gui/sprites/hud/{}.png", name));
}

// Returns only the image: no sidecar is looked up, so any scaling is up to the caller.
Result<GuiImage> read_recipe_book_image(const GameResources& resources, std::string_view name) {
  return read_gui_image(resources, fmt::format("assets/voxelmoor/textures/gui/sprites/recipe_book/{}.png", name));
}

}  // namespace loam
