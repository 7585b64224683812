/*
 * Builds and draws the fading message about a locked container. The message is a translatable
 * component with the container's name as argument; it is resolved to styled spans, measured glyph
 * by glyph, centred, and drawn with an alpha worked out from the ticks elapsed. No state is kept
 * between calls, so the caller supplies the notice and the current tick.
 */
#include "render/items/container_lock_notice.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "gui/text_component.h"
#include "gui/text_drawing.h"

namespace loam {
namespace lock_notice {
namespace {

NbtTag text(std::string_view value) { return NbtTag(tarn::from_str(value)); }

NbtEntry entry(std::string_view name, NbtTag value) { return NbtEntry{tarn::from_str(name), std::move(value)}; }

}  // namespace

std::uint8_t notice_alpha(std::uint64_t start_tick, std::uint64_t now) {
  const std::uint64_t elapsed = now > start_tick ? now - start_tick : 0;
  if (elapsed >= kShownTicks) return 0;
  // Multiplying by 3277 and shifting by 16 divides by about 20. With 20 ticks left the result is
  // 255, with 1 left it is 12, and larger results are capped at 255.
  return static_cast<std::uint8_t>(std::min<std::uint64_t>(255, ((kShownTicks - elapsed) * 255 * 3277) >> 16));
}

NbtTag message_component(const LockNotice& notice) {
  NbtTag name = notice.custom_name
                    ? notice.custom_name->clone()
                    : NbtTag(NbtCompound{{entry(
                          "translate", text(notice.double_chest ? "container.chestDouble" : "container.chest"))}});
  NbtList with;
  // The list takes its type from the name, which may be any kind of tag, and must read it before
  // the name is moved away.
  with.element_type = name.id();
  with.elements.push_back(std::move(name));
  return NbtTag(NbtCompound{{entry("translate", text("container.isLocked")), entry("fallback", text("%s is locked!")),
                             entry("with", NbtTag(std::move(with)))}});
}

std::int32_t line_x(std::int32_t canvas_width, std::int64_t text_width) {
  // Both halves round toward zero: a canvas of 320 and a text of 101 give 160 - 50 = 110.
  return menu_draw::saturating_add(canvas_width / 2, -text_width / 2);
}

}  // namespace lock_notice

void container_lock_notice(Canvas& canvas, const GuiAssets& assets, const std::optional<LockNotice>& notice,
                           std::uint64_t now) {
  if (!notice) return;
  const std::uint8_t alpha = lock_notice::notice_alpha(notice->start_tick, now);
  if (alpha == 0) return;
  const auto spans = text_component::to_spans_for_title(lock_notice::message_component(*notice), TextStyle{}, &assets);
  if (!spans) return;
  std::int64_t width = 0;
  for (const TextSpan& span : *spans) {
    const std::int32_t extra = span.style.bold ? 1 : 0;
    // The loop has no step of its own, since next_char advances the offset. Bold text is one pixel
    // wider per character, and leaving that out would shift the line off centre.
    for (std::size_t offset = 0; offset < span.text.size();)
      width += menu_draw::glyph_advance(&assets, menu_draw::next_char(span.text, offset)) + extra;
  }
  const std::int32_t y = menu_draw::saturating_add(canvas.height, -lock_notice::kLineAboveBottom);
  canvas.draw_styled_line(&assets, lock_notice::line_x(canvas.width, width), y, *spans, alpha);
}

}  // namespace loam
