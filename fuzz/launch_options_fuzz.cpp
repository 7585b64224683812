#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/shell/launch_options.h"
#include "fuzz/fuzz_support.h"

namespace {

// The options as a command line again: the game folder first, then the packs in their order.
std::vector<loam::os_text::OsString> arguments_of(const loam::LaunchOptions& options) {
  std::vector<loam::os_text::OsString> out;
  if (options.game_folder) {
    out.push_back(std::filesystem::path("--voxelmoor-dir").native());
    out.push_back(options.game_folder->native());
  }
  if (options.resource_packs) {
    for (const auto& pack : *options.resource_packs) {
      out.push_back(std::filesystem::path("--resource-pack").native());
      out.push_back(pack.native());
    }
  }
  return out;
}

}  // namespace

// The input is a command line, its arguments cut at NUL bytes as the operating system passes them
// (without the program path). A command line that parses, written back as arguments, parses again to
// the same options: the paths are kept exactly as given, whatever bytes they hold.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  std::vector<loam::os_text::OsString> arguments;
  const std::string_view text = loam::fuzz::text(data, size);
  if (!text.empty()) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = text.find('\0', start);
      // Byte by byte into the system's string type: any byte, valid text or not, reaches the parser.
      loam::os_text::OsString argument;
      for (const char c : text.substr(start, end == std::string_view::npos ? end : end - start)) {
        argument.push_back(static_cast<loam::os_text::OsString::value_type>(static_cast<unsigned char>(c)));
      }
      arguments.push_back(std::move(argument));
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }
  loam::fuzz::reached_reader();
  auto options = loam::LaunchOptions::parse(arguments);
  if (!options) return 0;
  const auto again = loam::LaunchOptions::parse(arguments_of(*options));
  if (!again || again->game_folder != options->game_folder || again->resource_packs != options->resource_packs) {
    std::abort();
  }
  return 0;
}
