/*
 * Works out where each sprite of an atlas goes, from the JSON definitions in the resource packs.
 * `load_atlas_layout` applies the sources of all definition copies in order to one map from sprite
 * id to texture: later inserts replace earlier ones, and a filter removes what has gathered so
 * far. Only the sprites left at the end are measured, with sizes cached per texture and palette
 * for the duration of one load. The sizes, in the map's id order and with the missing sprite added
 * last, then go to the stitcher. The first error ends the load and is returned.
 */
#include "models/atlases.h"

#include <fmt/format.h>
#include <re2/re2.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "models/sprites.h"
#include "resources/json_record.h"
#include "resources/pack_fs.h"

namespace loam::atlases {

namespace {

using nlohmann::json;

constexpr std::string_view kTypePrefix = "voxelmoor:";

// `key` is shared by all permutations of one source, while `palette` belongs to a single one. Both
// must have the same number of pixels, which is checked only when the layout is built.
struct PalettePermutation {
  ResourceId key;
  ResourceId palette;
};

// What one sprite is drawn from: a texture, recoloured when a permutation is given.
struct SpriteSource {
  ResourceId texture;
  std::optional<PalettePermutation> permutation;
};

using WorkingMap = std::map<ResourceId, SpriteSource>;

// Built on first use and kept until the program ends, so the reference stays valid.
const ResourceId& missing_sprite() {
  static const ResourceId id{std::string(kDefaultNamespace), "missingno"};
  return id;
}

// Returns null both for a missing key and for a value that is no object, so callers need no type
// check first. The pointer leads into `object` and is valid only as long as that is.
const json* member(const json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

Result<std::string> required_string(const json& source, std::string_view key) {
  const json* value = member(source, key);
  if (value == nullptr || !value->is_string()) return fail(fmt::format("missing atlas source {}", key));
  return value->get<std::string>();
}

// A source only grows the map, and a later filter cannot bring it back, so the limit holds at every insert:
// a huge permutation table never fills memory before the check.
Result<void> insert(WorkingMap& map, ResourceId sprite, SpriteSource source) {
  // A sprite id that is already present gets the new source, and the map does not grow.
  map.insert_or_assign(std::move(sprite), std::move(source));
  // Exactly `kMaxAtlasSprites` entries are accepted; the next new id fails.
  if (map.size() > kMaxAtlasSprites) return fail("too many item atlas sprites");
  return {};
}

// A texture exists when a resource pack, searched from the highest, or else the client archive holds it.
Result<bool> texture_exists(const GameResources& resources, const ResourceId& texture) {
  // A read error is passed on and not taken for a missing texture.
  return LOAM_TRY(resources.read_asset(sprites::texture_path(texture))).has_value();
}

Result<void> apply_single(const GameResources& resources, const json& source, WorkingMap& map) {
  const std::string resource_text = LOAM_TRY(required_string(source, "resource"));
  ResourceId resource = LOAM_TRY(ResourceId::parse(resource_text));
  // Without a "sprite" member, the sprite carries the id of its texture.
  ResourceId sprite = resource;
  if (const json* name = member(source, "sprite")) {
    if (!name->is_string()) return fail("invalid sprite id");
    sprite = LOAM_TRY(ResourceId::parse(name->get_ref<const std::string&>()));
  }
  // A missing texture is skipped without an error, but the ids were parsed before this, so a
  // malformed one still fails.
  if (!LOAM_TRY(texture_exists(resources, resource))) return {};
  return insert(map, std::move(sprite), SpriteSource{std::move(resource), std::nullopt});
}

Result<void> apply_directory(const GameResources& resources, const json& source, WorkingMap& map) {
  const std::string folder = LOAM_TRY(required_string(source, "source"));
  const std::string prefix = LOAM_TRY(required_string(source, "prefix"));
  const std::set<ResourceId> textures = LOAM_TRY(resources.list_textures(folder));
  for (const ResourceId& texture : textures) {
    const std::string_view path = texture.path;
    // The size test comes first so that the index stays in range. The slash test stops a folder
    // that is merely a prefix: for "item", the path "item_frame/a" starts with the folder but has
    // '_' where '/' is needed.
    if (path.size() <= folder.size() || !path.starts_with(folder) || path[folder.size()] != '/') {
      return fail("atlas texture is outside its source directory");
    }
    const std::string_view rest = path.substr(folder.size() + 1);
    // The folder is exchanged for the prefix and the namespace kept: folder "item", prefix "icon/"
    // and texture path "item/tool/axe" give the sprite path "icon/tool/axe".
    ResourceId sprite = LOAM_TRY(ResourceId::parse(fmt::format("{}:{}{}", texture.ns, prefix, rest)));
    LOAM_TRY(insert(map, std::move(sprite), SpriteSource{texture, std::nullopt}));
  }
  return {};
}

// No expression means no condition. A filter that names only a namespace therefore removes all of
// that namespace, and an empty pattern object empties the map.
bool matches(const re2::RE2* expression, const std::string& text) {
  return expression == nullptr || re2::RE2::FullMatch(text, *expression);
}

Result<void> apply_filter(const json& source, WorkingMap& map) {
  const json* pattern = member(source, "pattern");
  if (pattern == nullptr || !pattern->is_object()) return fail("missing atlas filter pattern");
  const auto ns = LOAM_TRY(compile_filter_pattern(member(*pattern, "namespace")));
  const auto path = LOAM_TRY(compile_filter_pattern(member(*pattern, "path")));
  // Both parts must match for a sprite to go. Only entries of earlier sources are affected; a
  // later source may add the same id again.
  std::erase_if(map, [&](const auto& entry) {
    return matches(ns.get(), entry.first.ns) && matches(path.get(), entry.first.path);
  });
  return {};
}

Result<void> apply_paletted_permutations(const GameResources& resources, const json& source, WorkingMap& map) {
  const std::string key_text = LOAM_TRY(required_string(source, "palette_key"));
  const ResourceId key = LOAM_TRY(ResourceId::parse(key_text));
  const json* textures = member(source, "textures");
  if (textures == nullptr || !textures->is_array()) return fail("missing palette textures");
  const json* permutations = member(source, "permutations");
  if (permutations == nullptr || !permutations->is_object()) return fail("missing palette permutations");
  for (const json& entry : *textures) {
    if (!entry.is_string()) return fail("invalid palette texture");
    const ResourceId texture = LOAM_TRY(ResourceId::parse(entry.get_ref<const std::string&>()));
    // A texture that does not exist contributes no sprites, and the other textures of the source
    // still apply.
    if (!LOAM_TRY(texture_exists(resources, texture))) continue;
    // The parsed object keeps its keys in ascending byte order.
    for (const auto& [name, value] : permutations->items()) {
      // The permutation name is appended to the texture path: "trims/helmet" with "gold" becomes
      // "trims/helmet_gold", in the namespace of the texture.
      ResourceId sprite = LOAM_TRY(ResourceId::parse(fmt::format("{}:{}_{}", texture.ns, texture.path, name)));
      if (!value.is_string()) return fail("invalid palette id");
      ResourceId palette = LOAM_TRY(ResourceId::parse(value.get_ref<const std::string&>()));
      // The palettes are not opened here. A missing one fails the load only if its sprite is still
      // in the map when sizes are measured. `texture` is copied, since the next permutation needs
      // it too.
      LOAM_TRY(insert(map, std::move(sprite), SpriteSource{texture, PalettePermutation{key, std::move(palette)}}));
    }
  }
  return {};
}

Result<void> apply_source(const GameResources& resources, const json& source, WorkingMap& map) {
  const std::string type_text = LOAM_TRY(required_string(source, "type"));
  std::string_view type = type_text;
  // The prefix is optional, so "voxelmoor:single" and "single" select the same source.
  if (type.starts_with(kTypePrefix)) type.remove_prefix(kTypePrefix.size());
  if (type == "single") return apply_single(resources, source, map);
  if (type == "directory") return apply_directory(resources, source, map);
  if (type == "filter") return apply_filter(source, map);
  if (type == "paletted_permutations") return apply_paletted_permutations(resources, source, map);
  // An unknown type fails the whole load instead of being skipped, so an atlas is never laid out
  // with a source left out.
  return fail(fmt::format("unsupported item atlas source {}", type));
}

Result<FrameSize> measure(const GameResources& resources, std::map<ResourceId, FrameSize>& sizes,
                          const ResourceId& texture) {
  // Many sprites can share a texture, for instance all permutations of one, so each texture is
  // read and checked once per load.
  if (auto cached = sizes.find(texture); cached != sizes.end()) return cached->second;
  const std::string path = sprites::texture_path(texture);
  const auto file = LOAM_TRY(resources.read_asset_metadata(path));
  if (!file) return fail(fmt::format("missing atlas texture {}", path));
  const ImageSize image =
      LOAM_TRY(with_context(png_size(file->asset), [&] { return fmt::format("invalid atlas texture {}", path); }));
  const FrameSize frame = LOAM_TRY(with_context(Animation::check_for_atlas(image.width, image.height, file->metadata),
                                                [&] { return fmt::format("invalid atlas animation {}", path); }));
  // Stores what the animation check returns, which is the size the sprite takes in the atlas, and
  // not the size of the image file.
  sizes.emplace(texture, frame);
  return frame;
}

}  // namespace

Result<std::unique_ptr<re2::RE2>> compile_filter_pattern(const json* value) {
  // A null pointer stands for an absent pattern, which `matches` accepts for every text.
  if (value == nullptr) return std::unique_ptr<re2::RE2>{};
  if (!value->is_string()) return fail("atlas filter pattern must be a string");
  re2::RE2::Options options;
  // A bad pattern is reported through the returned error, so RE2 need not log it as well.
  options.set_log_errors(false);
  // The group holds the pattern together between the anchors. Without it, `a|b` would mean an `a`
  // at the start or a `b` at the end.
  auto expression =
      std::make_unique<re2::RE2>(fmt::format("\\A(?:{})\\z", value->get_ref<const std::string&>()), options);
  if (!expression->ok())
    return std::unexpected(Error::msg(expression->error()).context("unsupported atlas filter pattern"));
  return expression;
}

Result<ImageSize> png_size(std::span<const std::uint8_t> png) {
  const ImageSize size = LOAM_TRY(png::decode_size(png, sprites::kMaxTextureSide, sprites::kMaxTextureDecodeBytes));
  // Refusing empty images here means that callers can rely on both sides being at least 1.
  if (size.width == 0 || size.height == 0) return fail("empty PNG");
  return size;
}

Result<std::uint64_t> palette_size(const GameResources& resources, PaletteSizes& cache, const ResourceId& palette) {
  if (auto cached = cache.find(palette); cached != cache.end()) return cached->second;
  const std::string path = palette.asset_path("textures/palettes", "png");
  const auto file = LOAM_TRY(resources.read_asset(path));
  if (!file) return fail(fmt::format("missing atlas palette {}", path));
  const ImageSize size =
      LOAM_TRY(with_context(png_size(*file), [&] { return fmt::format("invalid atlas palette {}", path); }));
  // Widened before multiplying, because 65536 by 65536 would wrap to 0 in 32 bits. Only the count
  // is kept, so palettes of 8 by 1 and 4 by 2 are of equal size.
  const std::uint64_t pixels = std::uint64_t{size.width} * size.height;
  cache.emplace(palette, pixels);
  return pixels;
}

Result<AtlasLayout> load_atlas_layout(const GameResources& resources, std::string_view name, std::uint32_t mip_level) {
  // Takes the copies from all layers and not just the topmost, so packs add to an atlas definition
  // instead of replacing it.
  const auto copies = LOAM_TRY(resources.read_asset_layers(fmt::format("assets/voxelmoor/atlases/{}.json", name)));
  if (copies.empty()) return fail(fmt::format("missing {} atlas definition", name));

  // Every source of every copy applies before anything is measured, so a filter can drop a broken texture.
  WorkingMap map;
  for (const Bytes& copy : copies) {
    const json definition =
        LOAM_TRY(with_context(json_record::parse_value(copy), std::string_view("invalid item atlas JSON")));
    const json* sources = member(definition, "sources");
    if (sources == nullptr || !sources->is_array()) return fail("missing atlas sources");
    for (const json& source : *sources) LOAM_TRY(apply_source(resources, source, map));
  }

  std::map<ResourceId, FrameSize> texture_sizes;
  PaletteSizes palette_sizes;
  std::vector<SpriteSize> list;
  // One more than the map holds, for the missing sprite.
  list.reserve(map.size() + 1);
  for (const auto& [sprite, source] : map) {
    if (source.permutation) {
      const std::uint64_t key = LOAM_TRY(palette_size(resources, palette_sizes, source.permutation->key));
      const std::uint64_t palette = LOAM_TRY(palette_size(resources, palette_sizes, source.permutation->palette));
      if (key != palette) return fail("atlas palettes have different sizes");
    }
    const FrameSize frame = LOAM_TRY(measure(resources, texture_sizes, source.texture));
    // The definition may name the missing sprite itself. Its entry is passed over so that the id
    // is not listed twice, but its texture has been measured by now and can still fail the load.
    if (sprite == missing_sprite()) continue;
    list.push_back({sprite, frame.width, frame.height});
  }
  // Added whatever the definitions say, so the stitcher never gets an empty list.
  list.push_back({missing_sprite(), kMissingSpriteSide, kMissingSpriteSide});

  // The requested level is only an input: the stitcher derives the level to use from all listed
  // sizes, the missing sprite included, and that result is what the layout is built with.
  const std::uint32_t level = LOAM_TRY(vanilla_stitcher::mip_level(list, mip_level));
  return vanilla_stitcher::stitch_atlas(list, kMaxLayoutSide, kMaxLayoutSide, level, 0);
}

// Uses a fixed mip level, whereas the block atlas takes the one its caller asks for.
Result<AtlasLayout> load_item_atlas(const GameResources& resources) {
  return load_atlas_layout(resources, "items", kItemAtlasMipLevel);
}

Result<AtlasLayout> load_block_atlas(const GameResources& resources, std::uint32_t mip_level) {
  return load_atlas_layout(resources, "blocks", mip_level);
}

}  // namespace loam::atlases
