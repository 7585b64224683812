/*
 * Runs the launch option parser over tables of accepted and refused command lines. Each row is
 * written in UTF-8 and passes through the local parse helper, which converts it to the system's
 * own strings, so the same tables serve every platform. Accepted rows compare both options, and
 * refused rows compare the exact error text.
 */
#include "app/shell/launch_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os_text.h"

namespace loam {
namespace {

using Paths = std::vector<std::filesystem::path>;

// The arguments as the system passes them, from their UTF-8 text.
Result<LaunchOptions> parse(const std::vector<std::string>& arguments) {
  std::vector<os_text::OsString> os_arguments;
  // A path's native string is wide on Windows and made of bytes on POSIX, so the detour through a
  // path gives the platform's form.
  for (const std::string& argument : arguments) os_arguments.push_back(os_text::path_from_utf8(argument).native());
  return LaunchOptions::parse(os_arguments);
}

TEST(LaunchOptions, AcceptedCommandLines) {
  struct Case {
    std::vector<std::string> arguments;
    // nullopt expects an option that was never given; packs are expected in command-line order,
    // even with another option between them.
    std::optional<std::filesystem::path> folder;
    std::optional<Paths> packs;
  };
  const Case cases[] = {
      {{}, std::nullopt, std::nullopt},
      {{"--voxelmoor-dir", "/games/vm"}, "/games/vm", std::nullopt},
      {{"--resource-pack", "A", "--resource-pack", "B"}, std::nullopt, Paths{"A", "B"}},
      {{"--resource-pack", "A", "--voxelmoor-dir", "D", "--resource-pack", "B"}, "D", Paths{"A", "B"}},
      // One hyphen is an ordinary start of a path.
      {{"--voxelmoor-dir", "-odd"}, "-odd", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    auto options = parse(c.arguments);
    // An assertion rather than an expectation, because the lines below dereference the result; the
    // first refused row ends the test.
    ASSERT_TRUE(options) << options.error().to_string();
    EXPECT_EQ(options->game_folder, c.folder);
    EXPECT_EQ(options->resource_packs, c.packs);
  }
}

TEST(LaunchOptions, RefusedCommandLines) {
  // A value that is absent, empty or starts with two hyphens counts as missing, so an option name
  // is not swallowed as a path. Names match exactly: upper case and the "=" form are unknown
  // options.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--voxelmoor-dir", "A", "--voxelmoor-dir", "B"}, "--voxelmoor-dir may be supplied only once"},
      // The second occurrence is refused before its (missing) value is looked at.
      {{"--voxelmoor-dir", "A", "--voxelmoor-dir"}, "--voxelmoor-dir may be supplied only once"},
      {{"--voxelmoor-dir"}, "--voxelmoor-dir requires a path"},
      {{"--voxelmoor-dir", ""}, "--voxelmoor-dir requires a path"},
      {{"--voxelmoor-dir", "--resource-pack", "P"}, "--voxelmoor-dir requires a path"},
      {{"--resource-pack"}, "--resource-pack requires a path"},
      {{"--resource-pack", "A", "--resource-pack", ""}, "--resource-pack requires a path"},
      {{"--resource-pack", "--x"}, "--resource-pack requires a path"},
      {{"--bogus"}, "Unknown launch option: --bogus"},
      {{"--voxelmoor-dir=/games/vm"}, "Unknown launch option: --voxelmoor-dir=/games/vm"},
      {{"--VOXELMOOR-DIR", "/games/vm"}, "Unknown launch option: --VOXELMOOR-DIR"},
      {{"plain"}, "Unknown launch option: plain"},
  };
  for (const auto& [arguments, message] : cases) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    auto options = parse(arguments);
    ASSERT_FALSE(options);
    EXPECT_EQ(options.error().to_string(), message);
  }
}

}  // namespace
}  // namespace loam
