#pragma once

// The narrow interfaces the in-game GUI frame reaches the rest of the system through: what it reads
// of the game's newest snapshot (`FrameView`), the inventory inside it (`InventoryView`), the item
// presentation (`ItemPresenter`) and the world renderer (`GuiRenderTarget`). The play windows build
// the views and the renderer adapter; the item presenter over the item models is in `item_presenter`.

#include <array>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "core/shared.h"
#include "gui/canvas.h"
#include "gui/equipment_cache.h"
#include "gui/menu_assets.h"
#include "gui/tooltip.h"
#include "hud/status_effect_ui.h"
#include "persistence/level_dat.h"
#include "render/items/container_lock_notice.h"
#include "render/items/item_models.h"
#include "session/game/chat_entry.h"
#include "session/game/published_view.h"
#include "session/items/inventory.h"
#include "session/residency/player_data.h"

namespace loam {

// What the frame reads of the game's newest published snapshot; handles are shared with it.
struct FrameView {
  std::uint64_t game_time = 0;
  bool demo = false;
  std::string dimension;  // the saved world's dimension id
  std::optional<Shared<RespawnPoint>> world_spawn;
  std::optional<DeathLocation> last_death;
  IVec3 camera_block;
  std::array<float, 3> camera_fraction{};
  float yaw = 0.0f;  // radians
  Shared<PlayerInventory> inventory = Shared<PlayerInventory>::make(PlayerInventory::make());
  Shared<std::vector<ChatEntry>> chat = Shared<std::vector<ChatEntry>>::make();
  std::optional<Shared<LockNotice>> locked_notice;
  std::optional<AttackBases> attack_bases;
  Shared<std::vector<ActiveEffect>> effects = Shared<std::vector<ActiveEffect>>::make();
  HealthAndFood survival;
  std::optional<double> armour;
  std::uint8_t hunger = 0;
  std::uint8_t poison = 0;
  std::uint8_t eyes_in_water = 0;
  std::uint8_t game_mode = 0;
  std::int32_t experience_level = 0;
  float experience_progress = 0.0f;
  std::optional<float> attack_cooldown;
  std::optional<DeathRecord> death;
};

// The inventory as the GUI reads it.
class InventoryView {
 public:
  virtual ~InventoryView() = default;
  virtual const ItemStack* slot(ItemSlotKind kind, std::uint8_t index) const = 0;
  virtual const ItemStack* carried() const = 0;
  virtual const InventoryScreen& screen() const = 0;
  virtual std::uint64_t revision() const = 0;
  virtual std::uint8_t selected_slot() const = 0;
  // The open container's custom name, a text component.
  virtual const NbtTag* container_name() const = 0;
  virtual std::optional<RecipeId> placed_recipe() const = 0;
  virtual std::optional<DragPreview> drag_preview() const = 0;
  virtual std::vector<std::pair<const std::string*, std::uint32_t>> crafting_sources() const = 0;
  // The unlocked recipes and the book's flags.
  virtual const RecipeBook& recipe_book() const = 0;
};

class PlayerInventoryView final : public InventoryView {
 public:
  explicit PlayerInventoryView(const PlayerInventory& inventory) : inventory_(inventory) {}

  const ItemStack* slot(ItemSlotKind kind, std::uint8_t index) const override { return inventory_.slot(kind, index); }
  const ItemStack* carried() const override { return inventory_.carried ? &*inventory_.carried : nullptr; }
  const InventoryScreen& screen() const override { return inventory_.screen; }
  std::uint64_t revision() const override { return inventory_.revision; }
  std::uint8_t selected_slot() const override { return inventory_.selected_slot; }
  const NbtTag* container_name() const override;
  std::optional<RecipeId> placed_recipe() const override { return inventory_.placement; }
  std::optional<DragPreview> drag_preview() const override { return inventory_.drag_preview(); }
  std::vector<std::pair<const std::string*, std::uint32_t>> crafting_sources() const override {
    return inventory_.available_ingredients();
  }
  const RecipeBook& recipe_book() const override;

 private:
  const PlayerInventory& inventory_;
};

// Item models, tooltips, the player preview and the locked-container message.
class ItemPresenter {
 public:
  virtual ~ItemPresenter() = default;
  // Turns the per-stack model cache over to a new frame.
  virtual void begin_frame() = 0;
  // True when newly loaded models were installed.
  virtual bool poll_loaded() = 0;
  // What compass models are evaluated with; the frame refreshes it.
  virtual CompassContext& compass() = 0;
  // Visits the item model documents in table order until `visit` returns true.
  virtual void visit_model_documents(const std::function<bool(const nlohmann::json&)>& visit) const = 0;
  // The GUI model of a stack; `seed` lets each holder's compass wobble on its own.
  virtual std::optional<Shared<ItemModel>> stack_model(const ItemStack& stack, std::uint32_t seed) = 0;
  virtual std::vector<TooltipLine> item_tooltip(const ItemStack& stack, const GuiAssets& assets,
                                                const std::optional<AttackBases>& attack_bases) = 0;
  virtual void draw_inventory_preview(Canvas& canvas, const GuiAssets& assets, std::int32_t panel_left,
                                      std::int32_t panel_top, std::int32_t cursor_x, std::int32_t cursor_y,
                                      std::uint64_t tick, const std::optional<Shared<ItemModel>>& right_hand,
                                      const std::optional<Shared<ItemModel>>& left_hand,
                                      const WornEquipmentLayers& worn) = 0;
  virtual void draw_locked_notice(Canvas& canvas, const GuiAssets& assets, const LockNotice* notice,
                                  std::uint64_t tick) = 0;
};

// The world renderer as the GUI frame drives it.
class GuiRenderTarget {
 public:
  virtual ~GuiRenderTarget() = default;
  virtual void set_hide_gui(bool hidden) = 0;
  virtual void set_screen_blur(std::uint32_t strength) = 0;
  virtual Result<void> update_gui_scale_uniform(std::uint32_t scale) = 0;
  // The HUD layer that is blurred behind an open screen.
  virtual Result<void> upload_hud_before_blur(const Canvas& backdrop) = 0;
  // Background and progress of the crosshair attack indicator, or none; with the GUI canvas size.
  virtual Result<void> upload_attack_indicators(const std::optional<std::pair<Canvas, Canvas>>& images,
                                                std::uint32_t canvas_width, std::uint32_t canvas_height) = 0;
  virtual Result<void> upload_overlay(const Canvas& canvas, bool screen_open) = 0;
};

}  // namespace loam
