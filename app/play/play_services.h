#pragma once

// The seams of the play windows, bound to the real libraries here and to recording fakes in tests:
// the world renderer (`PlayRenderer`), the in-game interface with its loaders (`PlayGui`) and the audio
// senders (`PlayAudio`). Beside them the adapters both play windows hand to the libraries: the frame view
// of a published snapshot, the video target of the option pages and the routing's `PlayWindowHost`
// over the window's input state. Each seam leaves room at its end for what a play window adds.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "app/play/play_particle_source.h"
#include "audio/audio_thread.h"
#include "audio/game_sounds.h"
#include "core/error.h"
#include "core/shared.h"
#include "core/vector_math.h"
#include "gamedata/recipes/recipes.h"
#include "gpu/gpu.h"
#include "gpu/screenshot.h"
#include "gui/menu_assets.h"
#include "hud/chat_submit.h"
#include "hud/frame_view.h"
#include "hud/key_state.h"
#include "hud/option_pages.h"
#include "hud/play_input.h"
#include "platform/window.h"
#include "render/chunks/chunk_mesher.h"
#include "render/items/container_lock_notice.h"
#include "render/particles/particle_motion.h"
#include "render/particles/play_particles.h"
#include "render/world/game_view.h"
#include "resources/png.h"
#include "session/blocks/containers/chest_access.h"

namespace loam {

struct GameGui;

using PlayClock = std::function<platform::Instant()>;

// ---------------------------------------------------------------------------------------------------
// The world renderer of a play window.
class PlayRenderer {
 public:
  virtual ~PlayRenderer() = default;

  virtual void set_field_of_view(float degrees) = 0;
  virtual void set_view_bobbing(bool enabled) = 0;
  virtual void set_vsync(bool vsync) = 0;
  virtual void resize_surface(std::uint32_t width, std::uint32_t height) = 0;
  // Orients the up vector when the player looks straight up or down.
  virtual void set_yaw(float yaw) = 0;
  // One frame of the demo world: meshed again when it changed, then drawn and presented.
  virtual Result<void> upload_snapshot_mesh(const GameView& view, float partial_tick, Vec3 direction) = 0;
  // The oldest screenshot outcome not shown yet.
  virtual std::optional<gpu::ScreenshotResult> poll_pending_result() = 0;
  // The renderer as the in-game interface's frame drives it.
  virtual GuiRenderTarget& gui_target() = 0;
};

// What a play window's renderer is created with.
struct PlayRendererInputs {
  platform::WindowHandle window;
  RgbaImage atlas;
  // With the in-game interface: its asset set, whose images the renderer uploads.
  std::optional<Shared<GuiAssets>> gui_assets;
  bool vsync = true;
};

using PlayRendererFactory = std::function<Result<std::unique_ptr<PlayRenderer>>(PlayRendererInputs inputs)>;

// ---------------------------------------------------------------------------------------------------
// The in-game interface as the play windows drive it outside the event routing, which works on the
// interface itself.
class PlayGui {
 public:
  virtual ~PlayGui() = default;

  virtual GameGui& gui() = 0;
  // A recipe index in place of the one the interface was built with; what it derived from the old one
  // goes.
  virtual void set_recipes(std::optional<Shared<RecipeSet>> recipes) = 0;
  // One frame step's particles of the demo world: the session's splash and burst events spawned, the
  // bubbles and splashes moved.
  virtual void step_demo_particles(const ParticleWorld& world, std::uint64_t tick, std::vector<WorldEvent> world_events,
                                   std::vector<ParticleBurst> particle_events) = 0;
  // world viewer
  // One frame step's particles of a saved world; the smoke's fizz sounds and then the bubble columns'
  // sounds come back, in the order they were made.
  virtual std::vector<SoundRecord> step_viewer_particles(const ParticleWorld& world, std::uint64_t tick,
                                                         const FrameView& frame, ViewerParticleEvents events) = 0;
};

// Builds the interface with its particle systems and background loaders; none when it cannot be built.
using PlayGuiFactory = std::function<std::unique_ptr<PlayGui>(Shared<GuiAssets> assets)>;

// ---------------------------------------------------------------------------------------------------
// The sound side of a play window.
class PlayAudio {
 public:
  virtual ~PlayAudio() = default;

