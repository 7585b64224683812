#pragma once

// The play application of the built-in demo world: a `Session` on the flat demo world, its window with
// the renderer, the in-game interface when the menu had GUI assets, and sound when it had an audio
// thread, run on the driver's event loop until the player leaves.

#include <optional>

#include "app/play/play_services.h"
#include "app/shell/menu_handle.h"
#include "audio/audio_thread.h"
#include "core/shared.h"
#include "menu/menu_screenshots.h"
#include "menu/menu_workers.h"
#include "platform/window.h"
#include "session/game/demo/session.h"

namespace loam {

namespace game_window {

inline constexpr std::string_view kLoopFailed = "window event loop failed";

// The demo session with the launch's settings and tables; an absent table leaves its setter out.
Session demo_session(const DemoLaunch& launch);

}  // namespace game_window

// Runs the demo until its window closes (outcome 1), the player leaves to the title screen (outcome 0,
// with the settings as the player left them) or something fails (outcome 2).
ViewerOutcome run_game_window(platform::EventLoop& loop, DemoLaunch launch, std::optional<AudioHandle> audio,
                              bool hud_hidden, std::optional<Shared<MenuScreenshotWriter>> screenshots,
                              const PlayServices& services);
ViewerOutcome run_game_window(platform::EventLoop& loop, DemoLaunch launch, std::optional<AudioHandle> audio,
                              bool hud_hidden, std::optional<Shared<MenuScreenshotWriter>> screenshots);

// The driver's play run on the given seams: a demo launch runs the game window with the menu's audio
// handle, HUD flag and screenshot writer; saved worlds are the world viewer's (`run_play`).
ViewerOutcome play_launch(platform::EventLoop& loop, LaunchSlot& launch, MenuModelHandle& menu,
                          const PlayServices& services);

}  // namespace loam
