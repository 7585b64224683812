#pragma once

// The GUI asset set that every 2D screen draws with, its records and its readers: PNG decoding,
// GUI sprites with their sidecars, the non-Latin bitmap font, the unihex font, the language table
// with the list of available languages, and the loader that builds the whole set in one pass.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/channel.h"
#include "core/error.h"
#include "core/shared.h"
#include "gui/chat_options.h"
#include "gui/equipment_models.h"
#include "resources/asset_index.h"
#include "resources/game_resources.h"

namespace loam {

// An 8-bit RGBA image, rows from the top, four bytes R, G, B, A per pixel, straight alpha.
struct GuiImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;

  // A transparent image of the given size.
  static GuiImage blank(std::uint32_t width, std::uint32_t height);
  // An image filled with one colour word (red in bits 0-7, alpha in bits 24-31).
  static GuiImage filled(std::uint32_t width, std::uint32_t height, std::uint32_t rgba);

  bool empty() const { return width == 0 || height == 0; }
  // The pixel at (x, y) read as a little-endian word: red in bits 0-7, alpha in bits 24-31.
  std::uint32_t rgba_at(std::uint32_t x, std::uint32_t y) const;
  std::uint8_t alpha_at(std::uint32_t x, std::uint32_t y) const { return pixels[(std::size_t{y} * width + x) * 4 + 3]; }
  void set_rgba(std::uint32_t x, std::uint32_t y, std::uint32_t rgba);
};

enum class GuiScalingKind : std::uint8_t { Stretch = 0, Tile = 1, NineSlice = 2 };

// How a GUI sprite fills a rectangle, in the sprite's own units as its sidecar declares them.
struct GuiScaling {
  GuiScalingKind kind = GuiScalingKind::Stretch;
  bool stretch_inner = false;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;

  static GuiScaling stretch() { return {}; }
  static GuiScaling tile(std::int32_t width, std::int32_t height) {
    return {GuiScalingKind::Tile, false, width, height, 0, 0, 0, 0};
  }
  static GuiScaling nine_slice(std::int32_t width, std::int32_t height, std::int32_t left, std::int32_t top,
                               std::int32_t right, std::int32_t bottom, bool stretch_inner) {
    return {GuiScalingKind::NineSlice, stretch_inner, width, height, left, top, right, bottom};
  }
};

struct GuiSprite {
  GuiImage image;
  GuiScaling scaling;
};

// One glyph of the non-Latin bitmap sheet: its 8 by 8 cell and its advance.
struct BitmapGlyph {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::int32_t advance = 0;
};

// The normalised non-Latin sheet (8-pixel cells) and its glyph map; empty: a 0 by 0 sheet, no glyphs.
struct BitmapFont {
  GuiImage sheet;
  std::unordered_map<std::uint32_t, BitmapGlyph> glyphs;
};

// A unihex glyph: 16 row masks in which bit (width - 1 - column) is an inked pixel.
struct UnifontGlyph {
  std::array<std::uint32_t, 16> rows{};
  std::uint32_t width = 0;
  std::uint32_t left = 0;
  std::uint32_t right = 0;

  // Fills `left` and `right` from the inked columns, as a glyph without a size override gets them.
  static UnifontGlyph from_rows(const std::array<std::uint32_t, 16>& rows, std::uint32_t width);
};

using UnifontGlyphs = std::unordered_map<std::uint32_t, UnifontGlyph>;

// Hashes keys and views alike, so that a lookup by `std::string_view` allocates nothing.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

// Translation key to display text, numeric placeholders already rewritten to '%s'.
using LanguageTable = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;

struct LanguageDefinition {
  std::string name;
  std::string region;
  bool bidirectional = false;
};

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

// The sprites of the heads-up display and the status-effect lists (read by `load_hud_sprites`).
struct HudSprites {
  // One icon per status effect, in the order of `hud_sprites::kEffectNames`.
  std::vector<GuiSprite> effect_icons;
  GuiSprite inventory_effect_background, inventory_effect_background_ambient;
  GuiSprite crosshair_attack_indicator_full, crosshair_attack_indicator_background, crosshair_attack_indicator_progress,
      hotbar_attack_indicator_background, hotbar_attack_indicator_progress;
  GuiSprite effect_background, effect_background_ambient;
  GuiSprite experience_bar_background, experience_bar_progress;
  GuiSprite armor_empty, armor_half, armor_full;
  GuiSprite heart_container, heart_container_hardcore, heart_full, heart_half, heart_hardcore_full, heart_hardcore_half,
      heart_poisoned_full, heart_poisoned_half, heart_poisoned_hardcore_full, heart_poisoned_hardcore_half,
      heart_absorbing_full, heart_absorbing_half, heart_absorbing_hardcore_full, heart_absorbing_hardcore_half;
  GuiSprite food_empty, food_full, food_half, food_empty_hunger, food_full_hunger, food_half_hunger;
  GuiSprite air, air_bursting, air_empty;
};

// One of the built-in player skins (read by `load_player_skins`): a square image whose side is a
// multiple of 64, and the arm model it is drawn with.
struct PlayerSkin {
  GuiImage image;
  bool slim = false;
};

// The GUI asset set, built whole by the loader and shared read-only afterwards (through
// `Shared<GuiAssets>`, whose identity tells the menu renderers that the set changed).
struct GuiAssets {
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
  Shared<ItemRegistry> item_registry;  // empty when the client archive's registry cannot be built
  UnifontGlyphs unifont;
  LanguageTable language_table;
  std::map<std::string, LanguageDefinition> languages;
  bool force_unicode_font = false;
  bool japanese_glyph_variants = false;
  bool left_handed = false;
  bool glint_blur = false;
  bool glint_clamp = false;
};

