#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/launch_options.h"

namespace loam {
namespace {

// A POSIX argument is bytes, UTF-8 or not; the paths are those bytes.
TEST(LaunchOptionsPosix, PathsKeepTheirBytes) {
  const std::vector<std::string> arguments = {"--voxelmoor-dir", "/games/\xFF\xFE", "--resource-pack",
                                              "caf\xC3\xA9.zip"};
  auto options = LaunchOptions::parse(arguments);
  ASSERT_TRUE(options);
  EXPECT_EQ(options->game_folder->native(), "/games/\xFF\xFE");
  EXPECT_EQ(options->resource_packs->at(0).native(), "caf\xC3\xA9.zip");
}

// Shown as text with the invalid byte replaced; the first bad argument ends the parsing.
TEST(LaunchOptionsPosix, AnArgumentThatIsNotUtf8IsShownWithItsByteReplaced) {
  const std::vector<std::string> arguments = {"bad\xFFname", "--bogus"};
  auto options = LaunchOptions::parse(arguments);
  ASSERT_FALSE(options);
  EXPECT_EQ(options.error().to_string(), "Unknown launch option: bad\xEF\xBF\xBDname");
}

}  // namespace
}  // namespace loam
