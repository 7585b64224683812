/*
 * Runs one frame of the in-game interface as a fixed sequence over the shared `GameGui` state. The
 * frame's values are first copied or derived into `gui`; then the renderer gets its settings, the
 * overlay or the death screen is drawn and uploaded, and the frame extras follow. The compass
 * helpers decide whether time or movement alone must force a repaint, since a needle can turn
 * while the inventory stays the same. A renderer error leaves through `LOAM_TRY` and skips the
 * later steps.
 */
#include "hud/game_frame.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

#include "gui/gui_scale.h"
#include "hud/frame_extras.h"
#include "hud/game_gui.h"
#include "hud/game_ui.h"

namespace loam {
namespace game_frame {
namespace {

constexpr std::string_view kCompass = "voxelmoor:compass";
constexpr std::string_view kRecoveryCompass = "voxelmoor:recovery_compass";
constexpr float kDegreesPerRadian = 57.29578f;

bool is_compass(const ItemStack* stack) {
  return stack != nullptr && (stack->id == kCompass || stack->id == kRecoveryCompass);
}

// Two absent targets are equal. After the first check both are present or both absent, so testing
// `a` guards both.
bool same_target(const std::optional<BlockTarget>& a, const std::optional<BlockTarget>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->dimension == b->dimension && a->position == b->position);
}

bool same_spawn(const std::optional<Shared<BlockTarget>>& a, const std::optional<Shared<BlockTarget>>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || ((*a)->dimension == (*b)->dimension && (*a)->position == (*b)->position);
}

bool string_is(const nlohmann::json& object, const char* key, std::string_view a, std::string_view b) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return false;
  const auto& text = it->get_ref<const std::string&>();
  return text == a || text == b;
}

bool still_compass_node(const nlohmann::json& node) {
  if (!node.is_object()) return false;
  const auto wobble = node.find("wobble");
  // `wobble` must be present and exactly false; a node that leaves it out is not counted as still.
  if (wobble == node.end() || !wobble->is_boolean() || wobble->get<bool>()) return false;
  return string_is(node, "type", "voxelmoor:range_dispatch", "range_dispatch") &&
         string_is(node, "property", "voxelmoor:compass", "compass");
}

const nlohmann::json* member(const nlohmann::json* node, const char* key) {
  if (node == nullptr || !node->is_object()) return nullptr;
  const auto it = node->find(key);
  return it == node->end() ? nullptr : &*it;
}

}  // namespace

CompassContext compass_context(const FrameView& frame, const CompassContext& previous) {
  CompassContext context = previous;
  context.dimension = frame.demo ? std::string("voxelmoor:overworld") : frame.dimension;
  // Known with no location stands for no recorded death; the reset keeps an old location from
  // surviving the copy of `previous`.
  context.recovery.known = true;
  context.recovery.location.reset();
  if (frame.last_death) {
    context.recovery.location =
        BlockTarget{fmt::format("{}:{}", frame.last_death->dimension_ns, frame.last_death->dimension_path),
                    {frame.last_death->position.x, frame.last_death->position.y, frame.last_death->position.z}};
  }
  context.spawn.reset();
  if (frame.world_spawn) {
    const RespawnPoint& spawn = **frame.world_spawn;
    context.spawn = Shared<BlockTarget>::make(BlockTarget{
        fmt::format("{}:{}", spawn.dimension.namespace_, spawn.dimension.path), {spawn.x, spawn.y, spawn.z}});
  }
  // Block and fraction are widened before they are added, so the fraction keeps its precision far
  // from the origin. Block -5 with fraction 0.25 gives -4.75.
  context.holder_position = {static_cast<double>(frame.camera_block.x) + static_cast<double>(frame.camera_fraction[0]),
                             static_cast<double>(frame.camera_block.y) + static_cast<double>(frame.camera_fraction[1]),
                             static_cast<double>(frame.camera_block.z) + static_cast<double>(frame.camera_fraction[2])};
  context.tick = std::min<std::uint64_t>(frame.game_time, std::numeric_limits<std::int64_t>::max());
  // Radians become degrees with a half turn taken off: a yaw of 0 gives -180, and one of pi gives
  // about 0.
  context.yaw = frame.yaw * kDegreesPerRadian - 180.0f;
  return context;
}