// ---- PNG decoding -------------------------------------------------------------------------------

// The most a GUI image may declare per side: a pack of tiny files that claim huge images must not
// be able to fill memory.
inline constexpr std::uint32_t kMaxGuiImageSide = 4096;
inline constexpr std::uint64_t kMaxGuiImageBytes = 512ull * 1024 * 1024;

// Decodes a PNG of any colour type and bit depth to 8-bit RGBA, refusing an image wider or taller
// than `max_side` or one whose decoded pixels would take more than `max_bytes`.
Result<GuiImage> decode_png_rgba(std::span<const std::uint8_t> bytes, std::uint32_t max_side = kMaxGuiImageSide,
                                 std::uint64_t max_bytes = kMaxGuiImageBytes);

// A cut-out of `image`; the rectangle must lie inside it.
GuiImage crop_image(const GuiImage& image, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);
// Copies `source` to (x, y) of `target`, replacing pixels and dropping what falls outside.
void copy_image(GuiImage& target, const GuiImage& source, std::uint32_t x, std::uint32_t y);

// ---- GUI images and sprites -----------------------------------------------------------------------

// A JSON integer (no fraction, no exponent) within the signed 32-bit range.
std::optional<std::int32_t> json_as_i32(const nlohmann::json& value);
// A JSON integer from 0 to 2^64 - 1.
std::optional<std::uint64_t> json_as_u64(const nlohmann::json& value);
// The scaling that a ".tdmeta" sidecar asks for; stretch for a sidecar that breaks any rule.
GuiScaling gui_scaling_from_sidecar(std::span<const std::uint8_t> sidecar);

// A plain image: the highest layer's file, decoded to RGBA. "Missing " or "Invalid image " and the path.
Result<GuiImage> read_gui_image(const GameResources& resources, std::string_view path);
// The image with the scaling of the sidecar found at or above the image's own layer.
Result<GuiSprite> load_gui_sprite(const GameResources& resources, std::string_view path);
Result<GuiSprite> load_widget_sprite(const GameResources& resources, std::string_view name);
// `name` may hold a sub-folder ("heart/full").
Result<GuiSprite> load_hud_sprite(const GameResources& resources, std::string_view name);
Result<GuiImage> read_recipe_book_image(const GameResources& resources, std::string_view name);

// ---- Bitmap font ----------------------------------------------------------------------------------

inline constexpr std::size_t kMaxFontGridCells = 1024;
inline constexpr std::string_view kNonLatinFontFile = "voxelmoor:font/nonlatin_european.png";

// The non-Latin sheet, normalised to 8-pixel cells, and its glyph map from the provider document.
Result<BitmapFont> load_bitmap_fonts(GuiImage sheet, std::vector<std::uint8_t> document);

// ---- Unihex font ----------------------------------------------------------------------------------

struct SizeOverride {
  std::uint32_t from = 0;
  std::uint32_t to = 0;
  std::uint32_t left = 0;
  std::uint32_t right = 0;
};

// Each ".hex" entry of a unifont archive is read up to this declared size...
inline constexpr std::uint64_t kMaxUnihexEntryBytes = 16 * 1024 * 1024;
// ...and all entries of one archive together up to this many bytes of text.
inline constexpr std::uint64_t kMaxUnihexArchiveBytes = 64 * 1024 * 1024;

std::optional<SizeOverride> parse_size_override(const nlohmann::json& element);
// The glyph lines of one provider's text; lines that break a rule are skipped.
UnifontGlyphs parse_unihex(std::string_view text, std::span<const SizeOverride> overrides);
// The glyphs of a unihex archive (a ZIP of ".hex" entries).
Result<UnifontGlyphs> read_unihex_archive(std::span<const std::uint8_t> zip, std::span<const SizeOverride> overrides);
// Every unihex provider of "unifont.json" that the two font options select, merged first come first kept.
Result<UnifontGlyphs> load_unifont(const GameResources& resources, const AssetIndex& index, const GameFolder& folder,
                                   bool force_unicode_font, bool japanese_glyph_variants);

// ---- Languages ------------------------------------------------------------------------------------

using LanguageList = std::map<std::string, LanguageDefinition>;

inline constexpr std::string_view kDefaultLanguage = "en_us";
inline constexpr std::size_t kMaxLanguageCodeChars = 16;

// A code the game's options would accept: a to z, 0 to 9, "-", ".", "/", "_", no empty, "." or ".." part.
bool is_usable_language_code(std::string_view code);
// Adds the "language" section of one pack metadata document; a document with one bad entry adds nothing.
void read_language_definitions(LanguageList& languages, std::span<const std::uint8_t> document);
// The code named by the first "lang:" line, when usable and available; "en_us" otherwise.
std::string game_options_language(std::string_view options_text, const LanguageList& languages);
// "%d", "%.2f", "%2$d" become "%s", "%s", "%2$s"; texts without a percent sign come back unchanged.
std::string rewrite_placeholders(std::string text);
// Inserts one language file's entries; a file that is not an object of strings, numbers and booleans
// adds nothing. Returns whether the layer was applied.
bool apply_language_layer(LanguageTable& table, std::span<const std::uint8_t> bytes);
Result<LanguageTable> load_language_table(const GameResources& resources, const NamespaceSet& namespaces,
                                          std::string_view code, const AssetIndex& index, const GameFolder& folder);

// ---- The loader -----------------------------------------------------------------------------------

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

}  // namespace asset_loader

}  // namespace loam
