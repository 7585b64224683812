#pragma once

// The in-game GUI's item presentation over the item models of the play window: stack models with
// their compass needles, tooltips, the inventory's player preview and the locked-container message.

#include "hud/frame_view.h"
#include "render/items/item_models.h"

namespace loam {

class ItemModelPresenter final : public ItemPresenter {
 public:
  explicit ItemModelPresenter(ItemModels models) : models_(std::move(models)) {}

  ItemModels& models() { return models_; }

  void begin_frame() override { models_.begin_frame(); }
  bool poll_loaded() override { return models_.poll_loaded(); }
  CompassContext& compass() override { return models_.compass; }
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
  // In-game input routing, screenshots and frame extras.
  std::optional<Shared<ItemModel>> item_entity_model(const DroppedItemView& item) override;
  std::optional<Shared<ItemModel>> resolve(const ItemStack& stack) override;

 private:
  ItemModels models_;
};

}  // namespace loam
