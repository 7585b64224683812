/*
 * Turns what a play window asks of its renderer and audio into text and lists that tests can
 * compare. All renderers of one factory write to the same RendererLog, so the order of calls holds
 * across a replaced renderer, and the log's failure fields are read at each creation and draw, so
 * a test can switch a failure on midway. Sounds reach the audio fake's list through a visitor. The
 * fixtures write real asset files, load them and build an interface over them, while the event
 * helpers make the input that tests route to the host.
 */
#include "app/play/tests/play_fakes.h"

#include <fmt/format.h>

#include "app/shell/settings_store.h"
#include "core/error.h"
#include "testing/gui_asset_fixture.h"

namespace loam::testing {
namespace {

// The requests as the fake's text.
class Texts final : public GameSoundVisitor {
 public:
  // Keeps a reference to the list, so the visitor must not outlive it; send_game_sounds makes a
  // new one for each call.
  explicit Texts(std::vector<std::string>& sent) : sent_(sent) {}

  void visit(const SoundRecord& r) override {
    sent_.push_back(fmt::format("9 {} {} {} {}", r.sound.view(), r.x, r.y, r.z));
  }
  void visit(const ButtonSound&) override { sent_.push_back("2"); }
  void visit(const LeverSound&) override { sent_.push_back("3"); }
  void visit(const ChestSound&) override { sent_.push_back("4"); }
  void visit(const ContainerOpenSound&) override { sent_.push_back("5"); }
  void visit(const ItemUseSound&) override { sent_.push_back("6"); }
  void visit(const LodestoneSound&) override { sent_.push_back("7"); }
  void visit(const PositionSound& r) override {
    // The source goes out as its number, so a position sound at 1 2 3 with source 0 reads "8 0 1 2
    // 3".
    sent_.push_back(fmt::format("8 {} {} {} {}", static_cast<int>(r.source), r.record.x, r.record.y, r.record.z));
  }
  void visit(const ExtinguishRecord& r) override { sent_.push_back(fmt::format("10 {} {} {}", r.x, r.y, r.z)); }

 private:
  std::vector<std::string>& sent_;
};

}  // namespace

void RecordingPlayRenderer::set_field_of_view(float degrees) { log_->calls.push_back(fmt::format("fov {}", degrees)); }

void RecordingPlayRenderer::set_view_bobbing(bool enabled) {
  log_->calls.push_back(enabled ? "bobbing on" : "bobbing off");
}

void RecordingPlayRenderer::set_vsync(bool vsync) { log_->calls.push_back(vsync ? "vsync on" : "vsync off"); }

void RecordingPlayRenderer::resize_surface(std::uint32_t width, std::uint32_t height) {
  log_->calls.push_back(fmt::format("surface {}x{}", width, height));
}

void RecordingPlayRenderer::set_yaw(float yaw) { log_->calls.push_back(fmt::format("yaw {}", yaw)); }

Result<void> RecordingPlayRenderer::upload_snapshot_mesh(const GameView& view, float, Vec3) {
  // The draw is counted and logged before the failure check, so a test sees failed draws in the
  // log too.
  ++log_->draws;
  log_->last_view = view.published;
  log_->calls.push_back(fmt::format("draw {}", view.view().tick_counter));
  if (log_->fail_draw) return std::unexpected(Error::msg(*log_->fail_draw));
  return {};
}

PlayRendererFactory recording_renderers(std::shared_ptr<RendererLog> log) {
  return [log](PlayRendererInputs inputs) -> Result<std::unique_ptr<PlayRenderer>> {
    // The inputs are recorded before the failure check, so created counts the attempts and not
    // just the renderers that came to be.
    log->created.push_back(inputs);
    if (log->fail_creation) return std::unexpected(Error::msg(*log->fail_creation));
    return std::unique_ptr<PlayRenderer>(std::make_unique<RecordingPlayRenderer>(log));
  };
}

void RecordingPlayAudio::attach_output(std::optional<AudioHandle>& slot, AudioHandle handle,
                                       std::span<const double, audio::kSoundSettingCount>) {
  ++attached;
  // The handle ends up in the caller's slot, as the window expects of an attached output; the
  // volumes are ignored.
  slot = std::move(handle);
}

void RecordingPlayAudio::write_listener(const ListenerState&, const ListenerPosition& position) {
  listeners.push_back(position);
}

void RecordingPlayAudio::send_game_sounds(AudioHandle&, const GameSounds& sounds) {
  Texts texts(sent);
  audio::for_each_game_sound(sounds, texts);
}

Shared<GuiAssets> fixture_gui_assets(const TempDir& dir) {
  // The files have to be on disk before load_menu_assets reads them from the same root. A failed
  // load ends the run at once, since no test could go on without the assets.
  const auto root = GuiAssetFixture().write(dir / "game");
  Result<GuiAssets> assets = load_menu_assets(root, {}, std::nullopt, false, false);
  if (!assets) fatal(assets.error().to_string());
  return Shared<GuiAssets>::make(std::move(*assets));
}

GameGui fixture_game_gui(Shared<GuiAssets> assets) {
  GameGui gui = GameGui::make(std::move(assets), SoundSettings{}, std::nullopt);
  // These savers really write settings, so a test that uses this interface should point APPDATA at
  // a folder of its own first.
  gui.savers = {save_video_settings, save_sound_settings, save_language_setting};
  gui.message_box = [](const std::string&, const std::string&) {};
  return gui;
}

std::vector<InputKind> TestPlayHost::kinds() const {
  std::vector<InputKind> found;
  for (const PlayerInput& input : inputs) found.push_back(input.kind());
  return found;
}

// Returns copies, so the result stays valid when the test clears inputs afterwards.
std::vector<PlayerInput> TestPlayHost::of_kind(InputKind kind) const {
  std::vector<PlayerInput> found;
  for (const PlayerInput& input : inputs) {
    if (input.kind() == kind) found.push_back(input);
  }
  return found;
}

platform::WindowEvent key_press(platform::KeyCode key, bool repeat, std::optional<std::string> text) {
  return platform::event::KeyboardInput{key, platform::ElementState::Pressed, repeat, std::move(text)};
}

platform::WindowEvent key_release(platform::KeyCode key) {
  // A release is never a repeat and carries no text, so only the key is left to choose.
  return platform::event::KeyboardInput{key, platform::ElementState::Released, false, std::nullopt};
}

platform::WindowEvent button(platform::MouseButton which, bool pressed) {
  return platform::event::MouseInput{pressed ? platform::ElementState::Pressed : platform::ElementState::Released,
                                     which};
}

}  // namespace loam::testing
