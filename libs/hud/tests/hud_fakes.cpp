/*
 * Stands in for the renderer and the item system in the HUD tests and builds the picture set they
 * draw with. The render target keeps what it is handed instead of drawing it, and a test reads its
 * public fields afterwards. The item presenter makes up an icon for an id on first request and
 * logs the requests, so both pixels and calls can be checked. hud_test_assets takes its colours
 * from one Palette in sequence, so the order of its lines decides which image gets which colour;
 * read expected colours from the assets rather than writing them as numbers.
 */
#include "hud/tests/hud_fakes.h"

#include <algorithm>

namespace loam::testing {

Result<void> RecordingRenderTarget::update_gui_scale_uniform(std::uint32_t scale) {
  scales.push_back(scale);
  return {};
}

Result<void> RecordingRenderTarget::upload_hud_before_blur(const Canvas& backdrop) {
  // Stored as a copy, so the record outlives the caller's canvas, and uploads can be counted.
  backdrops.push_back(backdrop);
  return {};
}

// Keeps whether images came along and the canvas size, not the images themselves.
Result<void> RecordingRenderTarget::upload_attack_indicators(const std::optional<std::pair<Canvas, Canvas>>& images,
                                                             std::uint32_t canvas_width, std::uint32_t canvas_height) {
  indicators.push_back({images.has_value(), canvas_width, canvas_height});
  return {};
}

Result<void> RecordingRenderTarget::upload_overlay(const Canvas& canvas, bool screen_open) {
  // The exchange clears fail_overlay, so one request fails one upload and the next succeeds. The
  // failed canvas is not recorded.
  if (fail_overlay) return std::unexpected(Error::msg(*std::exchange(fail_overlay, std::nullopt)));
  overlays.push_back({canvas, screen_open});
  return {};
}

// Nothing here takes entries off the queue; the test has to. With 4 waiting, a fifth request is
// not queued but leaves an error outcome, which the next take_screenshot_outcomes hands over.
void RecordingRenderTarget::queue_frame_screenshot(const std::filesystem::path& game_folder) {
  if (screenshot_queue.size() >= 4) {
    outcomes.push_back({std::unexpected(Error::msg("screenshot queue is full")), {}});
    return;
  }
  screenshot_queue.push_back(game_folder);
}

// Each list replaces the one before, and the partial tick is dropped.
void RecordingRenderTarget::set_particle_billboards(std::vector<ParticleBillboard> list, IVec3 origin, float) {
  billboards = std::move(list);
  billboard_origin = origin;
}

// The call is counted before the failure check, so a failed one still shows in item_pass_calls. It
// leaves the lists and the origin of the last good call in place.
Result<void> RecordingRenderTarget::prepare_item_passes(const ItemPassInput& input) {
  ++item_pass_calls;
  if (fail_item_passes) return std::unexpected(Error::msg(*std::exchange(fail_item_passes, std::nullopt)));
  // assign copies the elements and replaces the earlier ones, so the record does not depend on the
  // caller's storage.
  item_pass_items.assign(input.items.begin(), input.items.end());
  item_pass_origin = input.origin;
  item_models.assign(input.item_models.begin(), input.item_models.end());
  block_models.assign(input.block_models.begin(), input.block_models.end());
  return {};
}

// Runs 32-bit FNV-1a over the bytes of the id, keeps the low 24 bits as the colour and forces
// alpha to opaque. The same id gives the same colour in each run, so tests work out the expected
// pixel with this function. Two ids can in principle share a colour.
std::uint32_t FakeItemPresenter::icon_colour(const std::string& id) {
  std::uint32_t hash = 2166136261u;
  // The cast stops a byte of 0x80 or above from being sign-extended where char is signed, which
  // would make the hash differ between platforms.
  for (const char c : id) hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
  return (hash & 0x00FFFFFFu) | 0xFF000000u;
}

// The visitor returns true to end the walk; documents after that one are not offered.
void FakeItemPresenter::visit_model_documents(const std::function<bool(const nlohmann::json&)>& visit) const {
  for (const auto& document : documents) {
    if (visit(*document)) return;
  }
}

// The request is logged first, so ids that get no model show up too. ids_without_model beats an
// entry in models. Otherwise a missing model is made once and kept, so later calls return the same
// shared one. The seed is logged but does not change the result.
std::optional<Shared<ItemModel>> FakeItemPresenter::stack_model(const ItemStack& stack, std::uint32_t seed) {
  model_requests.emplace_back(stack.id, seed);
  if (std::ranges::find(ids_without_model, stack.id) != ids_without_model.end()) return std::nullopt;
  auto it = models.find(stack.id);
  if (it == models.end()) {
    ItemModel model;
    model.icon = Shared<GuiImage>::make(GuiImage::filled(16, 16, icon_colour(stack.id)));
    it = models.emplace(stack.id, Shared<ItemModel>::make(std::move(model))).first;
  }
  return it->second;
}

std::vector<TooltipLine> FakeItemPresenter::item_tooltip(const ItemStack& stack, const GuiAssets&,
                                                         const std::optional<AttackBases>&) {
  return {TooltipLine{TextSpan{stack.id, TextStyle{}}}};
}

// Draws nothing; a test sees the call through the counter and the copy of the worn layers.
void FakeItemPresenter::draw_inventory_preview(Canvas&, const GuiAssets&, std::int32_t, std::int32_t, std::int32_t,
                                               std::int32_t, std::uint64_t, const std::optional<Shared<ItemModel>>&,
                                               const std::optional<Shared<ItemModel>>&,
                                               const WornEquipmentLayers& worn) {
  ++previews_drawn;
  last_worn = worn;
}

// May be called without a notice, which does not count.
void FakeItemPresenter::draw_locked_notice(Canvas&, const GuiAssets&, const LockNotice* notice, std::uint64_t) {
  if (notice != nullptr) ++notices_drawn;
}

namespace {

class Palette {
 public:
  GuiImage image(std::uint32_t width, std::uint32_t height) { return GuiImage::filled(width, height, next()); }
  GuiSprite sprite(std::uint32_t width, std::uint32_t height) { return {image(width, height), GuiScaling::stretch()}; }
  // Only the top-left pixel is coloured, so overlapping icons stay apart in a picture.
  GuiSprite marker(std::uint32_t width, std::uint32_t height) {
    GuiImage image = GuiImage::blank(width, height);
    image.set_rgba(0, 0, next());
    return {std::move(image), GuiScaling::stretch()};
  }

