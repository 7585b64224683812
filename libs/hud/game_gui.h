#pragma once

// The whole state of the in-game 2D interface of one play window: what is open, the cursor in window
// and GUI pixels, the working copies of the settings, the chat line and the chat lists, and the link
// to the audio thread. Only the main thread touches it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audio/audio_thread.h"
#include "core/shared.h"
#include "gamedata/recipes/recipes.h"
#include "gui/equipment_cache.h"
#include "gui/menu_assets.h"
#include "gui/settings.h"
#include "gui/text_field.h"
// Game menu and option pages.
#include "gui/accessibility_ui.h"
#include "gui/controls_ui.h"
#include "gui/language_ui.h"
#include "gui/mouse_ui.h"
#include "gui/options_ui.h"
#include "gui/sound_ui.h"
#include "gui/video_ui.h"
#include "hud/attack_hud.h"
#include "hud/chat_hud.h"
#include "hud/container_layout.h"
#include "hud/death_ui.h"
#include "hud/experience_hud.h"
#include "hud/frame_view.h"
#include "hud/gui_redraw_key.h"
#include "hud/language_reload.h"
#include "hud/option_pages.h"
#include "hud/recipe_book_ui.h"
#include "hud/status_effect_ui.h"
#include "hud/survival_hud.h"
#include "platform/key_code.h"
#include "platform/window.h"
#include "session/entities/chat_entry.h"
#include "session/game/state/client_command.h"

namespace loam {

struct GameGui;
class ChatClipboard;

// What other parts of the in-game interface add to the frame; each is empty until its part is built.
struct GuiLayers {
  std::function<void(Canvas&, GameGui&)> draw_game_menu;
  std::function<std::optional<std::uint64_t>(const GameGui&)> control_at_cursor;
};

struct GameGui {
  // Out of line: compiled once rather than in every file that holds one.
  GameGui();
  ~GameGui();
  GameGui(GameGui&&) noexcept;
  GameGui& operator=(GameGui&&) noexcept;

  static constexpr std::size_t kChatHistoryLimit = 100;

  std::uint32_t window_width = 0;
  std::uint32_t window_height = 0;
  bool cursor_known = false;
  double cursor_x = 0.0;
  double cursor_y = 0.0;
  std::int32_t gui_cursor_x = -1;
  std::int32_t gui_cursor_y = -1;
  // The key of the last overlay paint; none makes the next redraw paint again.
  std::optional<GuiRedrawKey> last_overlay_key;
  Shared<GuiAssets> assets;
  bool menu_open = false;
  bool hide_gui = false;
  std::uint8_t page = 0;  // 0 is the game menu itself
  std::optional<std::uint64_t> focused_control;
  VideoSettings video;
  bool video_dirty = false;
  SoundSettings volumes;
  bool sound_dirty = false;
  bool sound_request_pending = false;
  std::optional<std::string> status_text;
  std::optional<AudioHandle> audio;
  VolumeCells volume_cells;
  std::optional<Shared<std::string>> chat_click_copy;

  TextField chat_line;
  std::vector<ChatEntry> chat_history;  // in the order added, at most 100
  Shared<std::vector<ChatEntry>> game_chat;
  Shared<std::vector<ChatEntry>> chat_view;  // sorted by stamp, at most 100
  // Taken by the play window after each key event that reached the chat line.
  std::optional<ClientCommand> pending_command;

  // Closed chat line, nothing open; `audio`'s cells become the volume cells when it has them.
  static GameGui make(Shared<GuiAssets> assets, const SoundSettings& volumes, std::optional<AudioHandle> audio);

  // Anything visible changed: the next redraw paints the overlay again.
  void mark_overlay_stale() { last_overlay_key.reset(); }

  void resize(std::uint32_t width, std::uint32_t height);
  std::pair<std::uint32_t, std::uint32_t> scaled_size() const;
  void cursor_moved(double x, double y);

  // Appends one of the GUI's own entries, dropping the oldest past 100, and rebuilds the view.
  void append_chat(ChatEntry entry);
  void rebuild_chat_view();
  void toggle_pause_on_focus_loss(bool enabled, std::uint64_t game_tick);
  // Takes over the game's chat list when it is another array than the one held (identity, not
  // content); true when the view was rebuilt.
  bool take_game_chat(const Shared<std::vector<ChatEntry>>& published);

  // A keyboard event while the chat line is open that the clipboard shortcuts did not take; true when
  // it closed the chat line or submitted a line.
  bool chat_key_input(std::optional<platform::KeyCode> key, bool released, const std::optional<std::string>& text,
                      bool ctrl, bool shift, bool alt, std::uint64_t game_tick);
  // Scrolls the open chat (PageUp, PageDown) or edits the line; a submitted line becomes a client
  // command, a chat message or the commands notice.
  TextFieldKeyResult submit_chat_line(platform::KeyCode key, bool word_wise, bool shift, std::uint64_t game_tick);

  // HUD, containers and overlay.
  std::unique_ptr<ItemPresenter> items;
  GuiLayers layers;
  std::optional<Shared<RecipeSet>> recipes;
  HudValues hud;
  ExperienceBar experience;
  AttackIndicatorState attack_state;
  EffectEntries effects{};
  Shared<std::vector<ActiveEffect>> effects_source;
  std::optional<AttackBases> attack_bases;
  std::optional<Shared<LockNotice>> locked_notice;
  std::optional<Canvas> backdrop;
  std::optional<AttackIndicatorState> last_crosshair_state;  // none: never given
  std::uint32_t last_crosshair_width = 0;
  std::uint32_t last_crosshair_height = 0;
  bool compass_context_known = false;
  bool compass_scan_valid = false;
  std::uint64_t compass_scan_revision = 0;
  bool compass_in_inventory = false;
  InventoryScreen screen_state;
  ContainerHit hovered_slot;
  std::uint8_t hover_latch = kNoSlotDrag;
  static constexpr std::uint8_t kNoSlotDrag = 2;

