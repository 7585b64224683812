#pragma once

// The line a locked chest leaves near the bottom of the screen after a refused attempt to open it:
// shown for three seconds, fading out over the last one.

#include <cstdint>
#include <optional>

#include "gui/canvas.h"
#include "gui/menu_assets.h"
#include "persistence/nbt_tag.h"

namespace loam {

struct LockNotice {
  std::optional<NbtTag> custom_name;  // a text component
  std::uint64_t start_tick = 0;       // the tick of the attempt
  bool double_chest = false;
};

namespace lock_notice {

inline constexpr std::uint64_t kShownTicks = 60;
inline constexpr std::int32_t kLineAboveBottom = 72;

// 255 for the first 40 ticks, then falling to 12 at tick 59; 0 from tick 60. A start after `now`
// counts as just started.
std::uint8_t notice_alpha(std::uint64_t start_tick, std::uint64_t now);
// The message component: "container.isLocked" with the chest's name as its one argument.
NbtTag message_component(const LockNotice& notice);
// The left edge of a line `text_width` wide, centred on a canvas `canvas_width` wide.
std::int32_t line_x(std::int32_t canvas_width, std::int64_t text_width);

}  // namespace lock_notice

// Draws nothing without a notice, once it has run out, or when its message does not resolve.
void container_lock_notice(Canvas& canvas, const GuiAssets& assets, const std::optional<LockNotice>& notice,
                           std::uint64_t now);

}  // namespace loam
