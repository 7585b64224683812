/*
 * Connects the play windows to the renderer, the GUI, the audio senders and the clock, and adapts
 * published game state to what the GUI reads. The factories bundled by real() turn image assets
 * into a renderer, and open the game folder and its packs to start the loaders behind a GUI.
 * During play a snapshot passes through frame_view_of, and the step methods advance the particle
 * states held by the GUI's particle source. PlayHost answers window and input calls over a shared
 * PlayInput, and without a window or renderer it skips the call or returns an empty answer.
 */
#include "app/play/play_services.h"

#include <fmt/format.h>

#include <cmath>
#include <utility>

#include "app/play/loader_tasks.h"
#include "app/play/play_gui_assembly.h"
#include "app/play/play_gui_target.h"
#include "app/shell/settings_store.h"
#include "core/saturating.h"
#include "hud/game_gui.h"
#include "models/item_model_loader.h"
#include "platform/fs.h"
#include "render/particles/session_particles.h"
#include "render/world/demo_renderer.h"
#include "render/world/graphics_backend.h"
#include "render/world/renderer.h"
#include "resources/game_resources.h"

namespace loam {
namespace {

RgbaImage rgba_of(const GuiImage& image) { return RgbaImage{image.width, image.height, image.pixels}; }

class RendererPlay final : public PlayRenderer {
 public:
  explicit RendererPlay(Renderer renderer)
      : renderer_(std::make_unique<Renderer>(std::move(renderer))), target_(*renderer_) {}

  void set_field_of_view(float degrees) override { renderer_->fov = degrees; }
  void set_view_bobbing(bool enabled) override { renderer_->view_bob = enabled; }
  void set_vsync(bool vsync) override { renderer_->set_vsync(vsync); }
  void resize_surface(std::uint32_t width, std::uint32_t height) override { renderer_->resize_surface(width, height); }
  void set_yaw(float yaw) override { renderer_->yaw = yaw; }
  // The loam:: prefix selects the free function; without it the name would resolve to this member.
  Result<void> upload_snapshot_mesh(const GameView& view, float partial_tick, Vec3 direction) override {
    return loam::upload_snapshot_mesh(*renderer_, view, partial_tick, direction);
  }
  std::optional<gpu::ScreenshotResult> poll_pending_result() override { return loam::poll_pending_result(*renderer_); }
  GuiRenderTarget& gui_target() override { return target_; }

 private:
  // Held apart so that the render target's reference survives moves of this object.
  std::unique_ptr<Renderer> renderer_;
  // Must stay declared after renderer_: members are initialised in declaration order, and this one
  // is built from *renderer_.
  RendererGuiTarget target_;
};

class SessionPlayGui final : public PlayGui {
 public:
  explicit SessionPlayGui(GameGui gui) : gui_(std::move(gui)) {
    // The cast gives null for another kind of particle source, and the step methods then do
    // nothing. The pointer refers to the object owned by gui_.particles, so that object has to
    // stay in place while this GUI is in use.
    particles_ = dynamic_cast<SessionParticleSource*>(gui_.particles.get());
  }

  GameGui& gui() override { return gui_; }

  void set_recipes(std::optional<Shared<RecipeSet>> recipes) override {
    // Copied here and moved into the book afterwards; the other order would leave the GUI with a
    // moved-from value. An empty optional is accepted too and clears the same derived state.
    gui_.recipes = recipes;
    RecipeBookState& book = gui_.recipe_book;
    book.recipes = std::move(recipes);
    book.buttons.clear();
    book.variants.reset();
    book.layout_valid = false;
    book.invalidate(true);
    gui_.mark_overlay_stale();
  }

  void step_demo_particles(const ParticleWorld& world, std::uint64_t tick, std::vector<WorldEvent> world_events,
                           std::vector<ParticleBurst> particle_events) override {
    if (particles_ == nullptr) return;
    play_particles::step_demo(particles_->particles().states, world, tick, std::move(world_events),
                              std::move(particle_events));
  }
  std::vector<SoundRecord> step_viewer_particles(const ParticleWorld& world, std::uint64_t tick, const FrameView& frame,
                                                 ViewerParticleEvents events) override {
    if (particles_ == nullptr) return {};
    // The camera is passed on as a whole block plus the fraction within it, so the float fraction
    // stays precise even far from the world's origin.
    const DVec3 fraction{frame.camera_fraction[0], frame.camera_fraction[1], frame.camera_fraction[2]};
    return play_particles::step_saved_world(particles_->particles().states, world, tick, frame.camera_block, fraction,
                                            std::move(events));
  }

