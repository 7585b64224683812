#include "app/tests/program_script.h"

namespace loam::testing {

const std::string_view kScriptDeadline = R"SH(
DEADLINE=$(( $(date +%s) + LIMIT - ${REPORT_SECONDS:-10} ))
in_time() { [ "$(date +%s)" -lt "$DEADLINE" ]; }
alive() { [ -n "$P" ] && s=$(cut -d' ' -f3 "/proc/$P/stat" 2>/dev/null) && [ -n "$s" ] && [ "$s" != Z ]; }
)SH";

namespace {

// Not xvfb-run: it waits for the server's ready signal with a plain `wait`, so a server ready before
// its shell gets there (a loaded machine) leaves it waiting for the server's end. Xvfb picks a free
// display itself and writes its number once it accepts clients. The fragment holds no single quote:
// it is passed as one quoted word.
constexpr std::string_view kStartDisplay = R"SH(
d=$(mktemp -d) || exit 2
Xvfb -displayfd 3 -noreset -screen 0 1280x720x24 -nolisten tcp 3>"$d/display" >/dev/null 2>&1 &
x=$!
trap "kill $x 2>/dev/null; wait $x 2>/dev/null; rm -rf $d" EXIT
until grep -q . "$d/display" 2>/dev/null; do
  kill -0 $x 2>/dev/null || { echo "Xvfb ended before it reported a display"; exit 2; }
  sleep 0.05
done
DISPLAY=":$(head -n 1 "$d/display")" sh "$1"
)SH";

constexpr std::string_view kOwnDisplay = R"SH(
set -u
Xvfb -displayfd 3 -noreset -screen 0 1280x720x24 -nolisten tcp 3>"$DIR/display" >/dev/null 2>&1 &
X=$!
P=
trap '[ -n "$P" ] && kill $P 2>/dev/null; kill $X 2>/dev/null' EXIT
until grep -q . "$DIR/display" 2>/dev/null; do
  in_time && kill -0 $X 2>/dev/null || { echo "no display"; exit 2; }
  sleep 0.1
done
export DISPLAY=":$(head -n 1 "$DIR/display")"

"$PROGRAM" --voxelmoor-dir "$GAME" --resource-pack "$PACK" >"$DIR/stdout" 2>"$DIR/stderr" &
P=$!
window() { timeout 10 xdotool search --name "Voxelmoor 26.3" 2>/dev/null | tail -n 1; }
shot() {
  W=$(window)
  [ -n "$W" ] && timeout 20 import -window "$W" "$DIR/$1.png" 2>/dev/null
}
pixel() {
  shot probe && timeout 10 convert "$DIR/probe.png" -format "%[pixel:p{$1,$2}]" info:
}
wait_for() {
  x=$1; y=$2; shift 2
  v=
  while in_time; do
    alive || { echo "the program ended while waiting at $x,$y"; exit 3; }
    v=$(pixel $x $y)
    for want in "$@"; do [ "$v" = "$want" ] && return 0; done
    sleep 0.25
  done
  echo "timed out waiting at $x,$y for $*, saw $v"; exit 3
}
wait_lines() {
  while in_time; do
    [ "$(grep -c "^$2" "$1")" -ge "$3" ] && return 0
    alive || { echo "the program ended before $4"; exit "$5"; }
    sleep 0.25
  done
  echo "no $4"; exit "$5"
}
)SH";

}  // namespace

std::string own_display_script(std::string_view steps) {
  return std::string(kScriptDeadline) + std::string(kOwnDisplay) + std::string(steps);
}

std::string on_own_display(const std::filesystem::path& script) {
  return "sh -c '" + std::string(kStartDisplay) + "' own-display '" + script.string() + "'";
}

}  // namespace loam::testing
