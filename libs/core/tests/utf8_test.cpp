/*
 * Runs a table of byte strings through utf8_error_offset and is_valid_utf8, pairing each with the
 * offset of its first malformed sequence, or nullopt for well-formed text.
 */
#include "core/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace loam {
namespace {

TEST(Utf8Test, FirstMalformedByteIsFound) {
  struct Case {
    std::string_view text;
    // Names the byte where the bad sequence begins, not the byte that breaks it: for C3 followed
    // by "(" it is 0, although the mismatch shows at offset 1.
    std::optional<std::size_t> error;
  };
  const Case cases[] = {
      {"", std::nullopt},
      {"stone", std::nullopt},
      {"\xC3\xA9t\xE2\x82\xAC\xF0\x9F\x98\x80", std::nullopt},  // 2, 3 and 4 bytes
      {"\xF4\x8F\xBF\xBF", std::nullopt},                       // U+10FFFF
      {"ab\x80", 2},                                            // stray continuation
      {"a\xC0\x80", 1},                                         // overlong NUL, as in class files
      {"\xE0\x80\xAF", 0},                                      // overlong slash
      {"x\xED\xA0\x80", 1},                                     // surrogate
      {"\xF4\x90\x80\x80", 0},                                  // above U+10FFFF
      {"ok\xE2\x82", 2},                                        // cut short
      {"\xC3(", 0},                                             // bad continuation
      {"\xFF", 0},
  };
  for (const Case& c : cases) {
    // PrintToString escapes the bytes, which may not be printable text.
    EXPECT_EQ(utf8_error_offset(c.text), c.error) << ::testing::PrintToString(c.text);
    EXPECT_EQ(is_valid_utf8(c.text), !c.error.has_value());
  }
}

}  // namespace
}  // namespace loam
