/*
 * Translates what the interface produces each frame into the renderer's own types and passes it
 * on. Canvases become GUI frames, billboards become food particles, and dropped items and hand
 * records become inputs of their render passes. Simple switches are written straight into renderer
 * fields, while uploads return the renderer's result to the caller. The one thing kept between
 * calls, besides the renderer reference, is the queue through which screenshot results are
 * collected.
 */
#include "app/play/play_gui_target.h"

#include <algorithm>
#include <chrono>

#include "render/world/first_person.h"
#include "render/world/ground_items.h"
#include "render/world/gui_overlay.h"
#include "render/world/item_render.h"
#include "render/world/renderer.h"

namespace loam {
namespace {

GuiFrame frame_of(const Canvas& canvas) {
  // Canvas sizes are signed and frame sizes unsigned. A negative width becomes 0 here; a plain
  // cast would turn -1 into 4294967295.
  return GuiFrame{canvas.pixels, canvas.glint_mask, static_cast<std::uint32_t>(std::max(canvas.width, 0)),
                  static_cast<std::uint32_t>(std::max(canvas.height, 0))};
}

}  // namespace

namespace play_gui_target {

FrameDuration duration_of(std::chrono::steady_clock::duration age) {
  // Zero and negative ages give an empty duration, since the unsigned casts below would wrap a
  // negative count. An age of 1.5 s gives 1 second and 500000000 nanoseconds.
  if (age.count() <= 0) return {};
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(age);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(age - seconds);
  return {static_cast<std::uint64_t>(seconds.count()), static_cast<std::uint32_t>(nanos.count())};
}

}  // namespace play_gui_target

void RendererGuiTarget::set_hide_gui(bool hidden) { renderer_.hide_hud = hidden; }

void RendererGuiTarget::set_screen_blur(std::uint32_t strength) {
  // The radius is a single byte, so the strength is capped before the cast: 300 becomes 255, where
  // the cast alone would leave 44.
  renderer_.blur_radius = static_cast<std::uint8_t>(std::min<std::uint32_t>(strength, 255));
}

Result<void> RendererGuiTarget::update_gui_scale_uniform(std::uint32_t scale) {
  // The loam:: qualifier is needed: the bare name would find this method, not the free function.
  // The same holds for the screenshot and glint calls below.
  loam::update_gui_scale_uniform(renderer_, scale);
  return {};
}

Result<void> RendererGuiTarget::upload_hud_before_blur(const Canvas& backdrop) {
  return GuiOverlay::upload_hud_before_blur(renderer_, frame_of(backdrop));
}

Result<void> RendererGuiTarget::upload_attack_indicators(const std::optional<std::pair<Canvas, Canvas>>& images,
                                                         std::uint32_t canvas_width, std::uint32_t canvas_height) {
  std::optional<std::pair<GuiFrame, GuiFrame>> frames;
  // Both images are converted or neither is. The empty optional is still passed on, so the overlay
  // is told when there are no indicators.
  if (images) frames.emplace(frame_of(images->first), frame_of(images->second));
  return GuiOverlay::upload_attack_indicators(renderer_, frames, canvas_width, canvas_height);
}

Result<void> RendererGuiTarget::upload_overlay(const Canvas& canvas, bool screen_open) {
  return GuiOverlay::upload(renderer_, frame_of(canvas), screen_open);
}

void RendererGuiTarget::queue_frame_screenshot(const std::filesystem::path& game_folder) {
  loam::queue_frame_screenshot(renderer_, game_folder);
}

std::vector<ScreenshotOutcome> RendererGuiTarget::take_screenshot_outcomes() {
  std::vector<ScreenshotOutcome> outcomes;
  // The renderer's refusals were made when F2 was pressed, before any result could come back.
  while (!renderer_.screenshot_errors.empty()) {
    // A refusal has no writer result behind it, so its age is left empty.
    outcomes.push_back({std::unexpected(std::move(renderer_.screenshot_errors.front())), {}});
    renderer_.screenshot_errors.pop_front();
  }
  if (renderer_.screenshot_writer) {
    // Takes results until none is left, so several finished between two calls come back together.
    // Without a writer only the refusals are returned.
    while (std::optional<gpu::TakenScreenshotResult> taken =
               gpu::take_screenshot_result(renderer_.screenshot_writer->results, results_)) {
      outcomes.push_back({std::move(taken->result.outcome), play_gui_target::duration_of(taken->age)});
    }
  }
  return outcomes;
}

void RendererGuiTarget::set_particle_billboards(std::vector<ParticleBillboard> billboards, IVec3 origin,
                                                float partial_tick) {
  std::vector<FoodParticle> particles;
  particles.reserve(billboards.size());
  for (ParticleBillboard& billboard : billboards) {
    // The empty braces hold the places of the two texture corners and the tint, which arrive as
    // plain arrays and are filled in below. The uv array holds the minimum corner first, then the
    // maximum.
    FoodParticle particle{std::move(billboard.texture),
                          billboard.previous,
                          billboard.current,
                          {},
                          {},
                          billboard.size,
                          {},
                          billboard.light,
                          billboard.flag};
    particle.uv_min = Vec2{billboard.uv[0], billboard.uv[1]};
    particle.uv_max = Vec2{billboard.uv[2], billboard.uv[3]};
    particle.tint = Vec3{billboard.tint[0], billboard.tint[1], billboard.tint[2]};
    particles.push_back(std::move(particle));
  }
  renderer_.set_food_particles(std::move(particles), origin, partial_tick);
}

Result<void> RendererGuiTarget::prepare_item_passes(const ItemPassInput& input) {
  // Either item pass may be absent and is then skipped. Both are built from the same dropped
  // items, but the second needs only the item id, position and age.
  if (renderer_.ground_items) {
    std::vector<GroundItemView> items;
    items.reserve(input.items.size());
    for (const DroppedItemView& item : input.items) {
      // Ages are signed in the view and unsigned in the pass, so a negative one counts as 0 and
      // does not wrap to a huge age.
      items.push_back({Shared<ItemStack>::make(item.stack), item.position, item.previous_position,
                       static_cast<std::uint32_t>(std::max(item.age, 0)), item.bob_offset});
    }
    LOAM_TRY(renderer_.ground_items->prepare(renderer_.device, renderer_.queue, items, input.item_models, input.blocks,
                                             input.block_models, input.origin, input.partial_tick));
  }
  if (renderer_.dropped_items) {
    std::vector<mesh::DroppedItemBlock> blocks;
    blocks.reserve(input.items.size());
    for (const DroppedItemView& item : input.items) {
      blocks.push_back({item.stack.id, item.position, static_cast<std::uint32_t>(std::max(item.age, 0))});
    }
    LOAM_TRY(item_render::prepare_dropped_items(*renderer_.dropped_items, renderer_.device, renderer_.queue, blocks,
                                                input.origin, input.item_models));
  }
  // Set even when neither pass exists; an error from a pass returns earlier and leaves the flag as
  // it was.
  renderer_.gui_prepared_items = true;
  return {};
}

void RendererGuiTarget::prepare_first_person(const FirstPersonRecord& record) {
  FirstPersonInput input;
  input.skin = record.skin;
  // A reference into the input, so the assignments below fill the very object handed to prepare.
  // Some names change on the way: consume_time becomes use_duration and use_value becomes
  // remaining_use_ticks.
  FirstPersonState& state = input.state;
  state.main_hand = record.main_hand;
  state.off_hand = record.off_hand;
  state.use_kind = record.use_kind;
  state.use_duration = record.consume_time;
  state.remaining_use_ticks = record.use_value;
  state.partial_tick = record.partial_tick;
  state.use_hand = record.using_hand;
  state.main_equip = record.main_equip;
  state.off_equip = record.off_equip;
  state.swing_progress = record.swing_progress;
  state.main_side = record.main_hand_left ? ScreenSide::Left : ScreenSide::Right;
  state.main_hand_has_stack = record.main_hand_has_stack;
  state.visible = record.hands_shown;
  state.swing_hand = record.swinging_hand;
  state.swing_kind = record.swing_kind;
  renderer_.first_person.prepare(renderer_.device, renderer_.queue, input);
}

void RendererGuiTarget::update_glint_uniform(double speed, float strength) {
  loam::update_glint_uniform(renderer_, speed, strength);
}

}  // namespace loam
