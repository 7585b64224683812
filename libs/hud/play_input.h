#pragma once

// How both play windows route their window events, in one fixed order: which `GameGui` operation an
// event reaches, what the window does with the results, the action codes of the option pages, the key
// rules and the wheel steps. What no screen takes goes to the key state (`PlayInput`), which turns it
// into records for the game; without a `GameGui` input goes straight there. The window itself is
// reached only through `PlayWindowHost`.

#include <cstdint>
#include <optional>
#include <utility>

#include "core/error.h"
#include "gui/settings.h"
#include "hud/frame_view.h"
#include "hud/option_pages.h"
#include "hud/player_input_sink.h"
#include "platform/window.h"
#include "session/game/state/frame_driver.h"

namespace loam {

struct GameGui;
struct PlayInput;
class ChatClipboard;

// What the routing asks of the play window, its game and its renderer; the game is the sink.
class PlayWindowHost : public PlayerInputSink {
 public:
  // The game: the view of its newest published snapshot and two settings it reads.
  virtual const FrameView& frame() const = 0;
  virtual void set_fov_effect_scale(float scale) = 0;
  virtual void set_sprint_window(std::uint8_t ticks) = 0;

  // The window.
  virtual void record_input_time() = 0;
  virtual bool cursor_captured() const = 0;
  virtual void capture_cursor() = 0;
  virtual void release_cursor() = 0;
  virtual void set_ime_allowed(bool allowed) = 0;
  // Null without a window (the IME areas and the clipboard are then skipped).
  virtual const platform::WindowHandle* window() const = 0;
  virtual void set_fullscreen(bool fullscreen) = 0;
  virtual void end_loop() = 0;
  virtual std::pair<std::uint32_t, std::uint32_t> window_size() const = 0;
  virtual PlayWindowVideo& video() = 0;
  // The window's own save of the video group, used when it has no `GameGui`.
  virtual Result<void> save_video_settings(const VideoSettings& video) = 0;
  virtual ChatClipboard& clipboard() = 0;

  // The renderer: null while the window has none.
  virtual GuiRenderTarget* renderer() = 0;
  virtual void resize_surface(std::uint32_t width, std::uint32_t height) = 0;
  virtual Result<void> render_frame() = 0;
};

// What the window keeps between events for the routing.
struct PlayInputState {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool f3_held = false;
  double wheel_horizontal = 0.0;
  double wheel_vertical = 0.0;
  // The window's copy of the video group, compared after each apply.
  VideoSettings video;
  std::optional<platform::Instant> focus_lost_at;
  bool occluded = false;
  bool exit_requested = false;
  bool was_dead = false;
  bool container_was_open = false;
};

namespace play_input {

inline constexpr std::string_view kVideoSaveFailed = "Could not save video settings: ";
inline constexpr std::uint64_t kMaxChatScroll = 10000;
inline constexpr std::int32_t kChatWheelLines = 7;
inline constexpr double kPixelsPerLine = 20.0;

// The wheel's line deltas after the pixel conversion, the sensitivity and the discrete mode.
std::pair<double, double> wheel_lines(const platform::event::MouseWheel& wheel, const VideoSettings& video);

// Reacts to an option-page action code, after applying the video settings.
void handle_action(PlayInput& input, GameGui& gui, PlayWindowHost& host, MenuAction action);
// Applies the GUI's video group and passes fullscreen, the FOV effect scale and the sprint window on.
void apply_video(PlayInputState& state, const GameGui* gui, PlayWindowHost& host);
// The redraw of the game window, which the world viewer's frame update runs the same way.
Result<void> redraw(PlayInput& input, GameGui* gui, PlayWindowHost& host,
                    platform::Instant now = std::chrono::steady_clock::now());
void about_to_wait(GameGui* gui);

}  // namespace play_input

// The wheel's hotbar or flying-speed step: the remainders carry over until they make a whole step and
// are dropped when the direction changes.
std::optional<PlayerInput> mouse_wheel_steps(double& horizontal, double& vertical, double h, double v,
                                             GameMode game_mode, std::uint8_t selected_slot);

// One window event of a play window; a redraw's frame error comes back.
Result<void> route_window_event(PlayInput& input, GameGui* gui, PlayWindowHost& host,
                                const platform::WindowEvent& event,
                                platform::Instant now = std::chrono::steady_clock::now());

}  // namespace loam