  // Runs the hit test again; the new hit only when it differs from the last reported one. Nothing
  // is reported while no slot drag is in progress.
  std::optional<ContainerHit> update_hovered_slot();

  // Game menu and option pages.
  FovSliderState fov_slider;
  SprintWindowSliderState controls_page;
  MouseSliderState mouse_page;
  SoundListState sound_list;
  VideoOptionsScreen video_list = VideoOptionsScreen::from_settings(VideoSettings{});
  AccessibilityListState accessibility_list;
  std::optional<LanguageScreen> language_screen;
  std::optional<menu::LastClick> last_language_click;
  // Where the option pages' time windows (the language double click, the delayed video commits) read
  // the time; a test sets its own.
  std::function<std::chrono::steady_clock::time_point()> clock = [] { return std::chrono::steady_clock::now(); };
  std::optional<PendingReload> reload;
  SettingsSavers savers;
  ReloadStarter start_reload_worker;
  // The system's modal information box: title, text; returns once dismissed.
  std::function<void(const std::string&, const std::string&)> message_box;

  std::optional<std::uint64_t> control_at_cursor() const;
  MenuAction activate_control(std::uint64_t id, bool by_mouse);
  MenuAction options_back();
  MenuAction options_screen_click();
  MenuAction screen_navigation_key(platform::KeyCode key, bool shift);
  // Focus loss: ends the open page's drag and forgets the pending click.
  void cancel_drag();
  // Left button released: the pending slider click sounds, then as `cancel_drag`.
  void end_drag();
  void scroll_options_list(double lines);
  void commit_delayed_sliders(VideoOptionsScreen::Clock::time_point now);
  void load_video_settings(const VideoSettings& loaded);
  void push_volumes();
  // True unless a save was tried and failed.
  bool save_video_settings_now();
  void set_video_save_error(const Result<void>& saved);
  void set_sound_save_error(const Result<void>& saved);
  // Window close and quit to title: saves what is unsaved and shows what failed in one message box.
  void save_pending_settings();

  void start_language_reload();
  void poll_language_reload();
  bool language_search_key(platform::KeyCode key, const std::optional<std::string>& text, bool ctrl, bool shift,
                           bool alt, const platform::WindowHandle* window);
  void language_search_ime(const platform::event::Ime& ime);
  void update_ime(const platform::WindowHandle* window);
  void language_search_ime_area(const platform::WindowHandle& window);
  void text_field_ime_area(const platform::WindowHandle* window);
  ImeCaret chat_caret_position() const;
  std::optional<ImeCaret> language_search_caret_area() const;

  // Death screen.
  std::optional<DeathScreenState> death_screen;
  // Brings the death screen up to date with the frame's death record; true when it appeared or
  // disappeared.
  bool sync_death_screen(const FrameView& frame,
                         DeathScreenState::Clock::time_point now = DeathScreenState::Clock::now());
  // A left press on the death screen at the GUI cursor.
  DeathAction death_screen_button_at_cursor(DeathScreenState::Clock::time_point now = DeathScreenState::Clock::now());

  // Recipe book.
  RecipeBookState recipe_book;
  // A press while a container screen is open; the play window turns the result into the game's inputs.
  RecipeBookClick recipe_book_click(bool right, bool shift, const InventoryView& inventory);
  // Escape on a GUI too narrow for the book beside the screen closes the book instead of the screen.
  std::optional<PlayerInput> close_narrow_recipe_book();

  // Worn equipment.
  std::optional<EquipmentCache> equipment;

  // In-game input routing, screenshots and frame extras.
  // Starts the system viewer on a saved screenshot; the viewer task unless a test replaces it.
  std::function<Result<void>(const std::filesystem::path&)> open_screenshot;
  std::unique_ptr<ParticleSource> particles;
  bool soul_sprites_failed = false;

  // Hands the asset set's game folder to the renderer's screenshot queue; nothing without a renderer.
  void request_screenshot(GuiRenderTarget* renderer);
  // `tick` is the latest snapshot's; `elapsed` how long the screenshot took.
  void post_screenshot_message(const Result<std::filesystem::path>& outcome, std::uint64_t tick, FrameDuration elapsed);
  // A slot under the cursor, else kind 7 on the screen's panels or 6 outside them.
  ContainerHit element_at_cursor() const;
  // A left press while the chat line is open; a screenshot link to open, if one was hit.
  std::optional<std::filesystem::path> chat_click(bool shift,
                                                  TextField::Clock::time_point now = TextField::Clock::now());
  // The press, then the link opened and the clicked text copied; failures go to standard error.
  void finish_chat_click(bool shift, ChatClipboard& clipboard);

 private:
  void recompute_gui_cursor();
  // Game menu and option pages.
  void drag_option_page();
  void end_page_drag();
  MenuAction start_font_reload(bool flip_unicode);
  void send_ui_click();
  std::uint32_t current_gui_scale() const;
};

namespace game_ui {

// The stamp of an entry made at `game_tick`: 200 later, held at the largest value.
std::uint64_t saturating_stamp(std::uint64_t game_tick);

// The cursor in GUI pixels; (-1, -1) while the window has a zero side.
std::pair<std::int32_t, std::int32_t> gui_cursor_position(double x, double y, std::uint32_t width, std::uint32_t height,
                                                          const VideoSettings& video);
// The GUI size of the window under the video settings' scale rule.
std::pair<std::uint32_t, std::uint32_t> scaled_gui_size(std::uint32_t width, std::uint32_t height,
                                                        const VideoSettings& video);

}  // namespace game_ui
}  // namespace loam