// The tick takes part, so while game time advances the context counts as changed even if the
// player stands still.
bool compass_context_changed(const CompassContext& previous, const CompassContext& next) {
  // Written as "not equal" so that NaN fields count as changed.
  if (!(previous.yaw == next.yaw) || previous.tick != next.tick || previous.dimension != next.dimension) return true;
  if (!same_spawn(previous.spawn, next.spawn)) return true;
  if (previous.recovery.known != next.recovery.known ||
      !same_target(previous.recovery.location, next.recovery.location)) {
    return true;
  }
  for (std::size_t i = 0; i < 3; ++i) {
    if (!(previous.holder_position[i] == next.holder_position[i])) return true;
  }
  return false;
}

bool inventory_holds_compass(const InventoryView& inventory) {
  const auto any_in = [&](ItemSlotKind kind, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      if (is_compass(inventory.slot(kind, static_cast<std::uint8_t>(i)))) return true;
    }
    return false;
  };
  return any_in(ItemSlotKind::Main, kMainSlots) || any_in(ItemSlotKind::Armor, kArmorSlots) ||
         any_in(ItemSlotKind::CraftingGrid, kCraftingGridSlots) || any_in(ItemSlotKind::Container, kDoubleChestSlots) ||
         any_in(ItemSlotKind::Offhand, 1) || is_compass(inventory.carried());
}

// Checks the model itself and its `on_true` and `on_false` branches, one level down and no
// further.
bool still_compass_document(const nlohmann::json& document) {
  const nlohmann::json* model = member(&document, "model");
  return (model != nullptr && still_compass_node(*model)) ||
         (member(model, "on_true") != nullptr && still_compass_node(*member(model, "on_true"))) ||
         (member(model, "on_false") != nullptr && still_compass_node(*member(model, "on_false")));
}

}  // namespace game_frame

namespace {

void refresh_compass(GameGui& gui, const FrameView& frame, const InventoryView& inventory) {
  // Without item presentation there are no compass models to keep fresh.
  if (!gui.items) return;
  CompassContext& context = gui.items->compass();
  CompassContext next = game_frame::compass_context(frame, context);
  // Compared before `context` is overwritten, because it refers to the presenter's stored context.
  // The first frame has nothing to compare with and counts as changed.
  const bool changed = !gui.compass_context_known || game_frame::compass_context_changed(context, next);
  context = std::move(next);
  gui.compass_context_known = true;
  // The slots are scanned again only when the inventory revision differs, so the cached answer
  // relies on each content change giving a new revision.
  if (!gui.compass_scan_valid || gui.compass_scan_revision != inventory.revision()) {
    gui.compass_in_inventory = game_frame::inventory_holds_compass(inventory);
    gui.compass_scan_revision = inventory.revision();
    gui.compass_scan_valid = true;
  }
  // The new context is already stored here, so a compass picked up later is compared with the last
  // frame, not with an old one.
  if (!gui.compass_in_inventory) return;
  if (changed) {
    gui.mark_overlay_stale();
    return;
  }
  // Reached only when the context, tick included, equals the last one. One still compass among the
  // documents is enough to repaint, and returning true ends the visit there.
  bool still = false;
  gui.items->visit_model_documents([&](const nlohmann::json& document) {
    still = game_frame::still_compass_document(document);
    return still;
  });
  if (still) gui.mark_overlay_stale();
}

void update_hud_numbers(GameGui& gui, const FrameView& frame) {
  gui.hud = survival_hud::frame_values(frame.survival, frame.armour, frame.hunger, frame.poison, frame.game_mode,
                                       frame.eyes_in_water != 0);
  gui.experience = experience_hud::bar_values(frame.experience_level, frame.experience_progress, frame.game_mode);
  gui.attack_state = attack_hud::indicator_state(gui.video.attack_indicator, frame.attack_cooldown, frame.game_mode);
}

Result<void> hand_over_overlay(GameGui& gui, GuiRenderTarget& renderer, Canvas canvas, bool screen_open) {
  if (gui.backdrop) {
    // Taken out of `gui` before the upload, so a failed upload does not leave the canvas behind
    // for a later frame.
    Canvas backdrop = std::move(*gui.backdrop);
    gui.backdrop.reset();
    LOAM_TRY(renderer.upload_hud_before_blur(backdrop));
  }
  const auto canvas_width = static_cast<std::uint32_t>(canvas.width);
  const auto canvas_height = static_cast<std::uint32_t>(canvas.height);
  // The images are rebuilt only when the state or canvas size differs from the last upload. These
  // values are remembered after the upload succeeds, so a failed one is tried again.
  if (gui.last_crosshair_state != gui.attack_state || canvas_width != gui.last_crosshair_width ||
      canvas_height != gui.last_crosshair_height) {
    static const GuiAssets kNoAssets;
    const GuiAssets& assets = gui.assets ? *gui.assets : kNoAssets;
    LOAM_TRY(renderer.upload_attack_indicators(attack_hud::crosshair_indicator_images(assets.hud, gui.attack_state),
                                               canvas_width, canvas_height));
    gui.last_crosshair_state = gui.attack_state;
    gui.last_crosshair_width = canvas_width;
    gui.last_crosshair_height = canvas_height;
  }
  return renderer.upload_overlay(canvas, screen_open);
}

}  // namespace

