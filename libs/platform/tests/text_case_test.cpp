/*
 * Compares exact UTF-8 bytes: Latin and Cyrillic capitals are lowered, while caseless characters
 * and an invalid byte pass through.
 */
#include "platform/text_case.h"

#include <gtest/gtest.h>

namespace loam {
namespace {

TEST(TextCase, LowerCasesBeyondAsciiAndKeepsMalformedBytes) {
  EXPECT_EQ(platform::to_lower("Deutsch"), "deutsch");
  EXPECT_EQ(platform::to_lower("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");                // ÉTÉ
  EXPECT_EQ(platform::to_lower("\xD0\x9F\xD0\xA0\xD0\x98"), "\xD0\xBF\xD1\x80\xD0\xB8");  // ПРИ
  // The literal is split because B would otherwise be read as another hex digit of the escape.
  EXPECT_EQ(platform::to_lower("A\xFF"
                               "B"),
            "a\xFF"
            "b");
  EXPECT_EQ(platform::to_lower("\xE6\x97\xA5\xE6\x9C\xAC"), "\xE6\x97\xA5\xE6\x9C\xAC");
}

}  // namespace
}  // namespace loam