 private:
  std::uint32_t next() {
    // Spread the colours so that neighbouring sprites are told apart at a glance.
    index_ += 1;
    // The first call has index_ 1: r 67, g 131 + 40 = 171, b 29 + 90 = 119, which gives
    // 0xFF77AB43. The masks keep each channel within 8 bits. As 67 is odd, red takes 256 different
    // values before it repeats, so the first 256 colours differ and the 257th equals the first.
    const std::uint32_t r = (index_ * 67u) & 0xFFu;
    const std::uint32_t g = (index_ * 131u + 40u) & 0xFFu;
    const std::uint32_t b = (index_ * 29u + 90u) & 0xFFu;
    return r | g << 8 | b << 16 | 0xFF000000u;
  }
  std::uint32_t index_ = 0;
};

GuiImage block_font_sheet() {
  GuiImage sheet = GuiImage::blank(128, 64);
  // Codes 33 to 126 are the printable ASCII characters without the space, whose cell stays blank.
  for (std::uint32_t code = 33; code < 127; ++code) {
    // The sheet has 16 cells of 8 by 8 to a row: 'A' is 65, so column 1 and row 4, and its cell
    // starts at (8, 32).
    const std::uint32_t cx = code % 16 * 8;
    const std::uint32_t cy = code / 16 * 8;
    for (std::uint32_t y = 0; y < 7; ++y) {
      // 'L' (76) gets its hole at (1, 6). For '#', 'F' and 'i', whose codes are multiples of 35,
      // the hole is the top-left pixel, so a text whose first pixel is probed must not begin with
      // one of them.
      for (std::uint32_t x = 0; x < 5; ++x) {
        // A hole that differs by character keeps texts apart in pictures.
        if (x == code % 5 && y == code % 7) continue;
        sheet.set_rgba(cx + x, cy + y, 0xFFFFFFFFu);
      }
    }
  }
  return sheet;
}

}  // namespace

Shared<GuiAssets> hud_test_assets() {
  Palette palette;
  GuiAssets assets;
  assets.ascii_font_sheet = block_font_sheet();
  assets.hotbar = palette.image(182, 22);
  assets.hotbar_selection = palette.image(24, 23);
  assets.hotbar_offhand_left = palette.image(29, 24);
  assets.hotbar_offhand_right = palette.image(29, 24);
  assets.inventory = palette.image(176, 166);
  assets.crafting_table = palette.image(176, 166);
  assets.chest_small = palette.image(176, 167);
  // LargeChestLabels relies on the height of 221: it expects row 220 in this colour and row 221
  // without it.
  assets.chest_large = palette.image(176, 221);
  assets.recipe_book_button = palette.image(20, 18);
  assets.recipe_book_button_highlighted = palette.image(20, 18);
  assets.tooltip_background = palette.sprite(16, 16);
  // The frame is blank and takes no colour from the palette, so the tooltip tests can look for the
  // background's colour right up to the edge of the box.
  assets.tooltip_frame = GuiSprite{GuiImage::blank(16, 16), GuiScaling::stretch()};
  for (GuiImage* texture : {&assets.grass_block_top, &assets.grass_block_side, &assets.dirt, &assets.stone,
                            &assets.stone_bricks, &assets.cobblestone}) {
    *texture = palette.image(16, 16);
  }
  HudSprites& hud = assets.hud;
  // One icon for each effect, so an effect's index below kEffectCount finds an image.
  for (std::size_t i = 0; i < kEffectCount; ++i) hud.effect_icons.push_back(palette.sprite(18, 18));
  hud.inventory_effect_background = palette.sprite(32, 32);
  hud.inventory_effect_background_ambient = palette.sprite(32, 32);
  hud.crosshair_attack_indicator_full = palette.sprite(16, 16);
  hud.crosshair_attack_indicator_background = palette.sprite(16, 4);
  hud.crosshair_attack_indicator_progress = palette.sprite(16, 4);
  hud.hotbar_attack_indicator_background = palette.sprite(18, 18);
  hud.hotbar_attack_indicator_progress = palette.sprite(18, 18);
  hud.effect_background = palette.sprite(24, 24);
  hud.effect_background_ambient = palette.sprite(24, 24);
  hud.experience_bar_background = palette.sprite(182, 5);
  hud.experience_bar_progress = palette.sprite(182, 5);
  for (GuiSprite* icon : {&hud.armor_empty,
                          &hud.armor_half,
                          &hud.armor_full,
                          &hud.heart_container,
                          &hud.heart_container_hardcore,
                          &hud.heart_full,
                          &hud.heart_half,
                          &hud.heart_hardcore_full,
                          &hud.heart_hardcore_half,
                          &hud.heart_poisoned_full,
                          &hud.heart_poisoned_half,
                          &hud.heart_poisoned_hardcore_full,
                          &hud.heart_poisoned_hardcore_half,
                          &hud.heart_absorbing_full,
                          &hud.heart_absorbing_half,
                          &hud.heart_absorbing_hardcore_full,
                          &hud.heart_absorbing_hardcore_half,
                          &hud.food_empty,
                          &hud.food_full,
                          &hud.food_half,
                          &hud.food_empty_hunger,
                          &hud.food_full_hunger,
                          &hud.food_half_hunger,
                          &hud.air,
                          &hud.air_bursting,
                          &hud.air_empty}) {
    *icon = palette.marker(9, 9);
  }
  // Death screen buttons.
  assets.button = palette.image(200, 20);
  assets.button_highlighted = palette.image(200, 20);
  assets.button_disabled = palette.image(200, 20);
  // Recipe book.
  RecipeBookSprites& book = assets.recipe_book;
  book.book = palette.image(147, 166);
  book.compass = palette.image(16, 16);
  for (GuiImage* image : {&book.tab, &book.tab_selected}) *image = palette.image(35, 27);
  for (GuiImage* image :
       {&book.slot_craftable, &book.slot_uncraftable, &book.slot_many_craftable, &book.slot_many_uncraftable}) {
    *image = palette.image(25, 25);
  }
  for (GuiSprite* sprite : {&book.overlay_recipe, &book.crafting_overlay, &book.crafting_overlay_highlighted,
                            &book.crafting_overlay_disabled, &book.crafting_overlay_disabled_highlighted}) {
    *sprite = palette.sprite(24, 24);
  }
  for (GuiImage* image : {&book.filter_enabled, &book.filter_enabled_highlighted, &book.filter_disabled,
                          &book.filter_disabled_highlighted}) {
    *image = palette.image(26, 16);
  }
  for (GuiImage* image :
       {&book.page_forward, &book.page_forward_highlighted, &book.page_backward, &book.page_backward_highlighted}) {
    *image = palette.image(12, 17);
  }
  return Shared<GuiAssets>::make(std::move(assets));
}

}  // namespace loam::testing
