#include "gui/menu_assets.h"

#include <fmt/format.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <system_error>

#include "core/utf8.h"
#include "gamedata/client/textures.h"
#include "gui/asset_documents.h"
#include "gui/panorama.h"
#include "gui/resource_pack.h"
#include "platform/fs.h"
#include "platform/thread.h"
#include "resources/bounded_file.h"
#include "resources/json_record.h"

namespace loam {

GuiAssets::GuiAssets() = default;
GuiAssets::~GuiAssets() = default;
GuiAssets::GuiAssets(GuiAssets&&) noexcept = default;
GuiAssets& GuiAssets::operator=(GuiAssets&&) noexcept = default;
GuiAssets::GuiAssets(const GuiAssets&) = default;
GuiAssets& GuiAssets::operator=(const GuiAssets&) = default;

using asset_documents::member;
using asset_documents::read_with_index_fallback;
using nlohmann::json;

bool options_left_handed(std::string_view options_text) {
  while (true) {
    const std::size_t end = options_text.find('\n');
    const std::string_view line = options_text.substr(0, end);
    if (line.starts_with("mainHand:")) {
      const std::string_view value = line.substr(9);
      const auto parsed =
          json_record::parse_value(std::span(reinterpret_cast<const std::uint8_t*>(value.data()), value.size()));
      return parsed && parsed->is_string() && parsed->get_ref<const std::string&>() == "left";
    }
    if (end == std::string_view::npos) return false;
    options_text.remove_prefix(end + 1);
  }
}

namespace {

constexpr std::string_view kTextures = "assets/voxelmoor/textures/";
// "options.txt" is a small file; anything this large is not the game's and is read as empty.
constexpr std::uint64_t kMaxOptionsBytes = 1024 * 1024;


std::string texture_path(std::string_view relative) { return fmt::format("{}{}", kTextures, relative); }

Result<GuiImage> read_texture(const GameResources& resources, std::string_view relative) {
  return read_gui_image(resources, texture_path(relative));
}

// A container texture of at least 256 by 256 pixels.
Result<GuiImage> read_container(const GameResources& resources, std::string_view relative, std::string_view invalid) {
  GuiImage image = LOAM_TRY(read_texture(resources, relative));
  if (image.width < 256 || image.height < 256) return fail(std::string(invalid));
  return image;
}

GuiImage container_panel(const GuiImage& image) {
  return crop_image(image, 0, 0, image.width * 176 / 256, image.height * 166 / 256);
}

// The top rows of a chest texture over its inventory rows, `top` rows high.
GuiImage chest_panel(const GuiImage& image, std::uint32_t top) {
  const std::uint32_t w = image.width * 176 / 256;
  const std::uint32_t f = image.height * 96 / 256;
  const std::uint32_t y0 = image.height * 126 / 256;
  GuiImage panel = GuiImage::blank(w, top + f);
  const std::uint32_t copy_width = std::min(image.width, w);
  copy_image(panel, crop_image(image, 0, 0, copy_width, std::min(image.height, top)), 0, 0);
  copy_image(panel, crop_image(image, 0, y0, copy_width, std::min(image.height - y0, f)), 0, top);
  return panel;
}

// A title-screen file: from the packs, else from the asset index.
Result<GuiImage> read_title_asset(const GameResources& resources, const AssetIndex& index, const GameFolder& folder,
                                  std::string_view name) {
  const Bytes bytes = LOAM_TRY(
      read_with_index_fallback(resources.read_asset_in_packs(fmt::format("assets/{}", name)), index, folder, name));
  return with_context(decode_png_rgba(bytes), [&] { return fmt::format("Invalid Voxelmoor asset: {}", name); });
}

struct Glint {
  GuiImage image;
  bool blur = false;
  bool clamp = false;
};

Result<Glint> read_glint(const GameResources& resources) {
  const auto read = LOAM_TRY(resources.read_asset_metadata(texture_path("misc/enchanted_glint_item.png")));
  if (!read) return fail("Missing enchanted item glint texture");
  Glint glint{LOAM_TRY(with_context(decode_png_rgba(read->asset), "Invalid enchanted item glint texture"))};
  if (glint.image.empty()) return fail("Empty enchanted item glint texture");
  if (read->metadata) {
    const json document =
        LOAM_TRY(with_context(json_record::parse_value(*read->metadata), "Invalid enchanted item glint metadata"));
    const json* texture = member(document, "texture");
    auto flag = [&](std::string_view key) {
      const json* value = texture == nullptr ? nullptr : member(*texture, key);
      return value != nullptr && value->is_boolean() && value->get<bool>();
    };
    glint.blur = flag("blur");
    glint.clamp = flag("clamp");
  }
  return glint;
}

// "options.txt" as text; empty when it is absent, unreadable, too large or not UTF-8.
std::string read_options_text(const std::filesystem::path& game_folder) {
  auto bytes = bounded_file::read_at_most(game_folder / "options.txt", kMaxOptionsBytes + 1);
  if (!bytes || bytes->size() > kMaxOptionsBytes) return {};
  std::string text(bytes->begin(), bytes->end());
  if (!is_valid_utf8(text)) return {};
  return text;
}

template <typename Fields, typename Read>
Result<void> read_each(Fields fields, Read&& read) {
  for (auto& [name, field] : fields) *field = LOAM_TRY(read(name));
  return {};
}

}  // namespace

namespace menu_assets {

Result<void> load_documents(GuiAssets& assets, const GameResources& resources, const AssetIndex& index,
                            const std::filesystem::path& game_folder, const std::optional<std::string>& language_code,
                            bool force_unicode_font, bool japanese_glyph_variants) {
  const GameFolder folder{game_folder};
  auto unifont = load_unifont(resources, index, folder, force_unicode_font, japanese_glyph_variants);
  if (force_unicode_font || japanese_glyph_variants) {
    assets.unifont = LOAM_TRY(std::move(unifont));
    if (assets.unifont.empty()) return fail("The selected font has no glyphs");
  } else if (unifont) {
    assets.unifont = std::move(*unifont);
  }

  const std::string options_text = read_options_text(game_folder);
  assets.chat_options = chat_options_from_options_txt(options_text);
  assets.left_handed = options_left_handed(options_text);

  if (auto document = index.read_object(folder, "pack.tdmeta")) read_language_definitions(assets.languages, *document);
  for (auto& metadata : resources.find_pack_metadata()) {
    if (metadata && *metadata) read_language_definitions(assets.languages, **metadata);
  }
  const std::string language_options = language_code ? fmt::format("lang:{}", *language_code) : options_text;
  assets.language_code = game_options_language(language_options, assets.languages);

  const NamespaceSet namespaces = LOAM_TRY(resources.asset_namespaces());
  assets.language_table = LOAM_TRY(load_language_table(resources, namespaces, assets.language_code, index, folder));

  assets.player_skin = Shared<PlayerSkin>::make(LOAM_TRY(load_player_skins(resources, std::nullopt)));
  assets.force_unicode_font = force_unicode_font;
  assets.japanese_glyph_variants = japanese_glyph_variants;
  return {};
}

}  // namespace menu_assets

Result<GuiAssets> load_menu_assets(const std::filesystem::path& game_folder,
                                   const std::vector<std::filesystem::path>& resource_packs,
                                   const std::optional<std::string>& language_code, bool force_unicode_font,
                                   bool japanese_glyph_variants) {
  const GameFolder folder{game_folder};
  GameResources resources = LOAM_TRY(GameResources::open(folder));
  for (const auto& pack : resource_packs) LOAM_TRY(resources.open_pack(pack));

  GuiAssets assets;
  RecipeBookSprites& book = assets.recipe_book;
  auto sprite_in = [&](std::string_view folder_name) {
    return [&resources, folder_name](std::string_view name) {
      return load_gui_sprite(resources, fmt::format("{}gui/sprites/{}/{}.png", kTextures, folder_name, name));
    };
  };
  auto image_in = [&](std::string_view folder_name) {
    return [&resources, folder_name](std::string_view name) {
      return read_gui_image(resources, fmt::format("{}gui/sprites/{}/{}.png", kTextures, folder_name, name));
    };
  };
  using SpriteField = std::pair<std::string_view, GuiSprite*>;
  using ImageField = std::pair<std::string_view, GuiImage*>;

  LOAM_TRY(read_each(
      std::array{SpriteField{"overlay_recipe", &book.overlay_recipe},
                 SpriteField{"crafting_overlay", &book.crafting_overlay},
                 SpriteField{"crafting_overlay_highlighted", &book.crafting_overlay_highlighted},
                 SpriteField{"crafting_overlay_disabled", &book.crafting_overlay_disabled},
                 SpriteField{"crafting_overlay_disabled_highlighted", &book.crafting_overlay_disabled_highlighted}},
      sprite_in("recipe_book")));
  LOAM_TRY(read_each(
      std::array{SpriteField{"slider", &assets.slider}, SpriteField{"slider_highlighted", &assets.slider_highlighted},
                 SpriteField{"slider_handle", &assets.slider_handle},
                 SpriteField{"slider_handle_highlighted", &assets.slider_handle_highlighted},
                 SpriteField{"scroller", &assets.scroller},
                 SpriteField{"scroller_background", &assets.scroller_background}},
      sprite_in("widget")));
  assets.hud = LOAM_TRY(load_hud_sprites(resources));
  LOAM_TRY(read_each(
      std::array{SpriteField{"background", &assets.tooltip_background}, SpriteField{"frame", &assets.tooltip_frame}},
      sprite_in("tooltip")));

  Glint glint = LOAM_TRY(read_glint(resources));
  assets.enchanted_glint = std::move(glint.image);

  assets.ascii_font_sheet = LOAM_TRY(read_texture(resources, "font/ascii.png"));
  if (assets.ascii_font_sheet.width < 128 || assets.ascii_font_sheet.height < 128) {
    return fail("Invalid Voxelmoor font texture");
  }
  GuiImage nonlatin_sheet = LOAM_TRY(read_texture(resources, "font/nonlatin_european.png"));

  LOAM_TRY(read_each(std::array{ImageField{"gui/title/voxelmoor.png", &assets.title_logo},
                                ImageField{"gui/title/edition.png", &assets.title_edition},
                                ImageField{"gui/sprites/widget/button.png", &assets.button},
                                ImageField{"gui/sprites/widget/button_highlighted.png", &assets.button_highlighted},
                                ImageField{"gui/sprites/widget/button_disabled.png", &assets.button_disabled},
                                ImageField{"gui/menu_background.png", &assets.menu_background},
                                ImageField{"misc/unknown_pack.png", &assets.unknown_pack},
                                ImageField{"gui/sprites/transferable_list/select.png", &assets.pack_select},
                                ImageField{"gui/sprites/transferable_list/unselect.png", &assets.pack_unselect},
                                ImageField{"gui/sprites/hud/hotbar.png", &assets.hotbar},
                                ImageField{"gui/sprites/hud/hotbar_selection.png", &assets.hotbar_selection},
                                ImageField{"gui/sprites/hud/hotbar_offhand_left.png", &assets.hotbar_offhand_left},
                                ImageField{"gui/sprites/hud/hotbar_offhand_right.png", &assets.hotbar_offhand_right}},
                     [&](std::string_view relative) { return read_texture(resources, relative); }));

  const GuiImage inventory =
      LOAM_TRY(read_container(resources, "gui/container/inventory.png", "Invalid inventory texture"));
  assets.inventory = container_panel(inventory);
  const GuiImage crafting =
      LOAM_TRY(read_container(resources, "gui/container/crafting_table.png", "Invalid crafting table texture"));
  assets.crafting_table = container_panel(crafting);
  const GuiImage chest = LOAM_TRY(read_container(resources, "gui/container/generic_54.png", "Invalid chest texture"));
  assets.chest_small = chest_panel(chest, chest.height * 71 / 256);
  assets.chest_large = chest_panel(chest, chest.height * 125 / 256);

  LOAM_TRY(read_each(std::array{ImageField{"button", &assets.recipe_book_button},
                                ImageField{"button_highlighted", &assets.recipe_book_button_highlighted}},
                     image_in("recipe_book")));
  const GuiImage book_texture =
      LOAM_TRY(read_container(resources, "gui/recipe_book.png", "Invalid recipe book texture"));
  {
    const std::uint32_t x = book_texture.width / 256, y = book_texture.height / 256;
    book.book = crop_image(book_texture, x, y, std::min(book_texture.width - x, book_texture.width * 147 / 256),
                           std::min(book_texture.height - y, book_texture.height * 166 / 256));
  }
  book.compass = LOAM_TRY(read_texture(resources, "item/compass_00.png"));
  LOAM_TRY(read_each(std::array{ImageField{"tab", &book.tab}, ImageField{"tab_selected", &book.tab_selected},
                                ImageField{"slot_craftable", &book.slot_craftable},
                                ImageField{"slot_uncraftable", &book.slot_uncraftable},
                                ImageField{"slot_many_craftable", &book.slot_many_craftable},
                                ImageField{"slot_many_uncraftable", &book.slot_many_uncraftable},
                                ImageField{"filter_enabled", &book.filter_enabled},
                                ImageField{"filter_enabled_highlighted", &book.filter_enabled_highlighted},
                                ImageField{"filter_disabled", &book.filter_disabled},
                                ImageField{"filter_disabled_highlighted", &book.filter_disabled_highlighted},
                                ImageField{"page_forward", &book.page_forward},
                                ImageField{"page_forward_highlighted", &book.page_forward_highlighted},
                                ImageField{"page_backward", &book.page_backward},
                                ImageField{"page_backward_highlighted", &book.page_backward_highlighted}},
                     [&](std::string_view name) { return read_recipe_book_image(resources, name); }));

  LOAM_TRY(
      read_each(std::array{ImageField{"block/grass_block_top.png", &assets.grass_block_top},
                           ImageField{"block/grass_block_side.png", &assets.grass_block_side},
                           ImageField{"block/dirt.png", &assets.dirt}, ImageField{"block/stone.png", &assets.stone},
                           ImageField{"block/stone_bricks.png", &assets.stone_bricks},
                           ImageField{"block/cobblestone.png", &assets.cobblestone},
                           ImageField{"entity/experience/experience_orb.png", &assets.experience_orb}},
                [&](std::string_view relative) { return read_texture(resources, relative); }));

  assets.wood_textures.reserve(menu_assets::kWoodNames.size() * 4);
  for (std::string_view name : menu_assets::kWoodNames) {
    for (const std::string& file : block_textures::log_files(name)) {
      assets.wood_textures.push_back(LOAM_TRY(read_texture(resources, fmt::format("block/{}", file))));
    }
  }
  assets.ground_textures.reserve(menu_assets::kGroundFiles.size());
  for (std::string_view file : menu_assets::kGroundFiles) {
    assets.ground_textures.push_back(LOAM_TRY(read_texture(resources, fmt::format("block/{}", file))));
  }
  for (int stage = 0; stage < 10; ++stage) {
    const std::string path = texture_path(fmt::format("block/destroy_stage_{}.png", stage));
    GuiImage image = LOAM_TRY(read_gui_image(resources, path));
    if (image.width == 0 || image.width != image.height) return fail(fmt::format("Invalid breaking texture {}", path));
    assets.destroy_stages.push_back(std::move(image));
  }

  if (auto document = LOAM_TRY(resources.read_asset("assets/voxelmoor/font/include/default.json"))) {
    if (auto font = load_bitmap_fonts(std::move(nonlatin_sheet), std::move(*document))) {
      assets.bitmap_font = std::move(*font);
    }
  }

  const AssetIndex index = LOAM_TRY(AssetIndex::load(folder));
  for (std::size_t face = 0; face < kPanoramaFaceCount; ++face) {
    assets.panorama_faces.push_back(LOAM_TRY(read_title_asset(
        resources, index, folder, fmt::format("voxelmoor/textures/gui/title/background/panorama_{}.png", face))));
  }
  LOAM_TRY(panorama::validate_faces(assets.panorama_faces));
  assets.panorama_overlay = LOAM_TRY(
      read_title_asset(resources, index, folder, "voxelmoor/textures/gui/title/background/panorama_overlay.png"));
  if (assets.panorama_overlay.empty()) return fail("Empty Voxelmoor panorama overlay");

  LOAM_TRY(menu_assets::load_documents(assets, resources, index, game_folder, language_code, force_unicode_font,
                                       japanese_glyph_variants));
  auto trims = load_trim_definitions(resources);
  if (!trims) {
    platform::write_stderr_line("cannot load trim registry: " + trims.error().to_string());
    trims = TrimRegistry{};
  }
  assets.trims = Shared<TrimRegistry>::make(std::move(*trims));
  if (auto items = resources.item_registry()) assets.item_registry = Shared<ItemRegistry>::make(std::move(*items));
  // Tooltips then show enchantments without descriptions or order; the menu has nothing to report it in.
  auto tooltips = enchantment_json::load_tooltip_order(resources);
  assets.enchantment_tooltips =
      Shared<EnchantmentTooltips>::make(tooltips ? std::move(*tooltips) : EnchantmentTooltips{});
  // The create-world screen offers no presets when they cannot be read; that is not worth a message.
  if (auto presets = world_presets::load(resources)) assets.world_presets = std::move(*presets);

  assets.game_folder = game_folder;
  assets.resource_packs = resource_packs;
  assets.glint_blur = glint.blur;
  assets.glint_clamp = glint.clamp;
  return assets;
}

namespace asset_loader {

void run_menu_load(AssetLoadRequest request) {
  for (const auto& pack : request.resource_packs) {
    if (auto checked = resource_pack::validate(pack); !checked) {
      request.reply.send(std::unexpected(std::move(checked).error()));
      return;
    }
  }
  run_reload(std::move(request));
}

void run_reload(AssetLoadRequest request) {
  // A superseded request's receiver is gone; the result is then dropped with the channel.
  request.reply.send(load_menu_assets(request.game_folder, request.resource_packs, request.language_code,
                                      request.force_unicode_font, request.japanese_glyph_variants));
}

Result<void> start_reload(std::string_view thread_name, AssetLoadRequest request) {
  auto task = std::make_shared<AssetLoadRequest>(std::move(request));
  try {
    platform::spawn_program_worker(std::string(thread_name), [task] {
      Result<GuiAssets> loaded = load_menu_assets(task->game_folder, task->resource_packs, task->language_code,
                                                  task->force_unicode_font, task->japanese_glyph_variants);
      // The result crosses to another thread as plain text, chain and all.
      if (!loaded) loaded = std::unexpected(Error::msg(loaded.error().to_string()));
      // A receiver that has gone (the reload was superseded) only drops the result.
      task->reply.send(std::move(loaded));
    });
  } catch (const std::system_error& e) {
    return fail(fmt::format("cannot start {} thread: {}", thread_name, e.what()));
  }
  return {};
}

}  // namespace asset_loader

std::vector<const GuiImage*> GuiAssets::images_for_upload() const {
  std::vector<const GuiImage*> images{&grass_block_top, &grass_block_side, &dirt, &stone, &stone_bricks, &cobblestone};
  images.reserve(images.size() + wood_textures.size() + ground_textures.size());
  for (const GuiImage& image : wood_textures) images.push_back(&image);
  for (const GuiImage& image : ground_textures) images.push_back(&image);
  return images;
}

}  // namespace loam