 private:
  GameGui gui_;
  SessionParticleSource* particles_ = nullptr;
};

class AudioThreadSenders final : public PlayAudio {
 public:
  void attach_output(std::optional<AudioHandle>& slot, AudioHandle handle,
                     std::span<const double, audio::kSoundSettingCount> volumes) override {
    audio::attach_output(slot, std::move(handle), volumes);
  }
  void write_listener(const ListenerState& listener, const ListenerPosition& position) override {
    audio::write_listener(listener, position);
  }
  void send_game_sounds(AudioHandle& handle, const GameSounds& sounds) override {
    audio::send_game_sounds(handle, sounds);
  }
};

}  // namespace

namespace play_services {

PlayServices real() {
  PlayServices services;
  services.create_renderer = [](PlayRendererInputs inputs) {
    return init_graphics_backend(std::move(inputs), gpu::InstanceFactory::defaults());
  };
  services.create_gui = [](Shared<GuiAssets> assets) { return start_session_loaders(std::move(assets)); };
  services.audio = real_audio();
  services.clock = [] { return std::chrono::steady_clock::now(); };
  return services;
}

Result<std::unique_ptr<PlayRenderer>> init_graphics_backend(PlayRendererInputs inputs,
                                                            const gpu::InstanceFactory& backends) {
  RendererInputs renderer_inputs;
  renderer_inputs.window = std::move(inputs.window);
  renderer_inputs.block_atlas = std::move(inputs.atlas);
  // Without GUI assets the item textures, breaking stages, orb and glint are left at their
  // defaults. The same goes for a single image that is empty, so the renderer is not handed a
  // blank one.
  if (inputs.gui_assets) {
    const GuiAssets& assets = **inputs.gui_assets;
    std::vector<RgbaImage> uploads;
    for (const GuiImage* image : assets.images_for_upload()) uploads.push_back(rgba_of(*image));
    renderer_inputs.dropped_item_textures = std::move(uploads);
    if (!assets.destroy_stages.empty()) {
      std::vector<RgbaImage> stages;
      for (const GuiImage& stage : assets.destroy_stages) stages.push_back(rgba_of(stage));
      renderer_inputs.breaking_images = std::move(stages);
    }
    if (!assets.experience_orb.empty()) renderer_inputs.orb_image = rgba_of(assets.experience_orb);
    if (!assets.enchanted_glint.empty()) {
      renderer_inputs.glint = GlintTexture{rgba_of(assets.enchanted_glint), assets.glint_blur, assets.glint_clamp};
    }
  }
  renderer_inputs.vsync = inputs.vsync;
  Renderer renderer = LOAM_TRY(loam::init_graphics_backend(renderer_inputs, backends));
  return std::unique_ptr<PlayRenderer>(std::make_unique<RendererPlay>(std::move(renderer)));
}

std::unique_ptr<PlayGui> start_session_loaders(Shared<GuiAssets> assets) {
  return start_session_loaders(std::move(assets), std::nullopt);
}

GrassTintLookup grass_tint_lookup(Shared<LoadedWorld> world, Shared<BiomeColorMap> colors) {
  // The closure owns both handles, so the world and its colours live at least as long as the
  // lookup or a copy of it.
  return [world = std::move(world), colors = std::move(colors)](IVec3 block, std::uint8_t biome_blend) {
    return biome_tint::shaded_grass_tint(*world, *colors, block, biome_blend);
  };
}

std::unique_ptr<PlayGui> start_session_loaders(Shared<GuiAssets> assets, std::optional<GrassTintLookup> grass_tint) {
  Result<GameResources> resources = GameResources::open(GameFolder{assets->game_folder});
  for (const std::filesystem::path& pack : assets->resource_packs) {
    if (!resources) break;
    // A failed pack turns resources into the error, and the check at the top of the loop then ends
    // it. If the second of three packs fails, the third is not opened and no GUI is built, rather
    // than one with some packs left out.
    if (Result<void> opened = resources->open_pack(pack); !opened) resources = std::unexpected(opened.error());
  }
  if (!resources) {
    platform::write_stderr_line("In-game interface is unavailable: " + resources.error().to_string());
    return nullptr;
  }
  auto state = std::make_shared<BreakableLock<ItemModelLoader>>(ItemModelLoader::create(std::move(*resources)));
  // The trims have to be read here, before assets is moved into the assembly below.
  SessionLoaders loaders =
      loam::start_session_loaders(state, assets->trims, loader_tasks::equipment_model_loader(state));
  return std::make_unique<SessionPlayGui>(
      assemble_game_gui(std::move(loaders), std::move(assets), std::nullopt, std::move(grass_tint)));
}

std::shared_ptr<PlayAudio> real_audio() { return std::make_shared<AudioThreadSenders>(); }

FrameView frame_view_of(const PublishedView& view, float partial_tick) {
  FrameView frame;
  // A negative time is held at 0, since the unsigned cast would turn -1 into 18446744073709551615.
  frame.game_time = static_cast<std::uint64_t>(std::max<std::int64_t>(view.game_time, 0));
  frame.demo = std::holds_alternative<DemoWorldView>(view.world);
  // The pointer is borrowed from the snapshot's handle, so the frame must not outlive the world
  // which that handle keeps alive.
  if (const auto* world = std::get_if<Shared<LoadedWorld>>(&view.world)) frame.world = &**world;
  frame.world_spawn = view.world_spawn;
  frame.last_death = view.last_death;
  const std::array<double, 3> eye = view.player_view.eye_position(partial_tick);
  const std::array<int, 3> origin{view.origin.x, view.origin.y, view.origin.z};
  std::array<std::int32_t, 3> block{};
  for (std::size_t axis = 0; axis < 3; ++axis) {
    // The eye is relative to the origin, so both are added as doubles before the split. Origin -10
    // and eye 3.25 give -6.75, which floor splits into block -7 and fraction 0.25; truncation
    // would give block -6 and a negative fraction.
    const double absolute = static_cast<double>(origin[axis]) + eye[axis];
    const double floor = std::floor(absolute);
    // The game's conversion: a plain cast is undefined for a not-a-number eye, which a broken position
    // gives; it is block 0 then, and a far one is held at the range.
    block[axis] = saturating_cast<std::int32_t>(floor);
    // Narrowing to float can round up to exactly 1 when the eye is just below a block boundary:
    // -1e-10 has floor -1 and difference 0.9999999999, whose nearest float is 1.
    frame.camera_fraction[axis] = static_cast<float>(absolute - floor);
  }
  frame.camera_block = IVec3{block[0], block[1], block[2]};
  frame.render_origin = view.origin;
  frame.yaw = view.placement.yaw;
  frame.pitch = view.placement.pitch;
  if (view.inventory) frame.inventory = view.inventory;
  frame.chat = view.command_feedback;
  frame.attack_bases = view.attack_bases;
  auto effects = Shared<std::vector<ActiveEffect>>::make();
  for (const EffectView& effect : *view.status_effects) {
    effects.make_mut().push_back(ActiveEffect{std::string(effect.name), effect.duration, effect.amplifier,
                                              effect.first_flag, effect.third_flag});
  }
  frame.effects = std::move(effects);
  frame.survival = view.health_and_food;
  if (view.armor) frame.armour = view.armor->first;
  frame.hunger = view.flags.hunger;
  frame.poison = view.flags.poison;
  frame.eyes_in_water = view.flags.eyes_in_water;
  frame.game_mode = view.flags.game_mode;
  frame.experience_level = view.experience.level;
  frame.experience_progress = view.experience.progress;
  frame.death = view.death;
  frame.tick = view.tick_counter;
  frame.partial_tick = partial_tick;
  frame.hands = view.hand_animation;
  frame.using_hand = view.using_hand;
  frame.use_value = view.use_value;
  frame.item_entities = view.dropped_items;
  frame.falling_blocks = view.falling_blocks;
  return frame;
}

// Angles are in radians and the result has length 1 up to rounding. Yaw 0 with pitch 0 gives (0,
// 0, -1), a yaw of pi/2 turns that to about (1, 0, 0), and a positive pitch tilts it upwards.
Vec3 look_direction(float yaw, float pitch) {
  const float cos_pitch = std::cos(pitch);
  return Vec3{cos_pitch * std::sin(yaw), std::sin(pitch), -cos_pitch * std::cos(yaw)};
}

}  // namespace play_services

void PlayRendererVideo::restart_pacer(std::uint16_t max_fps) { pacing_.pacer.reset(max_fps, clock_()); }

// With no renderer the value is dropped, not kept for later, and the two setters below do the
// same. A renderer attached afterwards needs the settings applied again.
void PlayRendererVideo::set_vsync(bool vsync) {
  if (renderer_ != nullptr) renderer_->set_vsync(vsync);
}

void PlayRendererVideo::set_fov(std::uint16_t degrees) {
  if (renderer_ != nullptr) renderer_->set_field_of_view(static_cast<float>(degrees));
}

void PlayRendererVideo::set_view_bobbing(bool enabled) {
  if (renderer_ != nullptr) renderer_->set_view_bobbing(enabled);
}

// video_ is given the member clock_, because the parameter has already been moved from. This
// relies on clock_ being declared before video_ in the class.
PlayHost::PlayHost(PlayInput& input, PlayClock clock)
    : input_(input), clock_(std::move(clock)), video_(input.pacing, clock_) {}

// Both pointers are borrowed and must change together, or the GUI target and the video settings
// would address different renderers. Pass null before the renderer is destroyed.
void PlayHost::set_renderer(PlayRenderer* renderer) {
  renderer_ = renderer;
  video_.set_renderer(renderer);
}

void PlayHost::record_input_time() { input_.record_input(clock_()); }

bool PlayHost::cursor_captured() const { return input_.cursor.captured; }

void PlayHost::capture_cursor() {
  // A click while the game has not answered an inventory request yet must not take the cursor from the
  // screen about to open.
  if (input_.inventory_request) return;
  input_.set_cursor_captured(*this, true);
}

void PlayHost::release_cursor() { input_.set_cursor_captured(*this, false); }

void PlayHost::set_ime_allowed(bool allowed) {
  if (input_.cursor.window) (*input_.cursor.window)->set_ime_allowed(allowed);
}

const platform::WindowHandle* PlayHost::window() const {
  return input_.cursor.window ? &*input_.cursor.window : nullptr;
}

void PlayHost::set_fullscreen(bool fullscreen) {
  if (!input_.cursor.window) return;
  (*input_.cursor.window)
      ->set_fullscreen(fullscreen ? platform::FullscreenMode::Borderless : platform::FullscreenMode::None);
}

std::pair<std::uint32_t, std::uint32_t> PlayHost::window_size() const {
  if (!input_.cursor.window) return {0, 0};
  const platform::PhysicalSize size = (*input_.cursor.window)->inner_size();
  return {size.width, size.height};
}

Result<void> PlayHost::save_video_settings(const VideoSettings& video) { return loam::save_video_settings(video); }

// Rebuilt on each call so that it follows the current window, which may be null. The reference is
// to the member, so a later call changes the object an earlier caller still holds.
ChatClipboard& PlayHost::clipboard() {
  clipboard_ = WindowClipboard(window());
  return clipboard_;
}

GuiRenderTarget* PlayHost::renderer() { return renderer_ != nullptr ? &renderer_->gui_target() : nullptr; }

void PlayHost::resize_surface(std::uint32_t width, std::uint32_t height) {
  if (renderer_ != nullptr) renderer_->resize_surface(width, height);
}

}  // namespace loam

namespace loam::play_services {

void update_lock_notice(const std::optional<Shared<LockedChestNotice>>& refused,
                        std::optional<Shared<LockNotice>>& shown) {
  if (!refused) {
    shown.reset();
    return;
  }
  const LockedChestNotice& notice = **refused;
  // Refusals count as the same when tick, chest size and title all agree. One from tick 40 that is
  // reported over many frames makes a record once and then keeps it; another at tick 55 replaces
  // it, even for the same chest.
  const bool same = shown && (*shown)->start_tick == notice.tick &&
                    (*shown)->double_chest == (notice.double_chest != 0) && (*shown)->custom_name == notice.title;
  if (!same) shown = Shared<LockNotice>::make(LockNotice{notice.title, notice.tick, notice.double_chest != 0});
}

}  // namespace loam::play_services
