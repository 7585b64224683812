#pragma once

// The GUI asset set that every 2D screen draws with, and the loader that builds the whole set in
// one pass from the game folder and the selected packs.

#include <array>
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/channel.h"
#include "core/error.h"
#include "core/shared.h"
#include "gamedata/dimensions/world_presets.h"
#include "gamedata/enchantments/enchantment_tooltips.h"
#include "gui/bitmap_font.h"
#include "gui/chat_options.h"
#include "gui/equipment_models.h"
#include "gui/gui_image.h"
#include "gui/gui_sprite.h"
#include "gui/hud_sprites.h"
#include "gui/language.h"
#include "gui/player_skin.h"
#include "gui/unifont.h"
#include "resources/asset_index.h"
#include "resources/game_resources.h"

namespace loam {

struct RecipeBookSprites {
  GuiImage book;
  GuiImage compass;
  GuiImage tab, tab_selected, slot_craftable, slot_uncraftable, slot_many_craftable, slot_many_uncraftable;
  GuiSprite overlay_recipe, crafting_overlay, crafting_overlay_highlighted, crafting_overlay_disabled,
      crafting_overlay_disabled_highlighted;
  GuiImage filter_enabled, filter_enabled_highlighted, filter_disabled, filter_disabled_highlighted;
  GuiImage page_forward, page_forward_highlighted, page_backward, page_backward_highlighted;
};

inline constexpr std::size_t kPanoramaFaceCount = 6;

// The GUI asset set, built whole by the loader and shared read-only afterwards (through
// `Shared<GuiAssets>`, whose identity tells the menu renderers that the set changed).
struct GuiAssets {
  // Out of line: compiled once rather than in every file that holds one.
  GuiAssets();
  ~GuiAssets();
  GuiAssets(GuiAssets&&) noexcept;
  GuiAssets& operator=(GuiAssets&&) noexcept;
  GuiAssets(const GuiAssets&);
  GuiAssets& operator=(const GuiAssets&);

  std::filesystem::path game_folder;
  std::vector<std::filesystem::path> resource_packs;
  GuiImage ascii_font_sheet;
  BitmapFont bitmap_font;
  GuiImage title_logo;
  GuiImage title_edition;
  GuiImage button, button_highlighted, button_disabled;
  GuiSprite slider, slider_highlighted, slider_handle, slider_handle_highlighted, scroller, scroller_background;
  GuiImage menu_background;
  GuiImage unknown_pack;
  GuiImage pack_select, pack_unselect;
  GuiImage hotbar, hotbar_selection, hotbar_offhand_left, hotbar_offhand_right;
  HudSprites hud;
  GuiSprite tooltip_background, tooltip_frame;
  GuiImage inventory;
  GuiImage crafting_table;
  GuiImage chest_small, chest_large;
  GuiImage recipe_book_button, recipe_book_button_highlighted;
  RecipeBookSprites recipe_book;
  GuiImage grass_block_top, grass_block_side, dirt, stone, stone_bricks, cobblestone;
  GuiImage experience_orb;
  GuiImage enchanted_glint;
  std::vector<GuiImage> wood_textures;
  std::vector<GuiImage> ground_textures;
  std::vector<GuiImage> destroy_stages;
  std::vector<GuiImage> panorama_faces;
  GuiImage panorama_overlay;
  std::string language_code = "en_us";
  ChatOptions chat_options;
  Shared<TrimRegistry> trims;
  Shared<PlayerSkin> player_skin;
  Shared<ItemRegistry> item_registry;                // empty when the client archive's registry cannot be built
  Shared<EnchantmentTooltips> enchantment_tooltips;  // no entries when the data cannot be read
  std::optional<WorldPresets> world_presets;         // absent when the presets cannot be read
  UnifontGlyphs unifont;
  LanguageTable language_table;
  std::map<std::string, LanguageDefinition> languages;
  bool force_unicode_font = false;
  bool japanese_glyph_variants = false;
  bool left_handed = false;
  bool glint_blur = false;
  bool glint_clamp = false;

