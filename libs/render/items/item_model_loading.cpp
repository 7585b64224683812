/*
 * Turns requested item keys into finished models on a worker loop. For each key the item
 * definition is walked to one leaf, the model it names is resolved, and quads are built from one
 * of three sources: banner geometry, extruded sprite layers or block model faces. Loading runs
 * under the lock that guards the shared loader; the icon is drawn after the lock is released, from
 * the loaded model alone. A key whose load fails is still answered, without a model.
 */
#include "render/items/item_model_loading.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "models/block_model.h"
#include "render/items/banner_item.h"
#include "render/items/item_gui.h"
#include "resources/json_record.h"

namespace loam {
namespace {

// Index of the gui transform in `ItemModel::display`; it has to match the order in which
// `load_item_models` fills that array, where gui comes last.
constexpr std::size_t kGuiDisplay = 5;
constexpr int kMaxLayers = 5;

bool is_identity(const DisplayTransform& t) {
  return t.rotation == std::array<float, 3>{0, 0, 0} && t.translation == std::array<float, 3>{0, 0, 0} &&
         t.scale == std::array<float, 3>{1, 1, 1};
}

Vec3 vec_of(const Tint& tint) { return {tint.red, tint.green, tint.blue}; }

// Sprites are compared by shared identity, not by content, so a model whose six faces use one
// sprite object lists it once, with the placement it was first added with.
void add_glint_sprite(ItemModel& model, const Shared<Sprite>& sprite, const AtlasPlacement& placement) {
  const bool listed = std::ranges::any_of(model.glint_sprites,
                                          [&](const auto& entry) { return Shared<Sprite>::same(entry.first, sprite); });
  if (!listed) model.glint_sprites.emplace_back(sprite, placement);
}

// Builds the only special renderer accepted here. The fixed parts show the base texture and the
// flag the composed picture, all with a white tint because the colour is already passed to the
// texture composition.
Result<void> build_banner(ItemModelLoader& loader, const nlohmann::json& leaf, const ItemModelKey& key,
                          ItemModel& model) {
  const auto special = leaf.find("model");
  if (special == leaf.end() || !special->is_object()) return fail("missing special model");
  const auto type = special->find("type");
  if (type == special->end() || !type->is_string() || (*type != "banner" && *type != "voxelmoor:banner")) {
    return fail("unsupported special item renderer");
  }
  const auto color = special->find("color");
  if (color == special->end() || !color->is_string()) return fail("missing banner color");
  const auto rgb = dye_color_rgb(color->get_ref<const std::string&>());
  if (!rgb) return fail("invalid banner color");
  // An empty pattern list is a plain banner and goes on; only an absent one, from a component that
  // could not be decoded, is an error.
  if (!key.banner_patterns) return fail("invalid banner pattern components");
  auto [base, picture] =
      LOAM_TRY(banner_item::compose_texture(loader.resources, loader.sprites, *rgb, *key.banner_patterns));
  const auto transformation = leaf.find("transformation");
  const BannerGeometry geometry =
      LOAM_TRY(banner_item::banner_item_geometry(transformation == leaf.end() ? nullptr : &*transformation));
  for (const auto& face : geometry.fixed)
    model.quads.push_back(ItemQuad{base->image, face.corners, face.normal, {1, 1, 1}, 0});
  for (const auto& face : geometry.flag)
    model.quads.push_back(ItemQuad{picture, face.corners, face.normal, {1, 1, 1}, 0});
  return {};
}

Vec3 normal_of(Direction direction) {
  const auto unit = direction.unit();
  return {static_cast<float>(unit[0]), static_cast<float>(unit[1]), static_cast<float>(unit[2])};
}

}  // namespace

Result<ItemModel> load_item_models(ItemModelLoader& loader, const ItemModelKey& key) {
  if (!loader.item_registry.tried) {
    // Set before the read, so a registry that cannot be read is tried once and not again for each
    // key. Loading goes on without it, and the item is then not marked as known.
    loader.item_registry.tried = true;
    if (auto registry = loader.resources.item_registry()) loader.item_registry.value = std::move(*registry);
  }
  ItemModel model;
  const ResourceId id = LOAM_TRY(ResourceId::parse(key.item));
  if (loader.item_registry.value) {
    if (const auto number = loader.item_registry.value->id_of(id.to_string())) {
      model.item_known = true;
      model.item_number = static_cast<std::uint32_t>(*number);
    }
  }
  const std::string path = id.asset_path("items", "json");
  const auto bytes = LOAM_TRY(loader.resources.read_asset(path));
  // A failed read has already returned above; this is the case of a read that worked but found no
  // such asset.
  if (!bytes) return fail(fmt::format("missing {}", path));
  nlohmann::json definition =
      LOAM_TRY(with_context(json_record::parse_value(*bytes), [&] { return fmt::format("invalid {}", path); }));
  if (!definition.is_object() || !definition.contains("model")) return fail("missing item model");
  // `leaf` points into `definition`, which therefore has to stay alive and unchanged until the end
  // of the function.
  const nlohmann::json& leaf = *LOAM_TRY(held_items::eval_conditions(definition["model"], key));

  const auto type = leaf.find("type");
  const bool special = type != leaf.end() && held_items::is_spelling(type->get_ref<const std::string&>(), "special");
  // In a special leaf `model` is an object describing the renderer, so the transforms, gui light
  // and particle come from the model named by `base`. In a plain leaf `model` is itself the name.
  const auto reference = leaf.find(special ? "base" : "model");
  if (reference == leaf.end() || !reference->is_string()) return fail("missing model name");
  const ModelReader reader = [&](std::string_view asset) { return loader.resources.read_asset(asset); };
  const ResolvedModel resolved =
      LOAM_TRY(resolved_model::resolve_model(reader, reference->get_ref<const std::string&>()));
  const ModelDisplay display = LOAM_TRY(ModelDisplay::read(resolved));
  model.display = {display.thirdperson_righthand,
                   display.thirdperson_lefthand,
                   display.firstperson_righthand,
                   display.firstperson_lefthand,
                   display.ground,
                   display.gui};
  const auto tints_it = leaf.find("tints");
  const nlohmann::json* tints = tints_it != leaf.end() && tints_it->is_array() ? &*tints_it : nullptr;
  std::optional<Colormap> grass;
  if (loader.grass_colormap) {
    // A colormap of the wrong size is dropped rather than failing the load; the tints are then
    // computed with a null colormap.
    if (auto checked = colormap::check_size(*loader.grass_colormap)) grass = std::move(*checked);
  }
  const Colormap* colormap = grass ? &*grass : nullptr;

  const bool needs_glint = key.glint && !special;
  // Has to agree with the test for the flat path in `render_icons`. Flat icons take their atlas
  // points from the layers; only rasterised ones need a placement for each quad, and that list
  // must exist before the first quad is added.
  const bool flat_icon =
      resolved.generated && display.gui_light == GuiLight::Front && is_identity(model.display[kGuiDisplay]);
  if (needs_glint && !flat_icon) model.quad_placements.emplace();

  if (special) {
    LOAM_TRY(build_banner(loader, leaf, key, model));
  } else if (resolved.generated) {
    const auto textures = resolved.document.find("textures");
    if (textures == resolved.document.end() || !textures->is_object()) return fail("generated item has no textures");
    for (int n = 0; n < kMaxLayers; ++n) {
      const std::string name = fmt::format("layer{}", n);
      // Layers count without gaps: with `layer0` and `layer2` present, only `layer0` is used. With
      // no `layer0` there are no quads, and the load fails further down.
      if (!textures->contains(name)) break;
      const ModelTexture texture = LOAM_TRY(BlockModel::resolve_texture(resolved.document, name));
      const Shared<Sprite> sprite =
          LOAM_TRY(item_sprites::load_item_sprite(loader.resources, loader.sprites, texture.sprite));
      const Tint tint = LOAM_TRY(item_models::tint_color(tints, static_cast<std::uint32_t>(n), key, colormap));
      AtlasPlacement placement;
      if (needs_glint) {
        placement = item_atlas_placement(loader, texture.sprite);
        add_glint_sprite(model, sprite, placement);
      }
      auto quads = LOAM_TRY(generated_item::extrude_layer(sprite->image, vec_of(tint), static_cast<std::uint8_t>(n)));
      // One copy of the placement for each extruded quad keeps this list the same length as
      // `quads`, which the icon renderer relies on when it looks up by index.
      if (model.quad_placements) model.quad_placements->insert(model.quad_placements->end(), quads.size(), placement);
      std::ranges::move(quads, std::back_inserter(model.quads));
      model.layers.push_back(ItemModelLayer{sprite, placement, tint});
    }
  } else {
    const BlockModel block = LOAM_TRY(BlockModel::parse(resolved.document));
    for (const ModelQuad& face : block.quads) {
      Tint tint;
      // A negative index marks an untinted face, which keeps the default tint; converted to
      // unsigned, it would become a huge tint number.
      if (face.tint_index >= 0) {
        tint = LOAM_TRY(item_models::tint_color(tints, static_cast<std::uint32_t>(face.tint_index), key, colormap));
      }
      const Shared<Sprite> sprite =
          LOAM_TRY(item_sprites::load_item_sprite(loader.resources, loader.sprites, face.texture.sprite));
      if (needs_glint) {
        const AtlasPlacement placement = item_atlas_placement(loader, face.texture.sprite);
        if (model.quad_placements) model.quad_placements->push_back(placement);
        add_glint_sprite(model, sprite, placement);
      }
      model.quads.push_back(ItemQuad{sprite->image, face.vertices, normal_of(face.face), vec_of(tint), 0});
    }
  }
  if (model.quads.empty()) return fail("item uses an unsupported or empty model");

  // Only a model with exactly one layer qualifies. Stacked layers may show different sprites in
  // different pixels, so one rectangle cannot describe their icon.
  if (model.layers.size() == 1 && display.gui_light == GuiLight::Front && is_identity(model.display[kGuiDisplay])) {
    model.flat_placement = model.layers.front().placement;
  }
  // A missing particle texture is no error. Generated items fall back to the sprite of their first
  // layer, and the check for layers matters because a special leaf can have a generated base and
  // no layers.
  if (auto particle = BlockModel::resolve_texture(resolved.document, "particle")) {
    model.particle = load_particle_sprite(loader, particle->sprite);
  }
  if (!model.particle && resolved.generated && !model.layers.empty()) model.particle = model.layers.front().sprite;
  model.glint = needs_glint;
  model.gui_light_side = display.gui_light == GuiLight::Side;
  return model;
}

namespace {

// The compass definitions go to the main thread, which compares the leaves of needle angles itself.
void send_compass_definition(ItemModelLoader& loader, const ItemModelKey& key,
                             Sender<ItemDefinitionMessage>& definitions) {
  if (key.item != "voxelmoor:compass" && key.item != "voxelmoor:recovery_compass") return;
  const auto id = ResourceId::parse(key.item);
  if (!id) return;
  const auto bytes = loader.resources.read_asset(id->asset_path("items", "json"));
  if (!bytes || !*bytes) return;
  auto document = json_record::parse_value(**bytes);
  if (!document) return;
  (void)definitions.send(ItemDefinitionMessage{key.item, Shared<nlohmann::json>::make(std::move(*document))});
}

}  // namespace

// Runs until no more requests come or the results can no longer be delivered.
void item_model_loader_main(BreakableLock<ItemModelLoader>& state, ItemModelLoaderEnds ends) {
  while (auto key = ends.requests.recv()) {
    std::optional<ItemModel> loaded;
    // If the lock cannot be taken, `loaded` stays empty and the key is answered without a model.
    if (auto guard = state.lock()) {
      if (auto model = load_item_models(**guard, *key)) loaded = std::move(*model);
      // Sent whether or not the model loaded, and ahead of the answer for the same key. It has to
      // come before `key` is moved into the answer.
      send_compass_definition(**guard, *key, ends.definitions);
    }
    LoadedItemModel answer{std::move(*key), std::nullopt};
    if (loaded) {
      // A model whose icon cannot be drawn, such as one with more than 8192 quads, is still
      // delivered, just without an icon.
      if (auto icon = item_gui::render_icons(*loaded, loaded->glint)) {
        loaded->icon = Shared<GuiImage>::make(std::move(icon->icon));
        if (icon->glint_map) loaded->glint_map = Shared<GlintUvMap>::make(*icon->glint_map);
      }
      // The placements have served their purpose once the icon is drawn. They are dropped before
      // the size estimate, which in turn must precede the move of the model into shared ownership.
      loaded->quad_placements.reset();
      const std::uint64_t bytes = item_models::estimated_bytes(*loaded);
      answer.model = std::pair{Shared<ItemModel>::make(std::move(*loaded)), bytes};
    }
    if (!ends.results.send(std::move(answer))) return;
  }
}

}  // namespace loam
