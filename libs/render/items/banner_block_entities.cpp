/*
 * Finds the banners standing in one loaded chunk and composes a picture from such a banner's
 * colour and layers. The reader parses the chunk's block entity buffer, tests each list element on
 * its own and takes the base colour from the block state in the world, not from the stored entity.
 * The stored pattern list is wrapped as an item component so that the item code can parse it.
 * Composing loads its textures straight from the resources and blends them in order onto one
 * canvas.
 */
#include "render/items/banner_block_entities.h"

#include <fmt/format.h>

#include "models/item_sprites.h"
#include "models/sprites.h"
#include "persistence/nbt.h"
#include "render/items/banner_item.h"
#include "world/collision.h"

namespace loam::banner_block_entities {
namespace {

constexpr std::string_view kColorPrefix = "voxelmoor:";
constexpr std::string_view kColorSuffix = "_banner";

// Accepts a 32-bit integer tag and no other width: a coordinate stored as another type counts as
// absent, which makes the caller drop the element.
std::optional<std::int32_t> int_entry(const NbtTag& element, std::string_view key) {
  const NbtTag* tag = element.compound_get(key);
  if (!tag) return std::nullopt;
  const auto* value = tag->get_if<std::int32_t>();
  return value ? std::optional(*value) : std::nullopt;
}

// The banner at one element of the list, or none when any test refuses it.
std::optional<std::pair<IVec3, BannerEntity>> read_element(const LoadedWorld& world, const NbtTag& element,
                                                           std::int32_t chunk_x, std::int32_t chunk_z) {
  const NbtTag* id = element.compound_get("id");
  if (!id || !id->string() ||
      !(tarn::eq_str(*id->string(), "voxelmoor:banner") || tarn::eq_str(*id->string(), "banner")))
    return std::nullopt;
  const auto x = int_entry(element, "x"), y = int_entry(element, "y"), z = int_entry(element, "z");
  if (!x || !y || !z) return std::nullopt;
  // The arithmetic shift rounds down, so x = -1 lies in chunk -1 and x = -17 in chunk -2; a
  // division by 16 would put -1 in chunk 0.
  if ((*x >> 4) != chunk_x || (*z >> 4) != chunk_z) return std::nullopt;
  const std::optional<BlockStateId> state_id = world.block_state_at(*x, *y, *z);
  const BlockState* state = state_id ? world.state(*state_id) : nullptr;
  if (!state) return std::nullopt;
  const auto standing = collision::banner_props(*state, world.traits(*state_id));
  if (!standing || !standing->starts_with(kColorPrefix) || !standing->ends_with(kColorSuffix) ||
      standing->size() < kColorPrefix.size() + kColorSuffix.size())
    return std::nullopt;
  // The length test above keeps this unsigned subtraction from wrapping. "voxelmoor:red_banner"
  // has 20 characters; less 10 for the prefix and 7 for the suffix, "red" is left.
  const std::string_view name = std::string_view(*standing).substr(
      kColorPrefix.size(), standing->size() - kColorPrefix.size() - kColorSuffix.size());
  const auto color = dye_color_rgb(name);
  if (!color) return std::nullopt;
  const NbtTag* patterns = element.compound_get("patterns");
  // Without a patterns entry the empty compound reads as zero layers, so a plain banner is kept,
  // while a malformed list drops the banner below.
  const NbtTag components = patterns ? wrap_banner_patterns(*patterns) : NbtTag(NbtCompound{});
  auto layers = banner_item::banner_patterns_of_components(components);
  if (!layers) return std::nullopt;
  return std::pair{IVec3{*x, *y, *z}, BannerEntity{std::move(*layers), *color}};
}

}  // namespace

Result<BannerEntityMap> read(const LoadedWorld& world, std::int32_t chunk_x, std::int32_t chunk_z) {
  BannerEntityMap banners;
  const BlockEntityData* data = world.chunk_block_entities(ChunkPos{chunk_x, chunk_z});
  if (!data || data->tag != BlockEntityData::Tag::Buffer || !data->buffer) return banners;
  const NbtRoot root = LOAM_TRY(nbt::read_root(*data->buffer));
  const NbtList* list = root.tag.list();
  // The declared element type is tested before the loop, so a list of another type fails the whole
  // chunk, whereas a single bad element is just skipped.
  if (!list || list->element_type != TagId::Compound) return fail("invalid block entity list");
  for (const NbtTag& element : list->elements) {
    if (auto banner = read_element(world, element, chunk_x, chunk_z)) {
      // Of two elements at one position the later one stays in the map.
      banners.insert_or_assign(banner->first, std::move(banner->second));
    }
  }
  return banners;
}

NbtTag wrap_banner_patterns(const NbtTag& patterns) {
  NbtCompound compound;
  compound.entries.push_back(NbtEntry{tarn::from_str(banner_item::kPatternsComponent), patterns.clone()});
  return NbtTag(std::move(compound));
}

Result<RgbaImage> load_banner_layer(const GameResources& resources, const ResourceId& texture) {
  const std::string path = texture.asset_path("textures", "png");
  const auto file = LOAM_TRY(resources.read_asset_metadata(path));
  if (!file) return fail(fmt::format("missing banner texture {}", path));
  const RgbaImage image = LOAM_TRY(item_sprites::decode_png_limited(file->asset, item_sprites::kMaxTextureSide));
  return Sprite::from_image(image, file->metadata);
}

Result<RgbaImage> compose_banner_texture(const GameResources& resources, const BannerEntity& banner) {
  const ResourceId banner_base = LOAM_TRY(ResourceId::parse(banner_item::kBannerBaseTexture));
  RgbaImage canvas = LOAM_TRY(load_banner_layer(resources, banner_base));
  const ResourceId base_layer = LOAM_TRY(ResourceId::parse(banner_item::kBaseLayerTexture));
  const RgbaImage base = LOAM_TRY(load_banner_layer(resources, base_layer));
  LOAM_TRY(banner_item::blend_pattern_layer(canvas, base, banner.base_color));
  // Sixteen layers pass and seventeen fail, before any pattern texture is looked up or decoded.
  if (banner.patterns.size() > kMaxBannerLayers) return fail("too many banner layers");
  for (const BannerPatternLayer& layer : banner.patterns) {
    const ResourceId texture = LOAM_TRY(banner_item::pattern_texture(resources, layer));
    const RgbaImage mask = LOAM_TRY(load_banner_layer(resources, texture));
    LOAM_TRY(banner_item::blend_pattern_layer(canvas, mask, layer.color));
  }
  return canvas;
}

}  // namespace loam::banner_block_entities