Result<void> build_game_gui(GameGui& gui, GuiRenderTarget& renderer, std::uint32_t width, std::uint32_t height,
                            const FrameView& frame) {
  const PlayerInventoryView inventory(*frame.inventory);
  if (gui.items) gui.items->begin_frame();
  refresh_compass(gui, frame, inventory);
  gui.sync_death_screen(frame);
  // Read after the sync, so that blur and drawing below follow this frame's death state.
  const bool death_screen_shown = gui.death_screen.has_value();
  gui.take_game_chat(frame.chat);
  gui.locked_notice = frame.locked_notice;
  if (!(gui.attack_bases == frame.attack_bases)) {
    gui.attack_bases = frame.attack_bases;
    gui.mark_overlay_stale();
  }
  // Compares handles, not contents: a new list with equal effects rebuilds the entries, while an
  // unchanged handle skips the work.
  if (!Shared<std::vector<ActiveEffect>>::same(gui.effects_source, frame.effects)) {
    gui.effects_source = frame.effects;
    gui.effects = frame.effects ? status_effect_ui::hud_entries(*frame.effects) : EffectEntries{};
  }
  update_hud_numbers(gui, frame);

  const bool screen_open = container_layout::screen_mode(inventory.screen()) != container_layout::kNoScreen;
  renderer.set_hide_gui(gui.hide_gui);
  // Blur needs an open menu or container screen and no death screen; the setting is capped at 10,
  // so 25 is sent as 10.
  renderer.set_screen_blur(
      !death_screen_shown && (gui.menu_open || screen_open) ? std::min<std::uint32_t>(gui.video.menu_blur, 10) : 0);
  gui.resize(width, height);
  const std::uint32_t scale = gui_scale::auto_scale(width, height, gui.video.gui_scale, gui.video.force_unicode_font);
  LOAM_TRY(renderer.update_gui_scale_uniform(scale));

  // Without a canvas nothing is uploaded here, and a waiting backdrop stays in `gui`.
  if (!death_screen_shown) {
    if (std::optional<Canvas> canvas = game_ui::draw_overlay(gui, width, height, inventory, frame.game_time)) {
      LOAM_TRY(hand_over_overlay(gui, renderer, std::move(*canvas), gui.menu_open || screen_open));
    }
  } else {
    // The death screen is laid out in scaled units and goes straight to the renderer, bypassing
    // the backdrop and crosshair uploads. Sizes are capped so the signed cast cannot turn
    // negative.
    const auto [sw, sh] = gui_scale::scaled_size(width, height, scale);
    const GuiAssets* assets = gui.assets ? gui.assets.get() : nullptr;
    if (std::optional<Canvas> canvas =
            death_ui::draw(*gui.death_screen, static_cast<std::int32_t>(std::min<std::uint32_t>(sw, INT32_MAX)),
                           static_cast<std::int32_t>(std::min<std::uint32_t>(sh, INT32_MAX)), gui.gui_cursor_x,
                           gui.gui_cursor_y, assets)) {
      LOAM_TRY(renderer.upload_overlay(*canvas, true));
    }
  }
  // Polled after drawing, so models that arrive now mark the overlay for a later frame's repaint.
  if (gui.items && gui.items->poll_loaded()) gui.mark_overlay_stale();
  return frame_extras::prepare(gui, renderer, frame);
}

}  // namespace loam
