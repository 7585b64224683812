/*
 * Checks how clipboard text is cut and repaired, and that reading and writing without a window
 * fail with a message.
 */
#include "platform/clipboard.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace loam {
namespace {

TEST(Clipboard, ReadLimits) {
  EXPECT_EQ(clipboard::limit_text(""), "");
  EXPECT_EQ(clipboard::limit_text(std::string_view("ab\0cd", 5)), "ab");
  // ED A0 80 is not valid UTF-8, and the three bytes become three U+FFFD.
  EXPECT_EQ(clipboard::limit_text("a\xED\xA0\x80z"), "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz");  // a lone surrogate

  const std::string long_text(3'000'000, 'x');
  EXPECT_EQ(clipboard::limit_text(long_text).size(), clipboard::kMaxTextUnits);
  // A character outside the basic plane takes two units; one cut in half is unpaired.
  const std::string emoji = "\xF0\x9F\x98\x80";
  // One unit is left here and the emoji needs two, so its half becomes U+FFFD. With two left,
  // below, it fits and "y" is dropped.
  const std::string almost(clipboard::kMaxTextUnits - 1, 'x');
  EXPECT_EQ(clipboard::limit_text(almost + emoji), almost + "\xEF\xBF\xBD");
  const std::string fits(clipboard::kMaxTextUnits - 2, 'x');
  EXPECT_EQ(clipboard::limit_text(fits + emoji + "y"), fits + emoji);
}

TEST(Clipboard, NeedsAWindow) {
  EXPECT_EQ(clipboard::read_text(nullptr).error().to_string(), "clipboard window unavailable");
  EXPECT_EQ(clipboard::write_text(nullptr, "x").error().to_string(), "clipboard window unavailable");
}

}  // namespace
}  // namespace loam
