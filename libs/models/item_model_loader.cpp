/*
 * Finds where item textures lie in the atlases and loads particle sprites, all through one loader
 * that holds the resources and what was built from them. The item atlas is searched first and the
 * block atlas only on a miss, each built at its first use. Failures here become absent results
 * rather than errors.
 */
#include "models/item_model_loader.h"

#include "models/atlases.h"

namespace loam {
namespace {

template <typename Build>
const AtlasLayout* built_atlas(BuiltOnce<AtlasLayout>& slot, Build&& build) {
  if (!slot.tried) {
    // Set before building, so a failed build is remembered as an empty slot and not repeated for
    // each texture.
    slot.tried = true;
    if (auto atlas = build()) slot.value = std::move(*atlas);
  }
  return slot.value ? &*slot.value : nullptr;
}

}  // namespace

ItemModelLoader ItemModelLoader::create(GameResources resources) {
  ItemModelLoader loader{{}, {}, {}, std::move(resources), std::nullopt, {}};
  const auto bytes = loader.resources.read_asset(kGrassColormapPath);
  if (bytes && *bytes) {
    auto image = item_sprites::decode_png_limited(**bytes, item_sprites::kMaxColormapSide);
    // A colormap that is unreadable, missing or not of the full size is skipped, and the loader is
    // still returned.
    if (image && image->width == item_sprites::kMaxColormapSide && image->height == item_sprites::kMaxColormapSide) {
      loader.grass_colormap = std::move(*image);
    }
  }
  return loader;
}

namespace item_model_loader {

AtlasPlacement placement_in(const AtlasLayout& atlas, const ResourceId& texture) {
  const auto it = atlas.sprites.find(texture);
  if (it == atlas.sprites.end() || atlas.width == 0 || atlas.height == 0) return {};
  const LayoutSprite& s = it->second;
  const auto w = static_cast<float>(atlas.width);
  const auto h = static_cast<float>(atlas.height);
  // The border is left out of the rectangle: x = 16, border 2 and width 16 in a 64-pixel atlas
  // give 18 / 64 to 34 / 64.
  return AtlasPlacement{true, static_cast<float>(s.x + s.border) / w, static_cast<float>(s.y + s.border) / h,
                        static_cast<float>(s.x + s.border + s.width) / w,
                        static_cast<float>(s.y + s.border + s.height) / h};
}

}  // namespace item_model_loader

AtlasPlacement item_atlas_placement(ItemModelLoader& loader, const ResourceId& texture) {
  if (const auto* items = built_atlas(loader.item_atlas, [&] { return atlases::load_item_atlas(loader.resources); })) {
    if (const auto placement = item_model_loader::placement_in(*items, texture); placement.found) return placement;
  }
  const auto* blocks = built_atlas(loader.block_atlas, [&] {
    return atlases::load_block_atlas(loader.resources, ItemModelLoader::kBlockAtlasMipLevels);
  });
  return blocks != nullptr ? item_model_loader::placement_in(*blocks, texture) : AtlasPlacement{};
}

std::optional<Shared<Sprite>> load_particle_sprite(ItemModelLoader& loader, const ResourceId& texture) {
  auto sprite = item_sprites::load_item_sprite(loader.resources, loader.sprites, texture);
  if (!sprite) return std::nullopt;
  return std::move(*sprite);
}

}  // namespace loam