  // What a play window's renderer uploads as textures, in its fixed order: the six block images,
  // then the wood and the ground textures.
  std::vector<const GuiImage*> images_for_upload() const;
};

namespace menu_assets {

// The wood families whose log textures (side and top, plain and stripped) the loader reads, in order.
inline constexpr std::array kWoodNames = {"oak_log",      "spruce_log",   "birch_log",  "jungle_log",   "acacia_log",
                                   "dark_oak_log", "mangrove_log", "cherry_log", "pale_oak_log", "bamboo_block",
                                   "crimson_stem", "warped_stem",  "poplar_log"};
// The ground and ore block textures the loader reads, in order.
inline constexpr std::array kGroundFiles = {"coarse_dirt.png",
                                     "rooted_dirt.png",
                                     "podzol_top.png",
                                     "podzol_side.png",
                                     "mycelium_top.png",
                                     "mycelium_side.png",
                                     "dirt_path_top.png",
                                     "dirt_path_side.png",
                                     "farmland.png",
                                     "farmland_moist.png",
                                     "sand.png",
                                     "red_sand.png",
                                     "gravel.png",
                                     "hanging_roots.png",
                                     "coal_ore.png",
                                     "deepslate_coal_ore.png",
                                     "iron_ore.png",
                                     "deepslate_iron_ore.png",
                                     "copper_ore.png",
                                     "deepslate_copper_ore.png",
                                     "gold_ore.png",
                                     "deepslate_gold_ore.png",
                                     "diamond_ore.png",
                                     "deepslate_diamond_ore.png",
                                     "emerald_ore.png",
                                     "deepslate_emerald_ore.png",
                                     "lapis_ore.png",
                                     "deepslate_lapis_ore.png",
                                     "redstone_ore.png",
                                     "deepslate_redstone_ore.png",
                                     "nether_gold_ore.png",
                                     "nether_quartz_ore.png"};

// The part of a load that reads the packs' documents rather than their images: the unicode font, the
// options, the languages and the language table, and the player skin, into `assets` (whose language list
// is added to). The whole load reads them after the images, through the same resources and asset index.
Result<void> load_documents(GuiAssets& assets, const GameResources& resources, const AssetIndex& index,
                            const std::filesystem::path& game_folder, const std::optional<std::string>& language_code,
                            bool force_unicode_font, bool japanese_glyph_variants);

}  // namespace menu_assets

// The hand from the first "mainHand:" line: true only for the JSON string "left".
bool options_left_handed(std::string_view options_text);

Result<GuiAssets> load_menu_assets(const std::filesystem::path& game_folder,
                                   const std::vector<std::filesystem::path>& resource_packs,
                                   const std::optional<std::string>& language_code, bool force_unicode_font,
                                   bool japanese_glyph_variants);

// One asset load as a worker thread receives it; its result channel carries exactly one message.
struct AssetLoadRequest {
  Sender<Result<GuiAssets>> reply;
  std::vector<std::filesystem::path> resource_packs;
  std::filesystem::path game_folder;
  std::optional<std::string> language_code;
  bool force_unicode_font = false;
  bool japanese_glyph_variants = false;
};

namespace asset_loader {

// The menu's loader thread: checks every pack in list order, then loads; sends the one result.
void run_menu_load(AssetLoadRequest request);
// The in-game "language-reload" and "font-reload" threads: loads at once, without the pack check.
void run_reload(AssetLoadRequest request);

// Game menu and option pages.
inline constexpr std::string_view kLanguageReloadThread = "language-reload";
inline constexpr std::string_view kFontReloadThread = "font-reload";
// Starts an in-game reload on a thread of its own under `thread_name`; its one result is the new set
// or the load error, flattened to a single message that carries the whole chain. Fails only when the
// thread cannot be started.
Result<void> start_reload(std::string_view thread_name, AssetLoadRequest request);

}  // namespace asset_loader

}  // namespace loam
