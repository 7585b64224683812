/*
 * Keeps the values derived from raw GUI state in step with their sources. Window size and cursor
 * position in window pixels are turned into GUI pixels through the video settings' scale, and the
 * two chat sources are merged into one sorted list for display. A cursor move first refreshes the
 * GUI position and then feeds a drag in the chat line or an option page. Both chat sources end in
 * rebuild_chat_view, which replaces the displayed list and forces a new overlay paint.
 */
#include "hud/game_gui.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/saturating.h"
#include "gui/gui_scale.h"
#include "gui/screenshot_viewer.h"
#include "hud/game_menu.h"

namespace loam {
GameGui::GameGui() = default;
GameGui::~GameGui() = default;
GameGui::GameGui(GameGui&&) noexcept = default;
GameGui& GameGui::operator=(GameGui&&) noexcept = default;

namespace {

TextField closed_chat_line() {
  TextField field;
  field.open = false;
  return field;
}

}  // namespace

namespace game_ui {

std::pair<std::uint32_t, std::uint32_t> scaled_gui_size(std::uint32_t width, std::uint32_t height,
                                                        const VideoSettings& video) {
  const std::uint32_t scale = gui_scale::auto_scale(width, height, video.gui_scale, video.force_unicode_font);
  return gui_scale::scaled_size(width, height, scale);
}

// Scales each axis by GUI size over window size, multiplying before dividing. With a 1920 wide
// window and a GUI width of 480, x = 1000 gives 250. The zero check keeps the division defined,
// and the saturating cast holds results too large for 32 bits.
std::pair<std::int32_t, std::int32_t> gui_cursor_position(double x, double y, std::uint32_t width, std::uint32_t height,
                                                          const VideoSettings& video) {
  if (width == 0 || height == 0) return {-1, -1};
  const auto [scaled_width, scaled_height] = scaled_gui_size(width, height, video);
  return {saturating_cast<std::int32_t>(x * static_cast<double>(scaled_width) / static_cast<double>(width)),
          saturating_cast<std::int32_t>(y * static_cast<double>(scaled_height) / static_cast<double>(height))};
}

}  // namespace game_ui

GameGui GameGui::make(Shared<GuiAssets> assets, const SoundSettings& volumes, std::optional<AudioHandle> audio) {
  GameGui gui;
  gui.assets = std::move(assets);
  gui.volumes = volumes;
  // Must run before the move of `audio` below. Sharing the audio handle's cells links the GUI to
  // the running sound; without a handle, fresh cells keep the volume code working.
  gui.volume_cells = audio ? audio->cells : make_volume_cells();
  gui.audio = std::move(audio);
  gui.chat_line = closed_chat_line();
  // Both lists start empty rather than null, so there is a list to read before the first chat
  // arrives.
  gui.game_chat = Shared<std::vector<ChatEntry>>::make();
  gui.chat_view = Shared<std::vector<ChatEntry>>::make();
  // Game menu and option pages.
  gui.layers.draw_game_menu = [](Canvas& canvas, GameGui& drawn) { game_menu::draw(canvas, drawn); };
  gui.layers.control_at_cursor = [](const GameGui& asked) { return asked.control_at_cursor(); };
  gui.start_reload_worker = asset_loader::start_reload;
  gui.message_box = platform::show_message_box;
  // In-game input routing, screenshots and frame extras.
  gui.open_screenshot = [](const std::filesystem::path& path) { return screenshot_viewer::open(path); };
  return gui;
}

void GameGui::recompute_gui_cursor() {
  const auto [x, y] = game_ui::gui_cursor_position(cursor_x, cursor_y, window_width, window_height, video);
  gui_cursor_x = x;
  gui_cursor_y = y;
}

void GameGui::resize(std::uint32_t width, std::uint32_t height) {
  if (width == window_width && height == window_height) return;
  window_width = width;
  window_height = height;
  // Before the first cursor event the position stays at (-1, -1), so nothing counts as hovered at
  // a made-up (0, 0).
  if (cursor_known) recompute_gui_cursor();
}

std::pair<std::uint32_t, std::uint32_t> GameGui::scaled_size() const {
  return game_ui::scaled_gui_size(window_width, window_height, video);
}

void GameGui::cursor_moved(double x, double y) {
  cursor_known = true;
  cursor_x = x;
  cursor_y = y;
  // Comes before the drags below, which read the GUI position.
  recompute_gui_cursor();
  if (chat_line.open && chat_line.dragging) {
    const auto width = static_cast<std::int32_t>(std::min<std::uint32_t>(scaled_size().first, INT32_MAX));
    chat_line.cursor_from_click(assets.get(), width, gui_cursor_x, true);
    mark_overlay_stale();
  }
  if (menu_open) drag_option_page();
}

void GameGui::rebuild_chat_view() {
  std::vector<ChatEntry> view;
  view.reserve((game_chat ? game_chat->size() : 0) + chat_history.size());
  if (game_chat) {
    for (const ChatEntry& entry : *game_chat) {
      ChatEntry copy = entry;
      // The game's entries carry the tick they were made at, while the GUI's own were already
      // moved on when created. Shifting a copy here puts both on one scale for the sort and leaves
      // the shared list untouched.
      copy.stamp = game_ui::saturating_stamp(entry.stamp);
      view.push_back(std::move(copy));
    }
  }
  view.insert(view.end(), chat_history.begin(), chat_history.end());
  // Stable: on equal stamps the game's entries stay before the GUI's own.
  std::ranges::stable_sort(view, {}, &ChatEntry::stamp);
  // After the sort the smallest stamps are in front, so the oldest go: 130 merged entries lose the
  // first 30.
  if (view.size() > kChatHistoryLimit)
    view.erase(view.begin(), view.begin() + static_cast<std::ptrdiff_t>(view.size() - kChatHistoryLimit));
  chat_view = Shared<std::vector<ChatEntry>>::make(std::move(view));
  mark_overlay_stale();
}

void GameGui::append_chat(ChatEntry entry) {
  chat_history.push_back(std::move(entry));
  // Each call adds one entry, so removing one is enough to hold the limit.
  if (chat_history.size() > kChatHistoryLimit) chat_history.erase(chat_history.begin());
  rebuild_chat_view();
}

void GameGui::toggle_pause_on_focus_loss(bool enabled, std::uint64_t game_tick) {
  video.pause_on_lost_focus = enabled;
  video_dirty = true;
  ChatEntry notice;
  notice.kind = ChatKind::DebugPauseOnLostFocus;
  notice.enabled = enabled;
  notice.stamp = game_ui::saturating_stamp(game_tick);
  append_chat(std::move(notice));
}

bool GameGui::take_game_chat(const Shared<std::vector<ChatEntry>>& published) {
  if (Shared<std::vector<ChatEntry>>::same(published, game_chat)) return false;
  // Stored so that the next call with the same array returns early. Entries changed inside that
  // array would go unnoticed.
  game_chat = published;
  rebuild_chat_view();
  return true;
}

std::uint64_t game_ui::saturating_stamp(std::uint64_t game_tick) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // Compares before adding, because a wrapped sum would sort a new entry as the oldest.
  return game_tick > kMax - chat_hud::kShownTicks ? kMax : game_tick + chat_hud::kShownTicks;
}

}  // namespace loam
