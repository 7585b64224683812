/*
 * Builds the shell text that starts the program on a private virtual display and drives it with a
 * caller's steps, which wait on screen pixels or output lines before acting. Paths and the time
 * limit come from environment variables.
 */
#include "app/tests/program_script.h"

#include "testing/own_display.h"

namespace loam::testing {

// Gives up REPORT_SECONDS before LIMIT, so a stuck wait can still print its reason: LIMIT=120 with
// the default 10 stops waiting after 110 s. A zombie counts as ended, because its /proc entry
// stays until `wait`.
const std::string_view kScriptDeadline = R"SH(
DEADLINE=$(( $(date +%s) + LIMIT - ${REPORT_SECONDS:-10} ))
in_time() { [ "$(date +%s)" -lt "$DEADLINE" ]; }
alive() { [ -n "$P" ] && s=$(cut -d' ' -f3 "/proc/$P/stat" 2>/dev/null) && [ -n "$s" ] && [ "$s" != Z ]; }
)SH";

namespace {

// Xvfb picks a free display number and writes it to descriptor 3, hence the poll of that file.
// Steps that have waited for the program must clear P, or the exit trap signals a stale process
// id. `wait_lines` counts before checking `alive`, so lines from a program that has just ended
// still count.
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

// The order matters: the display part calls `in_time` and `alive`, and the steps use its functions
// and P.
std::string own_display_script(std::string_view steps) {
  return std::string(kScriptDeadline) + std::string(kOwnDisplay) + std::string(steps);
}

std::string script_on_own_display(const std::filesystem::path& script) {
  return on_own_display("sh '" + script.string() + "'");
}

}  // namespace loam::testing
