#pragma once

// Banner pattern layers as banners carry them in NBT, the texture asset each pattern names, and the
// sixteen dye colours by which banners, patterns and banner blocks name their colours.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "persistence/nbt_tag.h"
#include "resources/game_resources.h"
#include "resources/resource_id.h"

namespace loam {

struct BannerPatternLayer {
  // True when the layer carries its pattern inline: `text` is then the asset id, otherwise the id of a
  // pattern definition in the data packs.
  bool is_inline = false;
  std::string text;
  std::uint32_t color = 0;  // 0xRRGGBB

  friend bool operator==(const BannerPatternLayer&, const BannerPatternLayer&) = default;
};

// The RGB of one of the sixteen dye names (exact, without a namespace); none for any other text.
std::optional<std::uint32_t> dye_color_rgb(std::string_view name);

namespace banner_patterns {

// One element of a pattern list; none when it is broken in any way.
std::optional<BannerPatternLayer> read_layer(const NbtTag& element);
// A whole list, or none when any layer is broken: a banner with one bad layer has no layers.
std::optional<std::vector<BannerPatternLayer>> read_layers(std::span<const NbtTag> elements);

}  // namespace banner_patterns

namespace banner_assets {

// The pattern's texture asset id; a named pattern reads its definition from the data packs.
Result<ResourceId> resolve_asset_id(const GameResources& resources, const BannerPatternLayer& layer);

}  // namespace banner_assets
}  // namespace loam
