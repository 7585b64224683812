#include "platform/os_text.h"

#include <gtest/gtest.h>

#include "core/utf8.h"

namespace loam {
namespace {

TEST(OsText, InvalidSequencesBecomeOneReplacementEach) {
  const std::string r = "\xEF\xBF\xBD";
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       "a" + r + "b"},
      {"\xC0\xAF", r + r},                       // overlong: two lone bytes
      {"x\xE2\x82", "x" + r},                    // a cut sequence is one
      {"\xED\xA0\x80", r + r + r},               // a surrogate is not UTF-8
      {"\xF4\x90\x80\x80", r + r + r + r},       // beyond U+10FFFF
      {"\xE2\x82\xAC\x80", "\xE2\x82\xAC" + r},  // a stray continuation byte
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(os_text::lossy_utf8(bytes), text) << ::testing::PrintToString(bytes);
    EXPECT_EQ(is_valid_utf8(bytes), bytes == text) << ::testing::PrintToString(bytes);
  }
}

}  // namespace
}  // namespace loam
