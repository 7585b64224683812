#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"
#include "gui/screenshot_viewer.h"

// The input is the file a chat link asks to open, as the link's text names it. A path the system cannot
// take (one holding a null character) must be refused before any viewer starts, and every other path
// must reach the opener exactly as named, whatever the opener answers; the harness never starts a real
// viewer, so the opener is one that only checks what it is given.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  loam::fuzz::reached_reader();
  const std::string text(loam::fuzz::text(data, size));
  const std::filesystem::path path(text);
  if (text.find('\0') != std::string::npos) {
    if (loam::screenshot_viewer::open(path)) std::abort();
    return 0;
  }
  // A failing opener only for a path that starts with 0xFF: each failure writes a line to standard error,
  // which for every input would fill the disk with the run's log.
  const std::int32_t answer =
      size < 2 || data[0] != 0xFF ? 0 : static_cast<std::int32_t>(std::uint32_t{data[1]} * 16777259u);
  bool called = false;
  loam::screenshot_viewer::run(path, [&](const std::filesystem::path& given) {
    if (given != path) std::abort();
    called = true;
    return answer;
  });
  if (!called) std::abort();
  return 0;
}
