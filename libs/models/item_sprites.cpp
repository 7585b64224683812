/*
 * Turns a texture id into a sprite that models share. A live handle in the cache is returned
 * first; otherwise the texture's own file is decoded, and only when that file is absent are the
 * item atlas layers searched for a permutation whose name matches. A permutation is built by
 * loading the base texture and replacing its colours through a pair of palette images. The cache
 * holds weak handles, so a sprite whose last user is gone is loaded afresh on the next request.
 */
#include "models/item_sprites.h"

#include <fmt/format.h>

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <ranges>
#include <unordered_map>
#include <utility>

#include "resources/json_record.h"

namespace loam::item_sprites {
namespace {

// The image is cut down to the frame shown first, while the animation is kept beside it. Callers
// therefore get one frame's pixels even for an animated texture.
Result<Sprite> sprite_from_file(const AssetWithMetadata& file) {
  const RgbaImage image = LOAM_TRY(decode_png_limited(file.asset, kMaxTextureSide));
  Sprite sprite;
  sprite.image = make_shared_value<RgbaImage>(LOAM_TRY(Sprite::from_image(image, file.metadata)));
  // The sidecar has just been read whole by `from_image`; only its animation is kept.
  if (file.metadata) sprite.animation = LOAM_TRY(Metadata::parse(*file.metadata)).animation;
  return sprite;
}

// Tells whether a source has the shape that `find_permutation` relies on. That function indexes
// "textures" and "permutations" on a const object, which is undefined when a key is missing, so
// both must be proved present here. Sources of another type or shape are passed over without an
// error.
bool is_permutation_source(const nlohmann::json& source) {
  if (!source.is_object()) return false;
  const auto type = source.find("type");
  if (type == source.end() || !type->is_string()) return false;
  const auto& name = type->get_ref<const std::string&>();
  if (name != "paletted_permutations" && name != "voxelmoor:paletted_permutations") return false;
  const auto textures = source.find("textures");
  const auto permutations = source.find("permutations");
  return textures != source.end() && textures->is_array() && permutations != source.end() && permutations->is_object();
}

// The recoloured sprite of the permutation `suffix` of `base` in `source`.
Result<Sprite> build_permutation(const GameResources& resources, const nlohmann::json& source, const ResourceId& base,
                                 const nlohmann::json& palette) {
  const auto key_entry = source.find("palette_key");
  if (key_entry == source.end() || !key_entry->is_string()) return fail("missing palette key");
  const ResourceId key_id = LOAM_TRY(ResourceId::parse(key_entry->get_ref<const std::string&>()));
  if (!palette.is_string()) return fail("invalid palette id");
  const ResourceId palette_id = LOAM_TRY(ResourceId::parse(palette.get_ref<const std::string&>()));
  // The base must exist as a file of its own. It is not looked up through `find_permutation`, so
  // one permutation cannot be built on another.
  const auto file = LOAM_TRY(resources.read_asset_metadata(base.asset_path("textures", "png")));
  if (!file) return fail("missing uncolored item sprite");
  Sprite sprite = LOAM_TRY(sprite_from_file(*file));
  const RgbaImage key = LOAM_TRY(load_palette_image(resources, key_id));
  const RgbaImage target = LOAM_TRY(load_palette_image(resources, palette_id));
  // The recolouring works on a copy of the base pixels, and the sprite then gets a new handle. The
  // animation read with the base stays as it was.
  sprite.image = make_shared_value<RgbaImage>(LOAM_TRY(palette_color_map(*sprite.image, key, target)));
  return sprite;
}

// The sprite of the highest permutation naming `texture`, none when no permutation does.
Result<std::optional<Sprite>> find_permutation(const GameResources& resources, const ResourceId& texture) {
  // Both the layers and the sources inside each are walked backwards, so a later entry wins over
  // an earlier one. A layer that is not valid JSON ends the search with an error, even if a lower
  // layer could have answered.
  const std::vector<Bytes> copies = LOAM_TRY(resources.read_asset_layers(kItemAtlasPath));
  for (const Bytes& copy : std::views::reverse(copies)) {
    auto document = json_record::parse_value(copy);
    if (!document) return std::unexpected(std::move(document.error()).context("invalid item atlas JSON"));
    const auto sources = document->find("sources");
    if (sources == document->end() || !sources->is_array()) continue;
    for (const nlohmann::json& source : std::views::reverse(*sources)) {
      if (!is_permutation_source(source)) continue;
      const nlohmann::json& permutations = source["permutations"];
      for (const nlohmann::json& entry : source["textures"]) {
        if (!entry.is_string()) continue;
        const ResourceId base = LOAM_TRY(ResourceId::parse(entry.get_ref<const std::string&>()));
        // The length test comes first so that reading the character after the base is in bounds.
        // With base `item/sword`, the texture `item/sword_gold` leaves the suffix `gold`, while
        // `item/swordfish` is refused because `f` is not an underscore. A base that matches
        // without a permutation of that suffix does not end the search.
        if (base.ns != texture.ns || texture.path.size() <= base.path.size() || !texture.path.starts_with(base.path) ||
            texture.path[base.path.size()] != '_')
          continue;
        const std::string_view suffix = std::string_view(texture.path).substr(base.path.size() + 1);
        for (const auto& [name, palette] : permutations.items()) {
          if (name != suffix) continue;
          return std::optional<Sprite>(LOAM_TRY(build_permutation(resources, source, base, palette)));
        }
      }
    }
  }
  return std::optional<Sprite>();
}

}  // namespace

Result<Shared<Sprite>> load_item_sprite(const GameResources& resources, ItemSpriteCache& cache,
                                        const ResourceId& texture) {
  std::string path = texture.asset_path("textures", "png");
  if (const auto entry = cache.entries.find(path); entry != cache.entries.end()) {
    // An entry can outlive its sprite. When the lock fails, the code goes on to load the texture
    // and overwrites the dead entry.
    if (auto alive = entry->second.lock()) return std::move(*alive);
  }
  const auto file = LOAM_TRY(resources.read_asset_metadata(path));
  Sprite sprite;
  if (file) {
    sprite = LOAM_TRY(sprite_from_file(*file));
  } else {
    auto permutation = LOAM_TRY(find_permutation(resources, texture));
    if (!permutation) return fail(fmt::format("missing {}", path));
    sprite = std::move(*permutation);
  }
  Shared<Sprite> shared = make_shared_value<Sprite>(std::move(sprite));
  cache.entries.insert_or_assign(std::move(path), Weak<Sprite>(shared));
  // Expired entries are swept only above the threshold, which spares most loads a walk over the
  // whole map. Live entries stay, so the cache may remain larger than the threshold.
  if (cache.entries.size() > ItemSpriteCache::kPruneAbove) {
    std::erase_if(cache.entries, [](const auto& entry) { return entry.second.expired(); });
  }
  return shared;
}

Result<RgbaImage> load_palette_image(const GameResources& resources, const ResourceId& palette) {
  const std::string path = palette.asset_path("textures/palettes", "png");
  const auto bytes = LOAM_TRY(resources.read_asset(path));
  if (!bytes) return fail(fmt::format("missing palette {}", path));
  return decode_png_limited(*bytes, kMaxTextureSide);
}

Result<RgbaImage> decode_png_limited(std::span<const std::uint8_t> bytes, std::uint32_t max_side) {
  return png::decode_rgba(bytes, max_side, kMaxDecodeBytes);
}

Result<RgbaImage> palette_color_map(RgbaImage image, const RgbaImage& key, const RgbaImage& target) {
  // This compares byte counts, not shapes: an 8 by 1 key fits a 4 by 2 target, because pixels are
  // paired by their position in the array.
  if (key.pixels.size() != target.pixels.size()) return fail("palette sizes do not match");
  std::unordered_map<std::uint32_t, std::array<std::uint8_t, 4>> colors;
  for (std::size_t i = 0; i + 3 < key.pixels.size(); i += 4) {
    // A fully transparent key pixel defines no colour. When two visible key pixels share a colour,
    // the later one decides the mapping.
    if (key.pixels[i + 3] == 0) continue;
    const std::uint32_t rgb =
        std::uint32_t{key.pixels[i]} << 16 | std::uint32_t{key.pixels[i + 1]} << 8 | std::uint32_t{key.pixels[i + 2]};
    colors.insert_or_assign(rgb, std::array<std::uint8_t, 4>{target.pixels[i], target.pixels[i + 1],
                                                             target.pixels[i + 2], target.pixels[i + 3]});
  }
  if (colors.empty()) return image;
  for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    const std::uint8_t alpha = image.pixels[i + 3];
    if (alpha == 0) continue;
    const std::uint32_t rgb = std::uint32_t{image.pixels[i]} << 16 | std::uint32_t{image.pixels[i + 1]} << 8 |
                              std::uint32_t{image.pixels[i + 2]};
    const auto mapped = colors.find(rgb);
    if (mapped == colors.end()) continue;
    const auto& [r, g, b, a] = mapped->second;
    image.pixels[i] = r;
    image.pixels[i + 1] = g;
    image.pixels[i + 2] = b;
    // The two alphas are multiplied, so a half transparent pixel stays so under an opaque target.
    // With 128 and 128 the result is 16384 / 255, cut to 64; with a target alpha of 255 the
    // pixel's own alpha is unchanged.
    image.pixels[i + 3] = static_cast<std::uint8_t>(unsigned{alpha} * unsigned{a} / 255u);
  }
  return image;
}

}  // namespace loam::item_sprites
