#pragma once

// The narrow interfaces the in-game GUI frame reaches the rest of the system through: what it reads
// of the game's newest snapshot (`FrameView`), the inventory inside it (`InventoryView`), the item
// presentation (`ItemPresenter`) and the world renderer (`GuiRenderTarget`). The play windows build
// the views and the renderer adapter; the item presenter over the item models is in `item_presenter`.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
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
#include "render/world/hand_kinds.h"
#include "session/entities/chat_entry.h"
#include "session/entities/published_view.h"
#include "session/game/state/frame_driver.h"
#include "session/items/inventory.h"
#include "session/residency/game_mode.h"
#include "session/residency/player_data.h"
// In-game input routing, screenshots and frame extras.
#include "gui/player_skin.h"
#include "resources/png.h"
#include "session/entities/item_store.h"
#include "session/items/hand_animation.h"
#include "world/loaded.h"

namespace loam {

// What the frame reads of the game's newest published snapshot; handles are shared with it.
struct FrameView {
  // Out of line: compiled once rather than in every file that holds one.
  FrameView();
  ~FrameView();
  FrameView(FrameView&&) noexcept;
  FrameView& operator=(FrameView&&) noexcept;
  FrameView(const FrameView&);
  FrameView& operator=(const FrameView&);

  std::uint64_t game_time = 0;
  bool demo = false;
  std::string dimension;  // the saved world's dimension id
  std::optional<Shared<RespawnPoint>> world_spawn;
  std::optional<DeathLocation> last_death;
  IVec3 camera_block;
  std::array<float, 3> camera_fraction{};
  // The block the renderer's world frame is relative to: the view's origin in the demo window, the
  // current mesh's in the saved-world viewer. What the frame places in the world is taken relative
  // to it, never to the camera's block, or it lands away from the terrain.
  IVec3 render_origin;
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
  GameMode game_mode = GameMode::Survival;
  std::int32_t experience_level = 0;
  float experience_progress = 0.0f;
  std::optional<float> attack_cooldown;
  std::optional<DeathRecord> death;
  // In-game input routing, screenshots and frame extras.
  std::uint64_t tick = 0;  // the snapshot's tick number, which chat stamps count in
  float partial_tick = 0.0f;
  // The saved world the snapshot shows; null in the demo world. The play window keeps it alive.
  const LoadedWorld* world = nullptr;
  HandAnimation hands;
  HeldHand using_hand = HeldHand::None;
  std::int32_t use_value = 0;
  Shared<std::vector<DroppedItemView>> item_entities = Shared<std::vector<DroppedItemView>>::make();
  Shared<std::vector<FallingBlockView>> falling_blocks = Shared<std::vector<FallingBlockView>>::make();
  // Play windows: the look's pitch beside `yaw`, in radians.
  float pitch = 0.0f;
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
  // In-game input routing, screenshots and frame extras.
  // The world-view model of a dropped item, its compass needle turning on its own.
  virtual std::optional<Shared<ItemModel>> item_entity_model(const DroppedItemView& item) = 0;
  // The plain model of a stack, without compass evaluation.
  virtual std::optional<Shared<ItemModel>> resolve(const ItemStack& stack) = 0;
};

// In-game input routing, screenshots and frame extras.
// A screenshot's outcome as the chat shows it; the renderer's own refusals take no time.
struct ScreenshotOutcome {
  Result<std::filesystem::path> outcome;
  FrameDuration elapsed;
};

// One camera-facing particle quad the world renderer draws.
struct ParticleBillboard {
  Shared<RgbaImage> texture;
  std::array<double, 3> previous{};
  std::array<double, 3> current{};
  std::array<float, 4> uv{};  // left u, top v, right u, bottom v
  float size = 0.0f;
  std::array<float, 3> tint{1.0f, 1.0f, 1.0f};
  std::uint32_t light = 0;  // block + 16 x sky, or kNoLightData
  std::uint8_t flag = 0;
};

inline constexpr std::uint32_t kNoLightData = 0xFFFFFFFF;

// What the first-person pass draws this frame.
struct FirstPersonRecord {
  std::optional<Shared<PlayerSkin>> skin;
  std::optional<Shared<ItemModel>> main_hand;
  std::optional<Shared<ItemModel>> off_hand;
  HandUse use_kind = HandUse::None;
  std::int32_t consume_time = 0;
  std::int32_t use_value = 0;
  float partial_tick = 0.0f;
  HeldHand using_hand = HeldHand::None;
  float main_equip = 0.0f;
  float off_equip = 0.0f;
  float swing_progress = 0.0f;
  bool main_hand_left = false;
  bool main_hand_has_stack = false;
  bool hands_shown = false;
  HeldHand swinging_hand = HeldHand::None;
  SwingKind swing_kind = SwingKind::None;
};

// The models of the world view's dropped items and falling blocks, paired by index.
struct ItemPassInput {
  std::span<const DroppedItemView> items;
  std::span<const std::optional<Shared<ItemModel>>> item_models;
  std::span<const FallingBlockView> blocks;
  std::span<const std::optional<Shared<ItemModel>>> block_models;
  IVec3 origin;  // the renderer's frame, which the positions are taken relative to
  float partial_tick = 0.0f;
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
  // In-game input routing, screenshots and frame extras.
  // A screenshot of the next frame, stored under the game folder; a full queue answers through the outcomes.
  virtual void queue_frame_screenshot(const std::filesystem::path& game_folder) = 0;
  // The writer's results and the renderer's own messages not shown yet, oldest first.
  virtual std::vector<ScreenshotOutcome> take_screenshot_outcomes() = 0;
  // Replaces the particles drawn until the next call; positions are taken relative to `origin`.
  virtual void set_particle_billboards(std::vector<ParticleBillboard> billboards, IVec3 origin, float partial_tick) = 0;
  // The ground item and dropped item passes the renderer has, then its items-ready mark.
  virtual Result<void> prepare_item_passes(const ItemPassInput& input) = 0;
  virtual void prepare_first_person(const FirstPersonRecord& record) = 0;
  virtual void update_glint_uniform(double speed, float strength) = 0;
};

// Kinds of particle sprite sets.
enum class ParticleSet : std::uint8_t { LargeSmoke, Bubble, BubbleColumn, CurrentDown, Splash, Soul };

// One non-blocking look at a loader's channel; a delivered set stays with the source.
struct LoaderPoll {
  enum class Kind : std::uint8_t { Empty, Delivered, Failed, Closed };
  Kind kind = Kind::Empty;
  std::string error;  // Failed
};

struct ParticleSprites {
  Shared<RgbaImage> texture;
  std::vector<std::array<float, 4>> frames;  // u0, v0, u1, v1
};

struct PlantSprite {
  Shared<RgbaImage> texture;
  std::uint8_t flag = 0;
};

inline constexpr std::uint8_t kItemParticle = 0;

struct PlantParticleView {
  std::uint8_t kind = kItemParticle;
  std::uint8_t plant_key = 0;
  IVec3 block;
  std::array<double, 3> previous{};
  std::array<double, 3> current{};
  std::array<float, 2> uv_offset{};
  float size = 0.0f;
  std::optional<Shared<ItemStack>> stack;  // item particles
};

struct SmokeParticleView {
  std::array<double, 3> previous{};
  std::array<double, 3> current{};
  float size = 0.0f;
  float grey = 0.0f;
  std::int32_t age = 0;
  std::int32_t lifetime = 0;
};

// Bubbles, bubble columns and splashes.
struct FramedParticleView {
  std::array<double, 3> previous{};
  std::array<double, 3> current{};
  std::uint64_t frame = 0;
  float size = 0.0f;
  bool current_down = false;  // bubble columns
};

struct SoulParticleView {
  std::array<double, 3> previous{};
  std::array<double, 3> current{};
  float size = 0.0f;
  std::int32_t age = 0;
  std::int32_t lifetime = 0;
};

struct SoulSpawn {
  std::uint64_t due_tick = 0;
  std::array<double, 3> position{};
  std::array<double, 3> velocity{};
};

// The particle systems of play and their sprite loaders, as the GUI frame reads them; the play
// window binds it over the renderer's particle states.
class ParticleSource {
 public:
  virtual ~ParticleSource() = default;
  virtual bool has_sprites(ParticleSet set) const = 0;
  virtual LoaderPoll poll_sprites(ParticleSet set) = 0;
  virtual bool plant_sprites_loaded() const = 0;
  virtual LoaderPoll poll_plant_sprites() = 0;
  virtual std::optional<PlantSprite> plant_sprite(std::uint8_t key) const = 0;
  // Brings a present set's animated frames up to `game_time`.
  virtual void advance_frames(ParticleSet set, std::uint64_t game_time) = 0;
  // None while the set is absent.
  virtual std::optional<ParticleSprites> sprites(ParticleSet set) const = 0;
  virtual std::vector<PlantParticleView> plant_particles() const = 0;
  virtual std::vector<SmokeParticleView> large_smoke_particles() const = 0;
  virtual std::vector<FramedParticleView> bubble_particles() const = 0;
  virtual std::vector<FramedParticleView> bubble_column_particles() const = 0;
  virtual std::vector<FramedParticleView> splash_particles() const = 0;
  virtual std::vector<SoulParticleView> soul_particles() const = 0;
  // The shaded grass tint at a block of the saved world; none without a biome source.
  virtual std::optional<std::array<float, 3>> grass_tint(IVec3 block, std::uint8_t biome_blend) = 0;
  virtual void insert_soul_spawns(std::vector<SoulSpawn> spawns) = 0;
  virtual void update_souls(std::uint64_t game_time, const FrameView& frame) = 0;
};

}  // namespace loam
