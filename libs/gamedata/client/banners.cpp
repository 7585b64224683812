/*
 * Turns banner pattern layers from NBT into plain records and finds the texture asset each one
 * names. Reading is all or nothing and reports a broken layer as an empty optional, without a
 * reason. Resolving an asset id is a separate, later step that may read the data packs and reports
 * failures as errors with a message.
 */
#include "gamedata/client/banners.h"

#include <fmt/format.h>

#include <array>
#include <utility>

#include "core/dye.h"
#include "gamedata/documents/data_document.h"

namespace loam {
namespace {

// In the order of the dye colours.
constexpr std::array<std::uint32_t, dye::kDyeColourCount> kDyeRgb{
    0xF9FFFE, 0xF9801D, 0xC74EBD, 0x3AB3DA, 0xFED83D, 0x80C71F, 0xF38BAA, 0x474F52,
    0x9D9D97, 0x169C9C, 0x8932B8, 0x3C44AA, 0x835432, 0x5E7C16, 0xB02E26, 0x1D1D21,
};

// Folds a missing tag and a tag of another type into the same empty result, so callers can pass a
// `compound_get` lookup straight in.
std::optional<std::string> string_of(const NbtTag* tag) {
  if (tag == nullptr || tag->string() == nullptr) return std::nullopt;
  return tarn::to_utf8(*tag->string());
}

}  // namespace

std::optional<std::uint32_t> dye_color_rgb(std::string_view name) {
  // The position in `kDyeColours` is also the index into `kDyeRgb`, so the two tables must keep
  // the same order: the name at index 1 gives 0xF9801D.
  for (std::size_t i = 0; i < dye::kDyeColourCount; ++i) {
    if (dye::kDyeColours[i] == name) return kDyeRgb[i];
  }
  return std::nullopt;
}

namespace banner_patterns {

std::optional<BannerPatternLayer> read_layer(const NbtTag& element) {
  const NbtTag* pattern = element.compound_get("pattern");
  if (pattern == nullptr) return std::nullopt;
  BannerPatternLayer layer;
  std::optional<std::string> text;
  // The tag's type decides the form: a compound is an inline pattern, anything else must be a
  // string naming a definition. An inline pattern without a string `asset_id` fails at the `text`
  // check below.
  if (pattern->compound() != nullptr) {
    layer.is_inline = true;
    text = string_of(pattern->compound_get("asset_id"));
  } else {
    text = string_of(pattern);
  }
  if (!text) return std::nullopt;
  layer.text = std::move(*text);
  const std::optional<std::string> color_name = string_of(element.compound_get("color"));
  // A missing colour, a colour that isn't a string and an unknown dye name all end up empty here,
  // so no layer gets a default colour.
  const std::optional<std::uint32_t> color = color_name ? dye_color_rgb(*color_name) : std::nullopt;
  if (!color) return std::nullopt;
  layer.color = *color;
  return layer;
}

std::optional<std::vector<BannerPatternLayer>> read_layers(std::span<const NbtTag> elements) {
  std::vector<BannerPatternLayer> layers;
  layers.reserve(elements.size());
  for (const NbtTag& element : elements) {
    std::optional<BannerPatternLayer> layer = read_layer(element);
    if (!layer) return std::nullopt;
    layers.push_back(std::move(*layer));
  }
  return layers;
}

}  // namespace banner_patterns

namespace banner_assets {

Result<ResourceId> resolve_asset_id(const GameResources& resources, const BannerPatternLayer& layer) {
  // An inline layer already holds the asset id, so it returns without touching the resources.
  if (layer.is_inline) return ResourceId::parse(layer.text);
  const ResourceId pattern = LOAM_TRY(ResourceId::parse(layer.text));
  // A pattern `voxelmoor:cross` is looked up at `data/voxelmoor/banner_pattern/cross.json`.
  const std::string path = fmt::format("data/{}/banner_pattern/{}.json", pattern.ns, pattern.path);
  const std::optional<Bytes> bytes = LOAM_TRY(resources.read_data(path));
  // A failed read has already returned above; an empty optional means that the definition doesn't
  // exist, which is an error here too.
  if (!bytes) return fail(fmt::format("missing banner pattern {}", path));
  const nlohmann::json definition = LOAM_TRY(data_document::parse(*bytes));
  const nlohmann::json* asset_id = data_document::member(definition, "asset_id");
  if (asset_id == nullptr || !asset_id->is_string()) return fail("missing banner asset_id");
  return ResourceId::parse(asset_id->get_ref<const std::string&>());
}

}  // namespace banner_assets
}  // namespace loam
