/*
 * Passes screenshot requests to the renderer, turns their outcomes into chat entries, and works
 * out what a click on the open chat or a container screen hit. A chat click runs in two stages:
 * `chat_click` edits the typed line, returns a file to open or parks a text in `chat_click_copy`,
 * and `finish_chat_click` then does the opening and the clipboard write. The cursor tests use
 * scaled GUI pixels and repeat the panel and recipe book positions as numbers, so they must change
 * together with the recipe book's own geometry.
 */
#include "hud/play_screenshots.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <variant>

#include "gui/chat_input.h"
#include "hud/chat_submit.h"
#include "hud/game_gui.h"
#include "platform/fs.h"

namespace loam {
namespace {

// Caps at INT32_MAX, because a plain cast of a larger size would turn negative and spoil the
// centring sums.
std::int32_t to_i32(std::uint32_t value) {
  return static_cast<std::int32_t>(std::min<std::uint32_t>(value, INT32_MAX));
}

bool inside(std::int32_t x, std::int32_t y, std::int32_t left, std::int32_t top, std::int32_t width,
            std::int32_t height) {
  return x >= left && x < left + width && y >= top && y < top + height;
}

// Only files directly inside a folder named exactly "screenshots", reached without a parent step.
bool openable_link(const std::filesystem::path& path) {
  // The test reads the path's text alone: "run/screenshots/a.png" passes, "screenshots/sub/a.png"
  // fails because its direct parent is "sub", and "screenshots/../screenshots/a.png" fails on the
  // parent step.
  return path.has_filename() && path.has_parent_path() &&
         path.parent_path().filename() == play_screenshots::kScreenshotsFolder && !path_has_parent_component(path);
}

std::uint64_t elapsed_millis(FrameDuration elapsed) {
  // Seconds times 1000 can exceed 64 bits, so the product is formed in 128 and then saturated;
  // wrapping would make a huge time look short. 2 s and 500,000,000 ns give 2500.
  const unsigned __int128 millis = static_cast<unsigned __int128>(elapsed.seconds) * 1000u + elapsed.nanos / 1'000'000u;
  return millis > std::numeric_limits<std::uint64_t>::max() ? std::numeric_limits<std::uint64_t>::max()
                                                            : static_cast<std::uint64_t>(millis);
}

}  // namespace

bool path_has_parent_component(const std::filesystem::path& path) {
  return std::ranges::any_of(path, [](const std::filesystem::path& part) { return part == ".."; });
}

void GameGui::request_screenshot(GuiRenderTarget* renderer) {
  if (renderer == nullptr) return;
  renderer->queue_frame_screenshot(assets ? assets->game_folder : std::filesystem::path{});
}

void GameGui::post_screenshot_message(const Result<std::filesystem::path>& outcome, std::uint64_t tick,
                                      FrameDuration elapsed) {
  ChatEntry entry;
  if (outcome) {
    entry.kind = ChatKind::ScreenshotSaved;
    entry.path = Shared<std::filesystem::path>::make(*outcome);
  } else {
    entry.kind = ChatKind::ScreenshotFailed;
    entry.error = Shared<std::string>::make(outcome.error().to_string());
  }
  // A slow screenshot is stamped back to about when F2 was pressed, so it sorts among the game's
  // messages of that moment.
  const std::uint64_t lag = std::min(elapsed_millis(elapsed) / 50, play_screenshots::kMaxStampLag);
  // A tick counts as 50 ms: 1.25 s takes 1250 / 50 = 25 ticks off the stamp, and from 10 s on the
  // cap of 200 applies.
  entry.stamp = game_ui::saturating_stamp(tick) - lag;
  append_chat(std::move(entry));
}

ContainerHit GameGui::element_at_cursor() const {
  const ContainerHit hit = ContainerScreen::hit_test(*this);
  if (!hit.none()) return hit;
  const ContainerHit outside{kOutsideScreen, 0};
  const ContainerHit on_screen{kOnScreenNoElement, 0};
  const auto [sw_u, sh_u] = scaled_size();
  const std::int32_t sw = to_i32(sw_u);
  const std::int32_t sh = to_i32(sh_u);
  const std::int32_t x = gui_cursor_x;
  const std::int32_t y = gui_cursor_y;
  const std::int32_t mode = container_layout::screen_mode(screen_state);
  if (mode == container_layout::kChest || mode == container_layout::kLargeChest) {
    const std::int32_t height = container_layout::panel_height(mode);
    return inside(x, y, (sw - 176) / 2, (sh - height) / 2, 176, height) ? on_screen : outside;
  }
  // Without a window size the panel has no meaningful place, so the cursor is not reported as
  // outside.
  if (window_width == 0 || window_height == 0) return on_screen;
  const bool book = recipe_book.open;
  const bool wide = sw >= static_cast<std::int32_t>(recipe_book_ui::kNarrowBelow);
  const std::int32_t top = (sh - 166) / 2;
  // On a wide screen the open book pushes the panel right. At width 427 the book starts at 140 -
  // 86 = 54 and ends before 201, and the panel starts at 177 + 25 = 202 instead of the centred
  // 125.
  const std::int32_t left = book && wide ? 177 + (sw - 376) / 2 : (sw - 176) / 2;
  if (inside(x, y, left, top, 176, 166)) return on_screen;
  if (!book) return outside;
  const std::int32_t book_left = (sw - 147) / 2 - (wide ? 86 : 0);
  if (inside(x, y, book_left, top, 147, 166)) return on_screen;
  const auto tabs = static_cast<std::int64_t>(recipe_book.tabs.size());
  if (x >= book_left - 30 && x < book_left + 5 && y >= top + 3 && std::int64_t{y} < std::int64_t{top} + 3 + 27 * tabs)
    return on_screen;
  return outside;
}

std::optional<std::filesystem::path> GameGui::chat_click(bool shift, TextField::Clock::time_point now) {
  if (!chat_line.open || !assets) return std::nullopt;
  const auto [sw_u, sh_u] = scaled_size();
  const std::int32_t sw = to_i32(sw_u);
  const std::int32_t sh = to_i32(sh_u);
  std::optional<ChatClick> click = chat_hud::click_at(*assets, std::span<const ChatEntry>(*chat_view),
                                                      chat_line.chat_scroll, sh, gui_cursor_x, gui_cursor_y);
  if (click) {
    if (const auto* copy = std::get_if<ChatClick::CopyText>(&click->action)) {
      chat_line.last_click = now;
      if (shift) {
        chat_line.insert_text(*copy->text, chat_input::kChatLineLimit);
        mark_overlay_stale();
      } else {
        chat_click_copy = copy->text;
      }
      return std::nullopt;
    }
    const auto& link = std::get<ChatClick::OpenFile>(click->action);
    // With shift held, or when the path fails the link test, the click falls through to the typed
    // line below, which occupies the bottom 12 rows.
    if (!shift && openable_link(*link.path)) {
      chat_line.register_click(now);
      return *link.path;
    }
  }
  if (gui_cursor_x > 3 && gui_cursor_x < sw && gui_cursor_y >= sh - 12 && gui_cursor_y < sh) {
    chat_line.click_at(assets.get(), sw, gui_cursor_x, shift, now);
    mark_overlay_stale();
  }
  return std::nullopt;
}

void GameGui::finish_chat_click(bool shift, ChatClipboard& clipboard) {
  if (const std::optional<std::filesystem::path> link = chat_click(shift)) {
    const Result<void> opened = open_screenshot ? open_screenshot(*link) : Result<void>{};
    if (!opened) {
      platform::write_stderr_line(fmt::format("{}{}", play_screenshots::kCannotOpen, opened.error().to_string()));
    }
  }
  // The exchange empties the parked text before writing, so a later click cannot copy it again,
  // even after a failed write.
  if (std::optional<Shared<std::string>> text = std::exchange(chat_click_copy, std::nullopt)) {
    const Result<void> written = clipboard.write_text(**text);
    if (!written) {
      platform::write_stderr_line(fmt::format("{}{}", play_screenshots::kCannotCopy, written.error().to_string()));
    }
  }
}

}  // namespace loam
