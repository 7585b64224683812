#pragma once

// The shell helpers every whole-program script starts with: the script's one deadline, and the start
// of the program on an X display of the script's own.

#include <filesystem>
#include <string>
#include <string_view>

namespace loam::testing {

// The deadline of a script run with LIMIT (its whole run's bound in seconds) in its environment, less
// REPORT_SECONDS (10 unless set before) for the report of a failure: `in_time` holds until then. Every
// wait of a script lasts until what it waits for has come, the program has ended or the deadline has
// passed; none counts its tries, which a loaded machine stretches. `alive` holds while the program
// (process $P) runs: an ended child stays a zombie for `kill -0` until it is waited for.
extern const std::string_view kScriptDeadline;

// `steps` after the deadline, a display server of the script's own (Xvfb, 1280 x 720) and the program
// ($PROGRAM) started on it with the game folder $GAME and the resource pack $PACK; its standard output
// and error go to "$DIR/stdout" and "$DIR/stderr". The steps have:
// - `window`, the program's window; `shot NAME`, a capture of it to "$DIR/NAME.png"; `pixel X Y`, the
//   colour of a window pixel;
// - `wait_for X Y COLOUR...`, until the pixel is one of the colours;
// - `wait_lines FILE START N WHAT CODE`, until FILE holds N lines that begin with START; a report
//   names WHAT and the script ends with CODE.
std::string own_display_script(std::string_view steps);

// `sh SCRIPT` on a display server of its own (`on_own_display`).
std::string script_on_own_display(const std::filesystem::path& script);

}  // namespace loam::testing
