#pragma once

// The key state of play, the same for the world viewer and the game window: the movement keys with
// their hold and toggle modes, the attack and use latches, the cursor capture, the look cache that
// mouse motion turns between ticks, the pending inventory request and the frame pacing with its
// inactivity throttle. `route_window_event` gives the in-game interface its share of every event and
// hands the rest to this state, which turns them into `PlayerInput` records for the host's sink.

#include <cstdint>
#include <optional>

#include "gui/frame_pacer.h"
#include "gui/settings.h"
#include "hud/movement_keys.h"
#include "hud/play_input.h"
#include "platform/window.h"

namespace loam {

struct GameGui;

// Where the two play windows differ in their handling of the same events.
struct PlayInputOptions {
  // The world viewer answers every game key with the movement records; the game window only a movement
  // key, or a digit that chose a hotbar slot.
  bool movement_after_every_key = true;
  // The world viewer answers a held Escape with the movement records; the game window ignores it.
  bool escape_repeat_moves = true;

  static PlayInputOptions world_viewer() { return {}; }
  static PlayInputOptions game_window() { return {false, false}; }
};

// The look as the mouse moved it since the snapshot of `tick`, read at the next redraw and frame step.
struct LookCache {
  bool valid = false;
  std::uint64_t tick = 0;
  float yaw = 0.0f;
  float pitch = 0.0f;
};

// What the pacing of one wake-up asks of the loop.
struct PaceStep {
  platform::ControlFlow flow;
  bool redraw = false;
};

// The frame pacer of a play window with the input activity that lowers its rate after long idleness.
struct PlayPacing {
  FramePacer pacer;
  platform::Instant last_input{};

  static constexpr auto kLongestWait = std::chrono::milliseconds(50);

  void start(std::uint16_t max_fps, platform::Instant now);
  // An input event: the first one after a long idle restores `max_fps` at once.
  void record_input(const VideoSettings& video, platform::Instant now);
  // The rate in force for `now`, the pacer reset when it changes, and whether a frame is due. A window
  // that cannot be seen (`visible` false: a zero side or occluded) only wakes the loop again.
  PaceStep step(const VideoSettings& video, bool visible, platform::Instant now);
};

namespace play_input {

inline constexpr float kPitchLimit = 1.5707964f;

// The yaw and pitch changes in radians of one raw mouse motion under the mouse settings.
std::pair<float, float> look_change(double dx, double dy, const VideoSettings& video);

}  // namespace play_input

// The state, and the rules that act on it. Every operation that sends records takes the host, whose
// `push_input` goes to the game (the `Session` of the demo, the `LoadedGame` of a saved world) and whose
// `frame` is the newest snapshot.
struct PlayInput {
  PlayInputOptions options;
  // The routing's own state; its `video` is the window's copy of the video settings.
  PlayInputState routing;
  MovementKeys keys;
  bool sneak_restore = false;
  bool sprint_restore = false;
  CursorCapture cursor;
  LookCache look;
  // The snapshot tick an inventory open or close was asked at; game keys and mouse presses wait until a
  // later snapshot.
  std::optional<std::uint64_t> inventory_request;
  PlayPacing pacing;
  bool seen_dead = false;

  static PlayInput make(PlayInputOptions options, const VideoSettings& video, platform::Instant now);

  const VideoSettings& video() const { return routing.video; }

  // A key that no interface took (and every key without one, but F2 and F11).
  void game_key(PlayWindowHost& host, bool with_gui, const platform::event::KeyboardInput& key);
  // A button in play; presses reach here only with the cursor captured.
  void mouse_action(PlayWindowHost& host, platform::MouseButton button, bool pressed);
  // Raw mouse motion; only while the cursor is captured. Returns whether the look was turned.
  bool mouse_motion(PlayWindowHost& host, double dx, double dy, platform::Instant now);

  void push_movement(PlayWindowHost& host);
  // Input taken away: the held keys go, a toggled sneak or sprint is remembered; without records, and
  // with the movement records unless the player is dead.
  void release_keys();
  void release_movement_keys(PlayWindowHost& host);
  // A screen the game opened over play: every held key and toggle released (the toggles remembered
  // for `restore_toggles`) and the released state sent, whether or not the player is alive.
  void release_keys_for_screen(PlayWindowHost& host);
  // Input back: the remembered toggles come back; without records, and with them.
  void rearm_toggles();
  void restore_toggles(PlayWindowHost& host);
  // The player died: every key, toggle and memory released, without records.
  void clear_for_death();

  void toggle_inventory(PlayWindowHost& host, GameGui* gui);
  // A snapshot later than the request settles it.
  void settle_inventory_request(std::uint64_t snapshot_tick);
  // What a redraw settles before the interface's share: a death or respawn drops the request the game
  // will not answer, a death every key and toggle, and a later snapshot the request.
  void settle_redraw(const FrameView& frame);
  void set_cursor_captured(PlayWindowHost& host, bool captured);

  // The cache for the frame's snapshot, taken from its look when it belongs to another tick.
  const LookCache& refresh_look(const FrameView& frame);
  void record_input(platform::Instant now) { pacing.record_input(routing.video, now); }

  void press_attack(PlayWindowHost& host);
  void use_button(PlayWindowHost& host, bool pressed);
};

}  // namespace loam
