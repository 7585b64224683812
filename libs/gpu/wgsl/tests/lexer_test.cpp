/*
 * Tests tokenize by writing its tokens as short strings that hold both spelling and position, so
 * one comparison checks how the text was split and where each token starts. A refused text comes
 * out of the same helper as a single error string, which lets both tests share it.
 */
#include "gpu/wgsl/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace loam::wgsl {
namespace {

// Every token as "text@line:col", the end token left out.
std::vector<std::string> spelled(std::string_view text) {
  auto tokens = tokenize("t.wgsl", text);
  if (!tokens) return {"error: " + tokens.error().to_string()};
  std::vector<std::string> out;
  for (const Token& token : *tokens) {
    if (token.kind == TokenKind::End) break;
    // The position follows the last `@`: an `@` token at column 13 is written `@@1:13`.
    out.push_back(token.text + "@" + std::to_string(token.pos.line) + ":" + std::to_string(token.pos.col));
  }
  return out;
}

TEST(WgslLexer, OperatorsTakeTheLongestSpellingAndCommentsNest) {
  struct Case {
    std::string_view text;
    std::vector<std::string> tokens;
  };
  const std::vector<Case> cases = {
      {"<<=>>=->", {"<<=@1:1", ">>=@1:4", "->@1:7"}},
      {"a<<b<=c<d", {"a@1:1", "<<@1:2", "b@1:4", "<=@1:5", "c@1:7", "<@1:8", "d@1:9"}},
      {"x&&&y||=|", {"x@1:1", "&&@1:2", "&@1:4", "y@1:5", "||@1:6", "=@1:8", "|@1:9"}},
      {"++---=!=~^=^@", {"++@1:1", "--@1:3", "-=@1:5", "!=@1:7", "~@1:9", "^=@1:10", "^@1:12", "@@1:13"}},
      {"a/b/=c%d", {"a@1:1", "/@1:2", "b@1:3", "/=@1:4", "c@1:6", "%@1:7", "d@1:8"}},
      // A slash alone is division; two start a line comment; "/*" opens a comment that nests.
      {"a//b\n/c", {"a@1:1", "/@2:1", "c@2:2"}},
      {"/* /* */ still */x", {"x@1:18"}},
      {"/*/ */y", {"y@1:7"}},
      {"/**/*", {"*@1:5"}},
      {"/* \xc3\xa9\n */ z", {"z@2:5"}},
      {"0x1Fu 0X2i 7", {"0x1Fu@1:1", "0X2i@1:7", "7@1:12"}},
      {"a /", {"a@1:1", "/@1:3"}},
  };
  for (const Case& c : cases) EXPECT_EQ(spelled(c.text), c.tokens) << c.text;
}

TEST(WgslLexer, UnfinishedCommentsAndUnknownCharactersAreRefusedWhereTheyStand) {
  // The inner comment is closed but the outer one is not, so the error points at the outer
  // opening, column 3.
  EXPECT_EQ(spelled("a /* /* */"), std::vector<std::string>{"error: t.wgsl:1:3: error: unterminated block comment"});
  EXPECT_EQ(spelled("0x"), std::vector<std::string>{"error: t.wgsl:1:1: error: hexadecimal literal without digits"});
  EXPECT_EQ(spelled("a\n $"), std::vector<std::string>{"error: t.wgsl:2:2: error: unexpected character '$'"});
  EXPECT_EQ(spelled("x\xc3\xa9"),
            std::vector<std::string>{"error: t.wgsl:1:2: error: non-ASCII characters are only allowed in comments"});
}

}  // namespace
}  // namespace loam::wgsl
