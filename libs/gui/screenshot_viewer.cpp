#include "gui/screenshot_viewer.h"

#include <fmt/format.h>

#include <system_error>

#include "platform/fs.h"
#include "platform/process.h"
#include "platform/thread.h"

namespace loam::screenshot_viewer {

void run(const std::filesystem::path& path, const Opener& opener) {
  if (const std::int32_t code = opener(path); code != 0) {
    // One text on every system, whatever opener it has.
    platform::write_stderr_line(fmt::format("Windows could not open screenshot (error {})", code));
  }
}

Result<void> open(const std::filesystem::path& path) {
  if (path.native().find('\0') != std::filesystem::path::string_type::npos)
    return fail("screenshot path contains a null character");
  try {
    // Joined at the program's end, which stops it waiting for a viewer still open.
    platform::spawn_program_worker(std::string(kThreadName), [path](std::stop_token stop) {
      run(path, [&stop](const std::filesystem::path& file) { return platform::open_with_default_program(file, stop); });
    });
  } catch (const std::system_error& e) {
    return std::unexpected(Error::msg(e.what()).context("cannot start screenshot viewer task"));
  }
  return {};
}

}  // namespace loam::screenshot_viewer
