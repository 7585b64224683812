/*
 * Reads the arguments in one left-to-right pass, each option taking the argument after it as its
 * value; a failure returns no partial options.
 */
#include "app/shell/launch_options.h"

#include <fmt/format.h>

#include <string>

namespace loam {
namespace {

// Going through `path` gives the platform's native text, so arguments are compared without
// conversion.
const os_text::OsString kGameFolderOption = std::filesystem::path("--voxelmoor-dir").native();
const os_text::OsString kResourcePackOption = std::filesystem::path("--resource-pack").native();

// A value may begin with one hyphen; one that begins with two is the next option after a forgotten value.
bool usable_value(const os_text::OsString& value) {
  return !value.empty() && !os_text::display(value).starts_with("--");
}

}  // namespace

Result<LaunchOptions> LaunchOptions::parse(std::span<const os_text::OsString> arguments) {
  LaunchOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const os_text::OsString& argument = arguments[i];
    if (argument == kGameFolderOption) {
      if (options.game_folder) return fail("--voxelmoor-dir may be supplied only once");
      // The bounds test must come first: it keeps `arguments[i + 1]` from being read when the
      // option is last.
      if (i + 1 >= arguments.size() || !usable_value(arguments[i + 1])) return fail("--voxelmoor-dir requires a path");
      options.game_folder = std::filesystem::path(arguments[++i]);
    } else if (argument == kResourcePackOption) {
      if (i + 1 >= arguments.size() || !usable_value(arguments[i + 1])) return fail("--resource-pack requires a path");
      if (!options.resource_packs) options.resource_packs.emplace();
      // `++i` steps over the value, which would otherwise be parsed as an option: for
      // "--resource-pack" "a", i goes from 0 to 1.
      options.resource_packs->emplace_back(arguments[++i]);
    } else {
      return fail(fmt::format("Unknown launch option: {}", os_text::display(argument)));
    }
  }
  return options;
}

}  // namespace loam
