#pragma once

// The in-game option pages as the rest of the system meets them: the action codes their operations
// return, the settings saves the play window hands in, and the narrow view of the play window that
// applying the video settings writes to. The operations themselves are members of `GameGui`.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "gui/settings.h"

namespace loam {

struct GameGui;

// What the play window does after an option-page operation.
enum class MenuAction : std::uint8_t { None = 0, Resume = 1, QuitToTitle = 2, SaveVideo = 3, SaveSound = 4 };

// The settings file's group saves; the play window hands them in because the file belongs to the
// application shell. An empty function saves nothing and succeeds.
struct SettingsSavers {
  std::function<Result<void>(const VideoSettings&)> video;
  std::function<Result<void>(const SoundSettings&)> sound;
  std::function<Result<void>(std::string_view code)> language;
};

// What applying the video settings touches of a play window besides its copy of the group.
class PlayWindowVideo {
 public:
  virtual ~PlayWindowVideo() = default;
  virtual bool has_renderer() const = 0;
  // Restarts the frame pacer from now at `max_fps` (260 and above: unlimited).
  virtual void restart_pacer(std::uint16_t max_fps) = 0;
  // The renderer's present mode; the renderer leaves it alone while it may not reconfigure.
  virtual void set_vsync(bool vsync) = 0;
  virtual void set_fov(std::uint16_t degrees) = 0;
  virtual void set_view_bobbing(bool enabled) = 0;
};

namespace option_pages {

// Pages of the game menu.
inline constexpr std::uint8_t kGameMenuPage = 0;
inline constexpr std::uint8_t kOptionsPage = 1;
inline constexpr std::uint8_t kLanguagePage = 2;
inline constexpr std::uint8_t kFontPage = 3;
inline constexpr std::uint8_t kControlsPage = 4;
inline constexpr std::uint8_t kMousePage = 5;
inline constexpr std::uint8_t kSoundPage = 6;
inline constexpr std::uint8_t kVideoPage = 7;
inline constexpr std::uint8_t kAccessibilityPage = 8;

// Control ids that more than one place names.
inline constexpr std::uint64_t kBackToGame = 11;
inline constexpr std::uint64_t kOptions = 12;
inline constexpr std::uint64_t kLanguage = 13;
inline constexpr std::uint64_t kLanguageSearch = 14;
inline constexpr std::uint64_t kFontSettings = 15;
inline constexpr std::uint64_t kForceUnicode = 16;
inline constexpr std::uint64_t kJapaneseGlyphs = 17;
inline constexpr std::uint64_t kControls = 18;
inline constexpr std::uint64_t kMouseSettings = 19;
inline constexpr std::uint64_t kSprintWindow = 20;
inline constexpr std::uint64_t kSounds = 30;
inline constexpr std::uint64_t kQuitToTitle = 32;
inline constexpr std::uint64_t kVideoSettings = 33;
inline constexpr std::uint64_t kFov = 34;
inline constexpr std::uint64_t kDone = 35;
inline constexpr std::uint64_t kAccessibility = 42;

// The control's row on the video page (the list's control kind), none for any other id.
std::optional<std::uint8_t> video_row_of(std::uint64_t id);
// Sliders: a press starts a drag and the click sounds on release.
bool is_slider(std::uint64_t id);

}  // namespace option_pages

// Brings the play window up to date with the GUI's working copy of the video group: the renderer and
// the frame pacer where a field differs from the window's copy, then the copy itself. Nothing
// without a GUI.
void apply_video_settings(const GameGui* gui, VideoSettings& window_copy, PlayWindowVideo& window);

}  // namespace loam
