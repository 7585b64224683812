#pragma once

// The in-game language and font reload: the pending reload a `GameGui` keeps while its worker loads
// a new GUI asset set, and the input-method caret areas of the language search field and the chat
// line. The operations are members of `GameGui`.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/channel.h"
#include "core/error.h"
#include "gui/menu_assets.h"

namespace loam {

struct PendingReload {
  // The font byte of a language reload, which keeps the flags it was started with.
  static constexpr std::uint8_t kLanguageReload = 2;

  Receiver<Result<GuiAssets>> results;
  std::string language_code;
  std::uint8_t force_unicode_font = kLanguageReload;
  std::uint8_t japanese_glyph_variants = 0;
};

// Starts a reload worker under a thread name; `asset_loader::start_reload` unless a test replaces it.
using ReloadStarter = std::function<Result<void>(std::string_view thread_name, AssetLoadRequest request)>;

// A caret in window pixels with the GUI scale; the candidate area is (x, y, scale, 12 x scale).
struct ImeCaret {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t scale = 1;

  friend bool operator==(const ImeCaret&, const ImeCaret&) = default;
};

namespace language_reload {

inline constexpr std::string_view kLanguageStartFailed = "Cannot reload language: ";
inline constexpr std::string_view kFontStartFailed = "Cannot reload font: ";
inline constexpr std::string_view kStoppedUnexpectedly = "Language reload stopped unexpectedly";
inline constexpr std::string_view kLanguageUnavailable = "Selected language is unavailable";
inline constexpr std::string_view kFontUnavailable = "Selected font is unavailable";
// The height of the candidate area in GUI pixels.
inline constexpr std::int32_t kCaretHeight = 12;

}  // namespace language_reload
}  // namespace loam
