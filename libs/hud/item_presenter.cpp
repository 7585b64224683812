/*
 * Answers the interface's questions about items by passing them to the item rendering helpers
 * together with the model store `models_`. Stack and dropped-item lookups go through the compass
 * helpers, while `resolve` asks the store directly by model key. The drawing methods first check
 * that what they need is present and otherwise leave the canvas as it is.
 */
#include "hud/item_presenter.h"

#include "render/items/attribute_tooltip.h"
#include "render/items/container_lock_notice.h"
#include "render/items/held_items.h"
#include "render/items/player_preview.h"

namespace loam {

// Entries without a document are skipped, and the walk ends at the first document for which
// `visit` returns true.
void ItemModelPresenter::visit_model_documents(const std::function<bool(const nlohmann::json&)>& visit) const {
  for (const auto& [item, document] : models_.definitions()) {
    if (document && visit(*document)) return;
  }
}

std::optional<Shared<ItemModel>> ItemModelPresenter::stack_model(const ItemStack& stack, std::uint32_t seed) {
  return held_items::compass_model_for_stack(models_, stack, static_cast<std::int32_t>(seed));
}

std::vector<TooltipLine> ItemModelPresenter::item_tooltip(const ItemStack& stack, const GuiAssets& assets,
                                                          const std::optional<AttackBases>& attack_bases) {
  // One shared empty table, so that `enchantments` below has an object to refer to when the assets
  // carry none.
  static const EnchantmentTooltips kNoEnchantments;
  PlayerAttackBase base;
  // Without attack bases `base` keeps its default values.
  if (attack_bases) base = PlayerAttackBase{true, attack_bases->attack_damage, attack_bases->attack_speed};
  const EnchantmentTooltips& enchantments =
      assets.enchantment_tooltips ? *assets.enchantment_tooltips : kNoEnchantments;
  return attribute_tooltip::build_item_tooltip(stack, assets, enchantments, base);
}

void ItemModelPresenter::draw_inventory_preview(Canvas& canvas, const GuiAssets& assets, std::int32_t panel_left,
                                                std::int32_t panel_top, std::int32_t cursor_x, std::int32_t cursor_y,
                                                std::uint64_t tick, const std::optional<Shared<ItemModel>>& right_hand,
                                                const std::optional<Shared<ItemModel>>& left_hand,
                                                const WornEquipmentLayers& worn) {
  // No skin means no preview at all, the worn equipment included.
  if (!assets.player_skin) return;
  PreviewHands hands;
  hands.right = right_hand;
  hands.left = left_hand;
  // The layers keep their shared images; only the small per-slot lists are copied.
  WornEquipment equipment;
  // A slot without layers keeps its default entry in `equipment`. The double dereference goes
  // through the optional and then the shared pointer.
  for (std::size_t slot = 0; slot < worn.size(); ++slot) {
    if (worn[slot]) equipment[slot] = **worn[slot];
  }
  player_preview::draw_inventory_preview(canvas, *assets.player_skin, panel_left, panel_top, cursor_x, cursor_y, tick,
                                         hands, equipment);
}

void ItemModelPresenter::draw_locked_notice(Canvas& canvas, const GuiAssets& assets, const LockNotice* notice,
                                            std::uint64_t tick) {
  if (notice == nullptr) return;
  container_lock_notice(canvas, assets, std::optional<LockNotice>(*notice), tick);
}

// In-game input routing, screenshots and frame extras.
std::optional<Shared<ItemModel>> ItemModelPresenter::item_entity_model(const DroppedItemView& item) {
  // The helper takes its own record, so the view's fields are carried over one by one;
  // `bob_offset` becomes the spin offset here.
  CompassItemEntity entity;
  entity.stack = item.stack;
  entity.position = item.position;
  entity.number = item.entity_id;
  entity.age = item.age;
  entity.spin_offset = item.bob_offset;
  return held_items::compass_model_for_item_entity(models_, entity);
}

// Goes by the stack's model key alone, with no seed or position as in the two compass lookups.
std::optional<Shared<ItemModel>> ItemModelPresenter::resolve(const ItemStack& stack) {
  return models_.resolve(held_items::stack_model_key(stack));
}

}  // namespace loam
