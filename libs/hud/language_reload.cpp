/*
 * Loads a new set of GUI assets on a worker when the language or a font option changes, and runs
 * the language page's search field. The start methods hand the worker one end of a channel and
 * keep the other in `reload`; `poll_language_reload` later takes the result, saves the setting and
 * only then swaps the set in. A failure leaves the old assets in use and puts a message in
 * `status_text`. While `reload` is set, the search field takes neither keys nor composed text. The
 * remaining methods tell the input method where the caret is, in window pixels.
 */
#include "hud/language_reload.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "gui/language_ui.h"
#include "hud/game_gui.h"
#include "platform/clipboard.h"

namespace loam {
namespace {

using namespace option_pages;
using platform::KeyCode;

// Callers multiply by the GUI scale in 64 bits and narrow only here, so a product of 3000000000
// becomes 2147483647 instead of wrapping to a negative position.
std::int32_t clamp_i32(std::int64_t v) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

bool is_field_edit(KeyCode key) {
  return key == KeyCode::Backspace || key == KeyCode::Delete || key == KeyCode::End || key == KeyCode::Home ||
         key == KeyCode::ArrowLeft || key == KeyCode::ArrowRight;
}

// The area is one GUI pixel wide and 12 high: at scale 3 that is 3 by 36.
void set_area(const platform::WindowHandle& window, ImeCaret caret) {
  window->set_ime_cursor_area(caret.x, caret.y, caret.scale, clamp_i32(std::int64_t{caret.scale} * 12));
}

}  // namespace

void GameGui::start_language_reload() {
  std::optional<std::string> code;
  // Copied out before the screen is reset, since the code lives inside it.
  if (language_screen) code = language_screen->selected_code;
  language_screen.reset();
  page = kOptionsPage;
  focused_control.reset();
  mark_overlay_stale();
  // The page has already gone back to the options by now; choosing the language in use loads
  // nothing.
  if (!code || !assets || *code == assets->language_code) return;

  auto [sender, receiver] = unbounded_channel<Result<GuiAssets>>();
  AssetLoadRequest request{std::move(sender),        assets->resource_packs,       assets->game_folder, *code,
                           video.force_unicode_font, video.japanese_glyph_variants};
  // A missing worker function is treated like a worker that failed to start, so both end in the
  // status message.
  Result<void> started = start_reload_worker
                             ? start_reload_worker(asset_loader::kLanguageReloadThread, std::move(request))
                             : fail("no reload worker");
  if (started) {
    // `kLanguageReload` in the font field marks this as a language change; the last field is then
    // not read.
    reload = PendingReload{std::move(receiver), *code, PendingReload::kLanguageReload, 0};
    status_text.reset();
  } else {
    status_text = std::string(language_reload::kLanguageStartFailed) + started.error().to_string();
  }
}

MenuAction GameGui::start_font_reload(bool flip_unicode) {
  mark_overlay_stale();
  if (!assets) return MenuAction::None;
  // Exactly one of the two flags is flipped. With Unicode off and the Japanese variants on,
  // `flip_unicode` asks for on and on; without it the request is off and off.
  const bool unicode = flip_unicode ? !video.force_unicode_font : video.force_unicode_font;
  const bool japanese = flip_unicode ? video.japanese_glyph_variants : !video.japanese_glyph_variants;
  auto [sender, receiver] = unbounded_channel<Result<GuiAssets>>();
  AssetLoadRequest request{
      std::move(sender), assets->resource_packs, assets->game_folder, assets->language_code, unicode, japanese};
  Result<void> started = start_reload_worker ? start_reload_worker(asset_loader::kFontReloadThread, std::move(request))
                                             : fail("no reload worker");
  if (started) {
    // The flags in `video` change only once the new set is in.
    reload = PendingReload{std::move(receiver), assets->language_code, static_cast<std::uint8_t>(unicode),
                           static_cast<std::uint8_t>(japanese)};
    status_text.reset();
  } else {
    status_text = std::string(language_reload::kFontStartFailed) + started.error().to_string();
  }
  return MenuAction::None;
}

void GameGui::poll_language_reload() {
  if (!reload) return;
  auto received = reload->results.try_recv();
  // Empty means the worker is still busy, so the request stays pending. Another error means the
  // channel closed without a result, which is reported below.
  if (!received && received.error() == TryRecvError::Empty) return;
  const PendingReload done = std::move(*reload);
  // Cleared before the result is judged, so that every return below leaves room for a new reload.
  reload.reset();
  mark_overlay_stale();
  if (!received) {
    status_text = std::string(language_reload::kStoppedUnexpectedly);
    return;
  }
  Result<GuiAssets>& loaded = *received;
  if (!loaded) {
    status_text = loaded.error().to_string();
    return;
  }
  // A set in another language than the one asked for is refused, before the choice is saved.
  if (loaded->language_code != done.language_code) {
    status_text = std::string(language_reload::kLanguageUnavailable);
    return;
  }
  if (done.force_unicode_font == PendingReload::kLanguageReload) {
    // Without a saver the step counts as done. A failed save returns before the swap, so the
    // language shown and the saved one do not part.
    const Result<void> saved = savers.language ? savers.language(done.language_code) : Result<void>{};
    if (!saved) {
      status_text = saved.error().to_string();
      return;
    }
  } else {
    const bool unicode = done.force_unicode_font != 0;
    const bool japanese = done.japanese_glyph_variants != 0;
    if (loaded->force_unicode_font != unicode || loaded->japanese_glyph_variants != japanese) {
      status_text = std::string(language_reload::kFontUnavailable);
      return;
    }
    // The saver gets a changed copy, so `video` still matches the old assets if saving fails.
    VideoSettings saved_video = video;
    saved_video.force_unicode_font = unicode;
    saved_video.japanese_glyph_variants = japanese;
    const Result<void> saved = savers.video ? savers.video(saved_video) : Result<void>{};
    if (!saved) {
      status_text = saved.error().to_string();
      return;
    }
    video.force_unicode_font = unicode;
    video.japanese_glyph_variants = japanese;
    video_dirty = false;  // the whole copy was just saved
    // The GUI scale follows the Unicode font.
    if (cursor_known) recompute_gui_cursor();
  }
  // Last of all, once every check and save has passed.
  assets = Shared<GuiAssets>::make(std::move(*loaded));
  // The crosshair indicator is built from the sprites of the set; the next frame hands it again.
  last_crosshair_state.reset();
  status_text.reset();
}

bool GameGui::language_search_key(KeyCode key, const std::optional<std::string>& text, bool ctrl, bool shift, bool alt,
                                  const platform::WindowHandle* window) {
  // False passes the key on to other handlers; true means the field took it, even if nothing
  // changed.
  if (!menu_open || page != kLanguagePage || focused_control != kLanguageSearch || reload || !language_screen) {
    return false;
  }
  TextField& search = language_screen->search;
  // Keys typed while a composition is shown belong to the input method.
  if (!search.preedit.empty()) return true;
  // Left to the page, which needs them for moving the focus and leaving.
  if (key == KeyCode::Tab || key == KeyCode::ArrowDown || key == KeyCode::ArrowUp || key == KeyCode::Escape) {
    return false;
  }
  const std::string before = search.text;
  if (ctrl) {
    if (key == KeyCode::KeyA || is_field_edit(key)) {
      search.handle_key(key, ctrl, shift);
    } else if (key == KeyCode::KeyC || key == KeyCode::KeyX) {
      // Cutting deletes the selection only after the clipboard took it, so a failed write loses no
      // text.
      const bool copied = clipboard::write_text(window, search.selected_text()).has_value();
      if (copied && key == KeyCode::KeyX) search.delete_selection();
    } else if (key == KeyCode::KeyV) {
      if (Result<std::string> pasted = clipboard::read_text(window))
        search.insert_text(*pasted, language_ui::kSearchLimit);
    }
  } else if (is_field_edit(key)) {
    // Text typed with Alt, and Enter, insert nothing here but still count as taken.
    search.handle_key(key, ctrl, shift);
  } else if (text && !alt && key != KeyCode::Enter && key != KeyCode::NumpadEnter) {
    search.insert_text(*text, language_ui::kSearchLimit);
  }
  // Moving the caret or selecting leaves the text equal and does not run the search again.
  if (search.text != before)
    language_ui::search_changed(*language_screen, static_cast<std::int32_t>(scaled_size().second));
  mark_overlay_stale();
  return true;
}

void GameGui::language_search_ime(const platform::event::Ime& ime) {
  if (!menu_open || page != kLanguagePage || focused_control != kLanguageSearch || reload || !language_screen) return;
  TextField& search = language_screen->search;
  using Kind = platform::event::Ime::Kind;
  switch (ime.kind) {
    case Kind::Enabled: break;
    case Kind::Preedit:
      search.preedit = ime.text;
      mark_overlay_stale();
      break;
    case Kind::Commit:
      search.insert_text(ime.text, language_ui::kSearchLimit);
      // The committed text replaces the composition; while `preedit` is not empty,
      // `language_search_key` swallows every key.
      search.preedit.clear();
      language_ui::search_changed(*language_screen, static_cast<std::int32_t>(scaled_size().second));
      mark_overlay_stale();
      break;
    // A composition that was not committed is dropped without touching the text.
    case Kind::Disabled: search.preedit.clear(); break;
  }
}

void GameGui::update_ime(const platform::WindowHandle* window) {
  if (window == nullptr) return;
  // The same conditions as for typing, so the input method is switched off while a reload is
  // pending.
  const bool allowed = menu_open && page == kLanguagePage && focused_control == kLanguageSearch && !reload;
  (*window)->set_ime_allowed(allowed);
  if (allowed) language_search_ime_area(*window);
}

void GameGui::language_search_ime_area(const platform::WindowHandle& window) {
  if (!menu_open || page != kLanguagePage || focused_control != kLanguageSearch || reload) return;
  if (const std::optional<ImeCaret> caret = language_search_caret_area()) set_area(window, *caret);
}

void GameGui::text_field_ime_area(const platform::WindowHandle* window) {
  if (window == nullptr || !chat_line.open) return;
  set_area(*window, chat_caret_position());
}

ImeCaret GameGui::chat_caret_position() const {
  const auto s = static_cast<std::int64_t>(current_gui_scale());
  const auto [sw, sh] = scaled_size();
  // The width is capped before the cast, which could otherwise turn it negative.
  const std::int32_t caret =
      chat_line.caret_x(assets.get(), static_cast<std::int32_t>(std::min<std::uint32_t>(sw, INT32_MAX)));
  // At scale 2 and a scaled height of 240 the caret's y is 2 * (240 - 12) = 456.
  return {clamp_i32(s * caret), clamp_i32(s * (std::int64_t{sh} - 12)), clamp_i32(s)};
}

std::optional<ImeCaret> GameGui::language_search_caret_area() const {
  if (!language_screen) return std::nullopt;
  const auto s = static_cast<std::int64_t>(current_gui_scale());
  const std::int64_t c = scaled_size().first / 2;
  const std::int32_t caret = language_screen->search.caret_x(assets.get(), 200);
  // The caret offset counts from 100 GUI pixels left of the centre. At scale 2 and a scaled width
  // of 427 the centre is 213, so an offset of 30 gives x = 2 * (30 + 213 - 100) = 286 and y = 34.
  return ImeCaret{clamp_i32(s * (caret + c - 100)), clamp_i32(s * 17), clamp_i32(s)};
}

}  // namespace loam
