#pragma once

// The state the item-model loader thread and the plant-particle loader thread share behind one
// lock: the game resources, the item registry and the two atlases (each built at most once, on
// first use), the grass colormap and the sprite cache.

#include <cstdint>
#include <optional>
#include <variant>

#include "core/shared.h"
#include "models/item_sprites.h"
#include "models/sprites.h"
#include "models/vanilla_stitcher.h"
#include "resources/game_resources.h"
#include "resources/item_registry.h"
#include "resources/png.h"
#include "resources/resource_id.h"

namespace loam {

// Fractions of the atlas width and height; the rectangle means nothing unless `found`.
struct AtlasPlacement {
  bool found = false;
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;

  friend bool operator==(const AtlasPlacement&, const AtlasPlacement&) = default;
};

// Not yet built, built, or unavailable (the build failed once and is not tried again).
template <typename T>
struct BuiltOnce {
  bool tried = false;
  std::optional<T> value;
};

struct ItemModelLoader {
  static constexpr std::uint32_t kBlockAtlasMipLevels = 4;
  static constexpr std::string_view kGrassColormapPath = "assets/voxelmoor/textures/colormap/grass.png";

  BuiltOnce<ItemRegistry> item_registry;
  BuiltOnce<AtlasLayout> item_atlas;
  BuiltOnce<AtlasLayout> block_atlas;
  GameResources resources;
  std::optional<RgbaImage> grass_colormap;  // exactly 256 by 256 when present
  ItemSpriteCache sprites;

  // Never fails: a grass colormap that cannot be read, decoded or is not 256 by 256 is left out.
  static ItemModelLoader create(GameResources resources);
};

// Items atlas first, then the blocks atlas; not found when neither holds the texture.
AtlasPlacement item_atlas_placement(ItemModelLoader& loader, const ResourceId& texture);
// None when the sprite cannot be loaded.
std::optional<Shared<Sprite>> load_particle_sprite(ItemModelLoader& loader, const ResourceId& texture);

namespace item_model_loader {

AtlasPlacement placement_in(const AtlasLayout& atlas, const ResourceId& texture);

}  // namespace item_model_loader
}  // namespace loam
