#pragma once

// The chat history drawn onto the GUI canvas: the newest messages fading out at the lower left during
// play, a taller scrollable window while the chat line is open, and the click test on its links.
// Nothing is kept between calls: each lays the lines out anew from the entries and the options.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/shared.h"
#include "gui/canvas.h"
#include "gui/chat_options.h"
#include "gui/menu_assets.h"
#include "session/entities/chat_entry.h"

namespace loam {

using ByteRange = std::pair<std::size_t, std::size_t>;  // [start, end)

// The geometry of one message at one age, in the chat's own units.
struct ChatLineLayout {
  std::int32_t max_lines = 0;
  std::int32_t width = 0;
  std::int32_t bottom = 0;
  std::int32_t line_height = 0;
  std::int32_t text_offset = 0;
  float scale = 1.0f;
  float text_opacity = 1.0f;            // 0 to 1
  std::uint8_t background_opacity = 0;  // 0 to 255

  friend bool operator==(const ChatLineLayout&, const ChatLineLayout&) = default;
};

struct WrappedLine {
  std::string text;
  std::size_t prefix_bytes = 0;
  std::size_t start = 0;  // byte offset of the line in the message text

  friend bool operator==(const WrappedLine&, const WrappedLine&) = default;
};

// What a click on a message's marked text does; the lines of one message share it.
struct ChatClick {
  struct CopyText {
    Shared<std::string> text;
  };
  struct OpenFile {
    Shared<std::filesystem::path> path;
  };
  std::variant<CopyText, OpenFile> action;
};

// One message ready to be laid out: its text with the bold prefix, marked ranges and click action.
struct ChatMessage {
  std::string text;
  std::size_t prefix_bytes = 0;
  bool error = false;
  std::vector<ByteRange> marked;
  std::optional<ChatClick> click;
};

// A message with the stamp of its entry (game tick + 200).
struct StampedMessage {
  std::uint64_t stamp = 0;
  ChatMessage message;
};

struct ChatLine {
  std::optional<ChatClick> click;
  std::string text;
  std::vector<ByteRange> marked;  // offsets into `text`
  ChatLineLayout layout;
  std::size_t prefix_bytes = 0;
  bool error = false;
};

struct ChatLines {
  std::vector<ChatLine> lines;  // from the bottom line upwards
  std::uint64_t largest_scroll = 0;
};

namespace chat_hud {

inline constexpr std::uint64_t kShownTicks = 200;
inline constexpr std::size_t kMaxWrappedCharacters = 16384;
inline constexpr std::int32_t kMaxScaledLineWidth = 32768;

// Colour arguments of the canvas, red in the low byte.
inline constexpr std::uint32_t kPrefixColour = 0x55FFFF;
inline constexpr std::uint32_t kTextColour = 0xFFFFFF;
inline constexpr std::uint32_t kTextShadow = 0x3F3F3F;
inline constexpr std::uint32_t kErrorColour = 0x5555FF;
inline constexpr std::uint32_t kErrorShadow = 0x15153F;
inline constexpr std::uint32_t kMarkedColour = 0x55FF55;
inline constexpr std::uint32_t kMarkedShadow = 0x153F15;
inline constexpr std::uint32_t kSideBarColour = 0xD0D0D0;

// A one-argument fill together with the byte ranges [start, end) where the argument landed.
struct MarkedFill {
  std::string text;
  std::vector<ByteRange> ranges;
};

// Fills a template that may only use argument 0; anything else gives the template back unmarked.
MarkedFill fill_marked(std::string_view templ, std::string_view argument);

// None: the message is not shown at that age.
std::optional<ChatLineLayout> line_layout(const ChatOptions& options, std::int32_t canvas_height, std::uint64_t age,
                                          bool open);
std::vector<WrappedLine> wrap_text(const GuiAssets* assets, std::string_view text, std::int32_t width,
                                   std::size_t prefix_bytes);
std::int32_t text_width(const GuiAssets* assets, const ChatLine& line, std::size_t position);

// `messages` oldest first; `now` is the game tick + 200. None when the chat is not shown at all.
std::optional<ChatLines> build_lines(const GuiAssets& assets, std::span<const StampedMessage> messages,
                                     std::uint64_t now, bool open, std::uint64_t scroll, std::int32_t canvas_height);
// Returns the largest useful scroll offset, 0 when nothing is shown.
std::uint64_t draw(Canvas& canvas, const GuiAssets& assets, std::span<const StampedMessage> messages, std::uint64_t now,
                   bool open, std::uint64_t scroll);
void draw_line_text(Canvas& canvas, const GuiAssets* assets, const ChatLine& line, std::int32_t x, std::int32_t y,
                    std::uint8_t alpha);
// The click action of the marked text under the cursor in the open chat.
std::optional<ChatClick> click_at(const GuiAssets& assets, std::span<const StampedMessage> messages,
                                  std::uint64_t scroll, std::int32_t canvas_height, std::int32_t x, std::int32_t y);

// The text, style, prefix and click action of one entry, translated now.
ChatMessage message_of(const GuiAssets* assets, const ChatEntry& entry);
std::vector<StampedMessage> messages_of(const GuiAssets* assets, std::span<const ChatEntry> entries);

// The same over chat entries (oldest first), their texts built in the current language.
std::optional<ChatLines> build_lines(const GuiAssets& assets, std::span<const ChatEntry> entries, std::uint64_t now,
                                     bool open, std::uint64_t scroll, std::int32_t canvas_height);
std::uint64_t draw(Canvas& canvas, const GuiAssets& assets, std::span<const ChatEntry> entries, std::uint64_t now,
                   bool open, std::uint64_t scroll);
std::optional<ChatClick> click_at(const GuiAssets& assets, std::span<const ChatEntry> entries, std::uint64_t scroll,
                                  std::int32_t canvas_height, std::int32_t x, std::int32_t y);

// A clock rate as the chat writes it: plain decimals from 0.001 up, scientific form below.
std::string rate_text(float rate);

}  // namespace chat_hud
}  // namespace loam
