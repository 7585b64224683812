/*
 * Looks up translated texts and fills in their '%' conversions. One walker holds the template
 * grammar and hands its pieces to a callback, so parsing into segments and formatting straight
 * into a string cannot disagree on what is valid. Failures are soft: a missing text gives the
 * fallback, and a template that cannot be filled comes back unchanged.
 */
#include "gui/text_component.h"

#include <array>
#include <limits>
#include <utility>

namespace loam::text_component {
namespace {

// Both views point at string literals, so a text handed out by the lookup stays valid for the
// whole run.
struct BuiltInText {
  std::string_view key;
  std::string_view text;
};

// The only texts the program carries itself; every other language comes from the game's files.
constexpr std::array<BuiltInText, 4> kKoreanTexts{{
    {"voxelmoor_loam.recovery.title", "중단된 저장을 복구하시겠습니까?"},
    {"voxelmoor_loam.recovery.message", "중단된 저장을 복구해야 합니다."},
    {"voxelmoor_loam.recovery.working", "월드 복구 중..."},
    {"voxelmoor_loam.recovery.backup", "원본 백업은 보존됩니다."},
}};

constexpr std::string_view kKoreanCode = "ko_kr";

// Walks a template by the grammar, handing each literal run, '%%' and conversion to `sink`.
// Returns false on a grammar error.
template <typename Sink>
bool walk_template(std::string_view templ, Sink&& sink) {
  // Only '%s' advances this counter; a numbered conversion leaves it alone. "%2$s %s" therefore
  // yields index 1 and then 0.
  std::size_t implicit = 0;
  std::size_t i = 0;
  std::size_t literal_start = 0;
  auto flush = [&](std::size_t end) {
    if (end > literal_start) sink(TemplateSegment(std::string(templ.substr(literal_start, end - literal_start))));
  };
  while (i < templ.size()) {
    if (templ[i] != '%') {
      ++i;
      continue;
    }
    flush(i);
    // Pieces before the error have already reached the sink, so a caller must discard what it
    // gathered when the result is false.
    if (i + 1 >= templ.size()) return false;
    const char next = templ[i + 1];
    if (next == '%') {
      sink(TemplateSegment(std::string("%")));
      i += 2;
    } else if (next == 's') {
      sink(TemplateSegment(implicit++));
      i += 2;
    } else if (next >= '0' && next <= '9') {
      std::size_t j = i + 1;
      std::uint64_t value = 0;
      while (j < templ.size() && templ[j] >= '0' && templ[j] <= '9') {
        const std::uint64_t digit = static_cast<std::uint64_t>(templ[j] - '0');
        // Tested before the multiplication, since unsigned arithmetic would wrap silently and turn
        // a huge number into a small, valid index.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return false;
        value = value * 10 + digit;
        ++j;
      }
      if (j >= templ.size() || templ[j] != '$') return false;
      if (j + 1 >= templ.size() || templ[j + 1] != 's') return false;
      // Numbers in templates start at 1: "%1$s" becomes index 0, and zero would wrap to the
      // largest index.
      if (value == 0) return false;
      sink(TemplateSegment(static_cast<std::size_t>(value - 1)));
      i = j + 2;
    } else {
      return false;
    }
    literal_start = i;
  }
  flush(templ.size());
  return true;
}

}  // namespace

std::string_view translate(const GuiAssets* assets, std::string_view key, std::string_view fallback) {
  if (assets == nullptr) return fallback;
  if (!assets->language_table.empty()) {
    const auto found = assets->language_table.find(key);
    if (found != assets->language_table.end()) return found->second;
  }
  // Reached also when a language table is loaded but lacks the key.
  if (assets->language_code == kKoreanCode) {
    for (const BuiltInText& entry : kKoreanTexts) {
      if (entry.key == key) return entry.text;
    }
  }
  return fallback;
}

// The copy lets the text outlive the assets and the caller's fallback.
std::string translate_owned(const GuiAssets* assets, std::string_view key, std::string_view fallback) {
  return std::string(translate(assets, key, fallback));
}

void push_segment(std::vector<TemplateSegment>& segments, TemplateSegment segment) {
  if (auto* text = std::get_if<std::string>(&segment)) {
    // Neighbouring literals are not joined: "a%%b" becomes three segments.
    if (text->empty()) return;
    segments.push_back(std::move(segment));
    return;
  }
  segments.push_back(std::move(segment));
}

std::optional<std::vector<TemplateSegment>> parse_template(std::string_view templ) {
  std::vector<TemplateSegment> segments;
  if (!walk_template(templ, [&](TemplateSegment segment) { push_segment(segments, std::move(segment)); })) {
    return std::nullopt;
  }
  return segments;
}

std::string format_args(std::string_view templ, std::span<const std::string_view> args) {
  std::string out;
  bool missing = false;
  const bool ok = walk_template(templ, [&](TemplateSegment segment) {
    if (auto* text = std::get_if<std::string>(&segment)) {
      out += *text;
    } else if (const std::size_t index = std::get<std::size_t>(segment); index < args.size()) {
      out += args[index];
    } else {
      missing = true;
    }
  });
  // One missing argument discards everything built so far: "%s of %s" with a single argument gives
  // "%s of %s" again, not a half-filled text. Surplus arguments are ignored.
  if (!ok || missing) return std::string(templ);
  return out;
}

std::string format_args(std::string_view templ, std::initializer_list<std::string_view> args) {
  return format_args(templ, std::span<const std::string_view>(args.begin(), args.size()));
}

}  // namespace loam::text_component
