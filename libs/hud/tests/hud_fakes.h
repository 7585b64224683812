#pragma once

// Fakes of the in-game GUI frame's narrow interfaces: a render target that records what it was
// handed, an item presenter that gives every item id a plain 16 by 16 icon, and an inventory view
// with a drag preview of the test's choosing.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hud/frame_view.h"

namespace loam::testing {

class RecordingRenderTarget final : public GuiRenderTarget {
 public:
  struct Overlay {
    Canvas canvas;
    bool screen_open = false;
  };
  struct Indicators {
    bool images = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
  };

  bool hide_gui = false;
  std::uint32_t screen_blur = 0;
  std::vector<std::uint32_t> scales;
  std::vector<Canvas> backdrops;
  std::vector<Indicators> indicators;
  std::vector<Overlay> overlays;
  // Set to make the next upload of that kind fail.
  std::optional<std::string> fail_overlay;

  void set_hide_gui(bool hidden) override { hide_gui = hidden; }
  void set_screen_blur(std::uint32_t strength) override { screen_blur = strength; }
  Result<void> update_gui_scale_uniform(std::uint32_t scale) override;
  Result<void> upload_hud_before_blur(const Canvas& backdrop) override;
  Result<void> upload_attack_indicators(const std::optional<std::pair<Canvas, Canvas>>& images,
                                        std::uint32_t canvas_width, std::uint32_t canvas_height) override;
  Result<void> upload_overlay(const Canvas& canvas, bool screen_open) override;

  // In-game input routing, screenshots and frame extras.
  // Screenshot requests wait here until the test answers them; past four the queue refuses.
  std::vector<std::filesystem::path> screenshot_queue;
  std::vector<ScreenshotOutcome> outcomes;
  std::vector<ParticleBillboard> billboards;
  IVec3 billboard_origin;
  std::uint32_t item_pass_calls = 0;
  std::vector<DroppedItemView> item_pass_items;
  IVec3 item_pass_origin;
  std::vector<std::optional<Shared<ItemModel>>> item_models;
  std::vector<std::optional<Shared<ItemModel>>> block_models;
  std::optional<std::string> fail_item_passes;
  std::optional<FirstPersonRecord> first_person;
  std::optional<std::pair<double, float>> glint;

  void queue_frame_screenshot(const std::filesystem::path& game_folder) override;
  std::vector<ScreenshotOutcome> take_screenshot_outcomes() override { return std::exchange(outcomes, {}); }
  void set_particle_billboards(std::vector<ParticleBillboard> list, IVec3 origin, float partial_tick) override;
  Result<void> prepare_item_passes(const ItemPassInput& input) override;
  void prepare_first_person(const FirstPersonRecord& record) override { first_person = record; }
  void update_glint_uniform(double speed, float strength) override { glint = std::pair(speed, strength); }
};

// Every item id gets one opaque colour from its text; tooltips are the id as one line.
class FakeItemPresenter final : public ItemPresenter {
 public:
  CompassContext context;
  std::vector<Shared<nlohmann::json>> documents;
  std::map<std::string, Shared<ItemModel>> models;
  bool pending_loads = false;
  std::uint32_t frames_begun = 0;
  std::vector<std::pair<std::string, std::uint32_t>> model_requests;  // id and seed
  std::uint32_t previews_drawn = 0;
  std::uint32_t notices_drawn = 0;

  // The colour of an item's icon: red in bits 0-7, alpha opaque.
  static std::uint32_t icon_colour(const std::string& id);

  void begin_frame() override { ++frames_begun; }
  bool poll_loaded() override { return std::exchange(pending_loads, false); }
  CompassContext& compass() override { return context; }
  void visit_model_documents(const std::function<bool(const nlohmann::json&)>& visit) const override;
  std::optional<Shared<ItemModel>> stack_model(const ItemStack& stack, std::uint32_t seed) override;
  std::vector<TooltipLine> item_tooltip(const ItemStack& stack, const GuiAssets& assets,
                                        const std::optional<AttackBases>& attack_bases) override;
  void draw_inventory_preview(Canvas& canvas, const GuiAssets& assets, std::int32_t panel_left, std::int32_t panel_top,
                              std::int32_t cursor_x, std::int32_t cursor_y, std::uint64_t tick,
                              const std::optional<Shared<ItemModel>>& right_hand,
                              const std::optional<Shared<ItemModel>>& left_hand,
                              const WornEquipmentLayers& worn) override;
  void draw_locked_notice(Canvas& canvas, const GuiAssets& assets, const LockNotice* notice,
                          std::uint64_t tick) override;

  // Ids without a model of their own fall to the built-in icons or the placeholder.
  std::vector<std::string> ids_without_model;
  // The worn layers handed to the last preview.
  WornEquipmentLayers last_worn;

  // In-game input routing, screenshots and frame extras.
  std::vector<std::string> resolved_ids;
  std::optional<Shared<ItemModel>> item_entity_model(const DroppedItemView& item) override {
    return stack_model(item.stack, 0);
  }
  std::optional<Shared<ItemModel>> resolve(const ItemStack& stack) override {
    resolved_ids.push_back(stack.id);
    return stack_model(stack, 0);
  }
};

// The inventory's own answers, with the drag preview replaced.
class PreviewInventoryView final : public InventoryView {
 public:
  PreviewInventoryView(const PlayerInventory& inventory, std::optional<DragPreview> preview)
      : view_(inventory), preview_(std::move(preview)) {}

  const ItemStack* slot(ItemSlotKind kind, std::uint8_t index) const override { return view_.slot(kind, index); }
  const ItemStack* carried() const override { return view_.carried(); }
  const InventoryScreen& screen() const override { return view_.screen(); }
  std::uint64_t revision() const override { return view_.revision(); }
  std::uint8_t selected_slot() const override { return view_.selected_slot(); }
  const NbtTag* container_name() const override { return view_.container_name(); }
  std::optional<RecipeId> placed_recipe() const override { return view_.placed_recipe(); }
  std::optional<DragPreview> drag_preview() const override { return preview_; }
  std::vector<std::pair<const std::string*, std::uint32_t>> crafting_sources() const override {
    return view_.crafting_sources();
  }
  const RecipeBook& recipe_book() const override { return view_.recipe_book(); }

 private:
  PlayerInventoryView view_;
  std::optional<DragPreview> preview_;
};

// A GUI asset set in memory: every HUD, hotbar, container and tooltip image a solid colour of its own
// (read a sprite's colour from its first pixel; the 9 by 9 row icons colour only that pixel), block textures, a plain
// ASCII font whose printable glyphs are 5 by 7 blocks (advance 6) and an English language table with the texts the HUD
// uses.
Shared<GuiAssets> hud_test_assets();

}  // namespace loam::testing
