#pragma once

#include <string>
#include <string_view>

#include "core/error.h"
#include "platform/window.h"

namespace loam::clipboard {

// A clipboard text is read up to this many UTF-16 units.
inline constexpr std::size_t kMaxTextUnits = 1'048'576;

// The clipboard belongs to a window; without one both calls fail with "clipboard window unavailable".
// A clipboard without text reads as the empty text.
Result<std::string> read_text(const platform::WindowHandle* window);
Result<void> write_text(const platform::WindowHandle* window, std::string_view text);

// The limits of a read: the text up to its first zero, at most `kMaxTextUnits` UTF-16 units, every
// invalid sequence (and a surrogate pair cut by the limit) replaced by U+FFFD.
std::string limit_text(std::string_view text);

}  // namespace loam::clipboard
