#pragma once

// Recording fakes of the play windows' seams, a stepped clock, and a routing host over a frame view the
// test edits. They live beside the app tests because the testing library cannot reach the app.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/play/play_services.h"
#include "hud/game_gui.h"
#include "testing/temp_dir.h"

namespace loam::testing {

// A clock the test moves by hand.
struct SteppedClock {
  std::shared_ptr<platform::Instant> now = std::make_shared<platform::Instant>(std::chrono::hours(1));
  void advance(std::chrono::nanoseconds by) const { *now += by; }
  PlayClock clock() const {
    return [now = now] { return *now; };
  }
};

class NullRenderTarget final : public GuiRenderTarget {
 public:
  void set_hide_gui(bool) override {}
  void set_screen_blur(std::uint32_t) override {}
  Result<void> update_gui_scale_uniform(std::uint32_t) override { return {}; }
  Result<void> upload_hud_before_blur(const Canvas&) override { return {}; }
  Result<void> upload_attack_indicators(const std::optional<std::pair<Canvas, Canvas>>&, std::uint32_t,
                                        std::uint32_t) override {
    return {};
  }
  Result<void> upload_overlay(const Canvas&, bool) override { return {}; }
  void queue_frame_screenshot(const std::filesystem::path&) override {}
  std::vector<ScreenshotOutcome> take_screenshot_outcomes() override { return {}; }
  void set_particle_billboards(std::vector<ParticleBillboard>, IVec3, float) override {}
  Result<void> prepare_item_passes(const ItemPassInput&) override { return {}; }
  void prepare_first_person(const FirstPersonRecord&) override {}
  void update_glint_uniform(double, float) override {}
};

// What the fake renderers were asked, shared by every renderer one factory made.
struct RendererLog {
  std::vector<PlayRendererInputs> created;
  // "fov 70", "bobbing on", "vsync off", "surface WxH", "yaw Y", "draw T": in order.
  std::vector<std::string> calls;
  std::uint32_t draws = 0;
  std::optional<Shared<PublishedView>> last_view;  // of the last draw
  std::optional<std::string> fail_creation;
  std::optional<std::string> fail_draw;
};

class RecordingPlayRenderer final : public PlayRenderer {
 public:
  explicit RecordingPlayRenderer(std::shared_ptr<RendererLog> log) : log_(std::move(log)) {}

  void set_field_of_view(float degrees) override;
  void set_view_bobbing(bool enabled) override;
  void set_vsync(bool vsync) override;
  void resize_surface(std::uint32_t width, std::uint32_t height) override;
  void set_yaw(float yaw) override;
  Result<void> upload_snapshot_mesh(const GameView& view, float partial_tick, Vec3 direction) override;
  std::optional<gpu::ScreenshotResult> poll_pending_result() override { return std::nullopt; }
  GuiRenderTarget& gui_target() override { return target_; }

 private:
  std::shared_ptr<RendererLog> log_;
  NullRenderTarget target_;
};

PlayRendererFactory recording_renderers(std::shared_ptr<RendererLog> log);

// Every request the window sent, as text: "2" to "7" for the cues, "8 tag x y z", "9 event x y z", "10 x y z".
class RecordingPlayAudio final : public PlayAudio {
 public:
  std::vector<std::string> sent;
  std::vector<ListenerPosition> listeners;
  std::uint32_t attached = 0;

  void attach_output(std::optional<AudioHandle>& slot, AudioHandle handle,
                     std::span<const double, audio::kSoundSettingCount> volumes) override;
  void write_listener(const ListenerState& listener, const ListenerPosition& position) override;
  void send_game_sounds(AudioHandle&, const GameSounds& sounds) override;
};

// What the scripted interfaces were asked; `live` is the interface while it exists.
struct GuiLog {
  std::uint32_t particle_steps = 0;
  std::optional<std::optional<Shared<RecipeSet>>> recipes_given;
  GameGui* live = nullptr;
  // world viewer
  // The ticks the viewer's particle steps ran at, and the sounds each one hands back.
  std::vector<std::uint64_t> viewer_particle_ticks;
  std::vector<SoundRecord> viewer_sounds;
};

// A real interface over the fixture's asset set whose particle step only counts.
class ScriptedPlayGui final : public PlayGui {
 public:
  ScriptedPlayGui(GameGui gui, std::shared_ptr<GuiLog> log) : gui_(std::move(gui)), log_(std::move(log)) {
    log_->live = &gui_;
  }
  ~ScriptedPlayGui() override { log_->live = nullptr; }

  GameGui& gui() override { return gui_; }
  void set_recipes(std::optional<Shared<RecipeSet>> recipes) override { log_->recipes_given = std::move(recipes); }
  void step_demo_particles(const ParticleWorld&, std::uint64_t, std::vector<WorldEvent>,
                           std::vector<ParticleBurst>) override {
    ++log_->particle_steps;
  }
  // world viewer
  std::vector<SoundRecord> step_viewer_particles(const ParticleWorld&, std::uint64_t tick, const FrameView&,
                                                 ViewerParticleEvents) override {
    log_->viewer_particle_ticks.push_back(tick);
    return log_->viewer_sounds;
  }

 private:
  GameGui gui_;
  std::shared_ptr<GuiLog> log_;
};

// The fixture's GUI asset set written under `dir` and loaded.
Shared<GuiAssets> fixture_gui_assets(const TempDir& dir);
// An interface over it that saves through the settings store and shows no message boxes.
GameGui fixture_game_gui(Shared<GuiAssets> assets);

// The routing host of a play window whose game is a list of records and whose snapshot the test edits.
class TestPlayHost final : public PlayHost {
 public:
  TestPlayHost(PlayInput& input, PlayClock clock) : PlayHost(input, std::move(clock)) {}

  FrameView view;
  std::vector<PlayerInput> inputs;
  std::uint32_t loop_ends = 0;

  void push_input(PlayerInput input) override { inputs.push_back(std::move(input)); }
  const FrameView& frame() const override { return view; }
  void set_fov_effect_scale(float) override {}
  void set_sprint_window(std::uint8_t) override {}
  void end_loop() override { ++loop_ends; }
  Result<void> render_frame() override { return {}; }

  // The kinds pushed so far, in order.
  std::vector<InputKind> kinds() const;
  std::vector<PlayerInput> of_kind(InputKind kind) const;
};

// Events as a window sends them.
platform::WindowEvent key_press(platform::KeyCode key, bool repeat = false, std::optional<std::string> text = {});
platform::WindowEvent key_release(platform::KeyCode key);
platform::WindowEvent button(platform::MouseButton which, bool pressed);

}  // namespace loam::testing