  // Moves the handle into the interface's slot and publishes the 11 sound settings' volumes.
  virtual void attach_output(std::optional<AudioHandle>& slot, AudioHandle handle,
                             std::span<const double, audio::kSoundSettingCount> volumes) = 0;
  // Publishes the listener when it changed and is finite.
  virtual void write_listener(const ListenerState& listener, const ListenerPosition& position) = 0;
  // The frame's sounds, every record as its audio request in the order it is heard.
  virtual void send_game_sounds(AudioHandle& handle, const GameSounds& sounds) = 0;
};

// The three seams of a play window.
struct PlayServices {
  PlayRendererFactory create_renderer;
  PlayGuiFactory create_gui;
  std::shared_ptr<PlayAudio> audio;
  PlayClock clock;
};

namespace play_services {

// Bound to the real libraries: the renderer on the system's graphics back ends, the interface over the
// session loaders of its asset set's game folder, the audio thread's senders and the steady clock.
PlayServices real();
Result<std::unique_ptr<PlayRenderer>> init_graphics_backend(PlayRendererInputs inputs,
                                                            const gpu::InstanceFactory& backends);
std::unique_ptr<PlayGui> start_session_loaders(Shared<GuiAssets> assets);
// With the grass tint of a saved world behind the plant particles.
std::unique_ptr<PlayGui> start_session_loaders(Shared<GuiAssets> assets, std::optional<GrassTintLookup> grass_tint);
// The particle source's grass tint over a saved world and its biome colours.
GrassTintLookup grass_tint_lookup(Shared<LoadedWorld> world, Shared<BiomeColorMap> colors);
std::shared_ptr<PlayAudio> real_audio();

// What the interface's frame and the routing read of a published snapshot; the camera is the eye at
// `partial_tick`.
FrameView frame_view_of(const PublishedView& view, float partial_tick);

// The look direction of a yaw and pitch: (cos p sin y, sin p, -cos p cos y).
Vec3 look_direction(float yaw, float pitch);

// Brings `shown`, the notice the interface draws, up to the game's last refused chest; a refusal
// already shown keeps its record, so the overlay is not redrawn for it every frame.
void update_lock_notice(const std::optional<Shared<LockedChestNotice>>& refused,
                        std::optional<Shared<LockNotice>>& shown);

}  // namespace play_services

// ---------------------------------------------------------------------------------------------------
// What applying the in-game video settings writes: the window's pacer and, once there is one, its
// renderer.
class PlayRendererVideo final : public PlayWindowVideo {
 public:
  PlayRendererVideo(PlayPacing& pacing, PlayClock clock) : pacing_(pacing), clock_(std::move(clock)) {}

  void set_renderer(PlayRenderer* renderer) { renderer_ = renderer; }

  bool has_renderer() const override { return renderer_ != nullptr; }
  void restart_pacer(std::uint16_t max_fps) override;
  void set_vsync(bool vsync) override;
  void set_fov(std::uint16_t degrees) override;
  void set_view_bobbing(bool enabled) override;

 private:
  PlayPacing& pacing_;
  PlayClock clock_;
  PlayRenderer* renderer_ = nullptr;
};

// The routing's window over the play input state: the cursor, window calls and the renderer are
// answered here; the game, its snapshot, the game's settings and the end of the loop by each window.
class PlayHost : public PlayWindowHost {
 public:
  PlayHost(PlayInput& input, PlayClock clock);

  PlayInput& input() { return input_; }
  void set_renderer(PlayRenderer* renderer);

  void record_input_time() override;
  bool cursor_captured() const override;
  void capture_cursor() override;
  void release_cursor() override;
  void set_ime_allowed(bool allowed) override;
  const platform::WindowHandle* window() const override;
  void set_fullscreen(bool fullscreen) override;
  std::pair<std::uint32_t, std::uint32_t> window_size() const override;
  PlayWindowVideo& video() override { return video_; }
  Result<void> save_video_settings(const VideoSettings& video) override;
  ChatClipboard& clipboard() override;
  GuiRenderTarget* renderer() override;
  void resize_surface(std::uint32_t width, std::uint32_t height) override;

 protected:
  PlayInput& input_;
  PlayClock clock_;
  PlayRenderer* renderer_ = nullptr;
  PlayRendererVideo video_;
  WindowClipboard clipboard_{nullptr};
};

}  // namespace loam
