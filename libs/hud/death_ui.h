#pragma once

// The death screen that replaces the in-game interface while the player is dead: its state, the two
// buttons that react only after the screen has been up for a second, the quit confirmation and the
// picture. Time is always passed in, so a caller decides which clock the screen follows.

#include <chrono>
#include <cstdint>
#include <optional>

#include "gui/canvas.h"
#include "gui/menu_assets.h"
#include "platform/key_code.h"
#include "session/entities/published_view.h"

namespace loam {

// The player's death as the screen reads it from the game's death record.
struct DeathScreenRecord {
  std::uint64_t stamp = 0;
  std::int32_t score = 0;
  DeathCause cause{};
  std::uint8_t show_message = 0;
  bool items_kept = false;
  bool note_suppressed = false;
  bool respawn_allowed = false;

  friend bool operator==(const DeathScreenRecord&, const DeathScreenRecord&) = default;
};

enum class DeathAction : std::uint8_t { None = 0, Respawn = 1, Quit = 2 };

// Seconds and nanoseconds, held at the largest value instead of wrapping.
struct DeathShownTime {
  std::uint64_t seconds = 0;
  std::uint32_t nanoseconds = 0;

  friend bool operator==(const DeathShownTime&, const DeathShownTime&) = default;
};

// What the last picture showed; a picture is made again only when this differs.
struct DeathScreenKey {
  bool hover_valid = false;  // false never equals a real hover
  std::optional<std::uint8_t> hovered;
  std::optional<std::uint8_t> focus;
  DeathScreenRecord death;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool confirm_quit = false;
  bool active = false;
  bool respawn_allowed = false;

  friend bool operator==(const DeathScreenKey&, const DeathScreenKey&) = default;
};

struct DeathScreenState {
  using Clock = std::chrono::steady_clock;

  std::optional<std::uint8_t> focus;
  DeathScreenKey drawn_key;
  DeathShownTime shown_time;
  Clock::time_point last_update{};
  DeathScreenRecord death;
  bool hardcore = false;
  bool confirm_quit = false;
  bool respawn_allowed = false;

  // The buttons react once the screen has been shown for a whole second.
  bool active() const { return shown_time.seconds >= 1; }
  // Adds the time since `last_update`; a clock that went backwards adds nothing.
  void advance(Clock::time_point now);
  // The buttons are inactive for another second.
  void restart_clock(Clock::time_point now);
};

namespace death_ui {

struct ButtonRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 20;
};

// The game's record read for the screen: its rule byte is the show-death-messages rule, a failed
// drop kept the items, a pending respawn hides the note, and state 1 means a respawn is available.
DeathScreenRecord screen_record(const DeathRecord& record);
ButtonRect button_rect(const DeathScreenState& state, std::int32_t width, std::int32_t height, std::uint8_t button);
// Button 0 is tested first.
std::optional<std::uint8_t> button_at(const DeathScreenState& state, std::int32_t width, std::int32_t height,
                                      std::int32_t x, std::int32_t y);
bool button_enabled(const DeathScreenState& state, std::uint8_t button);

// The whole screen at GUI size; none when a side is below 1 or nothing changed since the last picture.
std::optional<Canvas> draw(DeathScreenState& state, std::int32_t width, std::int32_t height, std::int32_t cursor_x,
                           std::int32_t cursor_y, const GuiAssets* assets);
DeathAction click(DeathScreenState& state, std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y,
                  DeathScreenState::Clock::time_point now = DeathScreenState::Clock::now());
DeathAction key(DeathScreenState& state, platform::KeyCode key, bool shift,
                DeathScreenState::Clock::time_point now = DeathScreenState::Clock::now());

}  // namespace death_ui
}  // namespace loam
