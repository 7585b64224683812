#pragma once

// What the world viewer's frame reaches of the in-game interface (`GameGuiPort`) and of the play
// window's input state (`ViewerInputPort`). The world viewer application implements both over the
// in-game GUI and its key and cursor state; either may be absent, and a frame without them still
// draws the world. The frame only reports what it saw (a death, a screen opened or closed); the key
// state decides which records the game receives.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "core/shared.h"
#include "render/chunks/chunk_mesher.h"
#include "render/world/game_view.h"
#include "resources/png.h"

namespace loam {

struct Renderer;
struct GlintTexture;

class GameGuiPort {
 public:
  virtual ~GameGuiPort() = default;

  // The in-game GUI frame: it prepares the overlays, the first-person hands and, when it resolves item
  // models, the dropped items (then it sets the renderer's GUI-prepared flag). A failure ends the frame.
  virtual Result<void> build_game_gui(Renderer& renderer, std::uint32_t width, std::uint32_t height,
                                      const GameView& view, IVec3 mesh_origin, float partial,
                                      const Shared<BiomeColorMap>& biome_colors) = 0;
  // One finished screenshot into the chat history; `elapsed` is how long ago it finished.
  virtual void post_screenshot_message(const Result<std::filesystem::path>& outcome, std::uint64_t tick,
                                       std::chrono::nanoseconds elapsed) = 0;
  virtual void sync_death_screen(const GameView& view) = 0;
  // A death begins: whatever screen is open closes and the pointer forgets what it hovered and hit.
  virtual void close_screen_and_clear_pointer() = 0;
  // An open screen (the game menu, the death screen's quit confirmation) wants the cursor free.
  virtual bool screen_keeps_cursor_free() const = 0;

  // The renderer's images from the interface's asset set, taken once when the window opens.
  virtual std::optional<std::vector<RgbaImage>> breaking_images() const = 0;
  virtual std::optional<RgbaImage> orb_image() const = 0;
  virtual std::optional<GlintTexture> glint() const = 0;
  virtual std::vector<RgbaImage> images_for_upload() const = 0;
};

class ViewerInputPort {
 public:
  virtual ~ViewerInputPort() = default;
  // Cursor and window state in line with the current screen; first thing of every frame.
  virtual void sync_window_state() = 0;
  // Grabs or releases the cursor; a failure is reported by the port and ignored.
  virtual void set_cursor_captured(bool captured) = 0;
  // The player died: every held movement key, sneak and sprint state and the toggle memory go,
  // without sending records.
  virtual void clear_held_keys() = 0;
  // A screen the game opened: the held movement keys and the toggled sneak and sprint released (the
  // toggles remembered for `restore_keys`), and the released state sent to the game.
  virtual void release_keys_for_screen() = 0;
  // The screen closed while the player lives: the remembered toggles back, and the key state sent.
  virtual void restore_keys() = 0;
};

}  // namespace loam
