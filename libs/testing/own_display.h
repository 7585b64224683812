#pragma once

#include <string>
#include <string_view>

namespace loam::testing {

// The server is started here rather than through xvfb-run: xvfb-run waits for the server's ready
// signal with a plain `wait`, so a server that is ready before its shell gets there (a loaded machine)
// leaves it waiting for the server's end. Xvfb picks a free display itself and writes its number once
// it accepts clients. The fragment holds no single quote: it is passed as one quoted word.
inline constexpr std::string_view kOwnDisplayFragment = R"SH(
d=$(mktemp -d) || exit 2
Xvfb -displayfd 3 -noreset -screen 0 1280x720x24 -nolisten tcp 3>"$d/display" >/dev/null 2>&1 &
x=$!
trap "kill $x 2>/dev/null; wait $x 2>/dev/null; rm -rf $d" EXIT
until grep -q . "$d/display" 2>/dev/null; do
  kill -0 $x 2>/dev/null || { echo "Xvfb ended before it reported a display"; exit 2; }
  sleep 0.05
done
DISPLAY=":$(head -n 1 "$d/display")" "$@"
)SH";

// A shell command running `command` (shell words, quoted as the caller needs) on a display server of
// its own (Xvfb, 1280 x 720) that is stopped and waited for when the command ends; its status is the
// command's, or 2 when the server ends before it reports a display.
inline std::string on_own_display(std::string_view command) {
  return "sh -c '" + std::string(kOwnDisplayFragment) + "' own-display " + std::string(command);
}

}  // namespace loam::testing
