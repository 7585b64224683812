/*
 * Cuts shader text into tokens in one forward pass and stops at the first fault, which it reports
 * with its place. The loop in `run` skips blanks and comments, notes the position, then picks a
 * name, a number or a punctuation mark by the first character. The byte index and the line and
 * column move together, through `advance`, so a position saved at any point matches the character
 * found there. Success gives a list that ends in a token of kind End, which the parser uses as its
 * stop mark.
 */
#include "gpu/wgsl/lexer.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>

namespace loam::wgsl {
namespace {

// Longest first, so that "<<=" is never read as "<" and "<=".
constexpr std::array kPunctuation = {"<<=", ">>=", "->", "&&", "||", "==", "!=", "<=", ">=", "+=", "-=", "*=",
                                     "/=",  "%=",  "&=", "|=", "^=", "++", "--", "<<", ">>", "{",  "}",  "(",
                                     ")",   "[",   "]",  "<",  ">",  "=",  "+",  "-",  "*",  "/",  "%",  "!",
                                     "&",   "|",   "^",  "~",  ",",  ".",  ";",  ":",  "@"};

bool is_ident_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

class Lexer {
 public:
  Lexer(std::string_view path, std::string_view text) : path_(path), text_(text) {}

  Result<std::vector<Token>> run() {
    std::vector<Token> tokens;
    while (true) {
      LOAM_TRY(skip_blank());
      Token token;
      // Taken after the blanks are skipped, so it is the place of the token's first character.
      token.pos = pos_;
      if (at_end()) {
        // A new token is of kind End already, so text that is empty or all comment still gives a
        // list of one token.
        tokens.push_back(token);
        return tokens;
      }
      const char c = text_[i_];
      if (is_ident_start(c)) {
        const std::size_t start = i_;
        while (!at_end() && (is_ident_start(text_[i_]) || is_digit(text_[i_]))) advance();
        // Keywords come out as Ident too; telling them from names is left to the parser.
        token.kind = TokenKind::Ident;
        token.text = std::string(text_.substr(start, i_ - start));
        if (token.text == "_") return fail_at(token.pos, "`_` is not supported");
        if (token.text.starts_with("__")) return fail_at(token.pos, "identifiers must not start with `__`");
      } else if (is_digit(c) || (c == '.' && i_ + 1 < text_.size() && is_digit(text_[i_ + 1]))) {
        // `.5` comes here as a number, while the '.' in `v.x` has no digit after it and falls to
        // the punctuation table.
        LOAM_TRY(number(token));
      } else {
        bool found = false;
        for (std::string_view p : kPunctuation) {
          // The first character rules out nearly every entry without a comparison of the rest, which a
          // shader's every operator would otherwise pay for across the whole table.
          if (p[0] == c && text_.substr(i_).starts_with(p)) {
            token.kind = TokenKind::Punct;
            token.text = std::string(p);
            for (std::size_t k = 0; k < p.size(); ++k) advance();
            found = true;
            break;
          }
        }
        if (!found) {
          // The cast matters where char is signed: a byte such as 0xC3 would be negative there and
          // miss this test. Refusing it here also keeps a lone byte of a longer character out of
          // the message below.
          if (static_cast<unsigned char>(c) >= 0x80)
            return fail_at(pos_, "non-ASCII characters are only allowed in comments");
          return fail_at(pos_, fmt::format("unexpected character '{}'", c));
        }
      }
      tokens.push_back(std::move(token));
    }
  }

 private:
  bool at_end() const { return i_ >= text_.size(); }

  // The character `ahead` places on, or NUL past the end; only ever compared with printable characters.
  char peek(std::size_t ahead) const { return i_ + ahead < text_.size() ? text_[i_ + ahead] : '\0'; }
  bool at_pair(char first, char second) const { return peek(0) == first && peek(1) == second; }

  // Reads without a bounds check, so callers test for the end first. `é` is the bytes 0xC3 0xA9:
  // the first raises the column and the second does not. A tab or a carriage return counts as one
  // column.
  void advance() {
    const char c = text_[i_++];
    if (c == '\n') {
      ++pos_.line;
      pos_.col = 1;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++pos_.col;  // UTF-8 continuation bytes belong to the character before them
    }
  }

  std::unexpected<Error> fail_at(Pos pos, std::string_view what) const {
    return std::unexpected(error_at(path_, pos, what));
  }

  Result<void> skip_blank() {
    // A `//` comment stops short of its newline, which the next round takes as a blank, and that
    // is where the line is counted.
    while (!at_end()) {
      const char c = text_[i_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
        advance();
      } else if (at_pair('/', '/')) {
        while (!at_end() && text_[i_] != '\n') advance();
      } else if (at_pair('/', '*')) {
        // Block comments nest; a counter keeps that from needing recursion.
        const Pos start = pos_;
        std::size_t depth = 0;
        do {
          if (at_end()) return fail_at(start, "unterminated block comment");
          if (at_pair('/', '*')) {
            ++depth;
            advance();
            advance();
          } else if (at_pair('*', '/')) {
            --depth;
            advance();
            advance();
          } else {
            advance();
          }
        } while (depth > 0);
      } else {
        break;
      }
    }
    return {};
  }

  Result<void> number(Token& token) {
    const std::size_t start = i_;
    const Pos pos = pos_;
    if (at_pair('0', 'x') || at_pair('0', 'X')) {
      advance();
      advance();
      const std::size_t digits = i_;
      while (!at_end() && is_hex_digit(text_[i_])) advance();
      // Comes before the check for missing digits, so `0x.8` is reported as a float. `f` is a hex
      // digit, so `0x1f` is 31 and has no suffix.
      if (!at_end() && (text_[i_] == '.' || text_[i_] == 'p' || text_[i_] == 'P')) {
        return fail_at(pos, "hexadecimal float literals are not supported");
      }
      if (i_ == digits) return fail_at(pos, "hexadecimal literal without digits");
      token.kind = TokenKind::Int;
      LOAM_TRY(integer(token, text_.substr(digits, i_ - digits), 16, pos));
    } else {
      bool is_float = false;
      while (!at_end() && is_digit(text_[i_])) advance();
      if (!at_end() && text_[i_] == '.') {
        is_float = true;
        advance();
        while (!at_end() && is_digit(text_[i_])) advance();
      }
      if (!at_end() && (text_[i_] == 'e' || text_[i_] == 'E')) {
        is_float = true;
        advance();
        if (!at_end() && (text_[i_] == '+' || text_[i_] == '-')) advance();
        const std::size_t digits = i_;
        while (!at_end() && is_digit(text_[i_])) advance();
        if (i_ == digits) return fail_at(pos, "exponent without digits");
      }
      // Cut before the suffix is read, because the conversion below must use up the whole of it:
      // `1.5e3f` converts `1.5e3`, while the token's text keeps the `f`.
      const std::string_view body = text_.substr(start, i_ - start);
      if (!at_end() && (text_[i_] == 'f' || text_[i_] == 'h')) {
        if (text_[i_] == 'h') return fail_at(pos, "f16 is not supported");
        is_float = true;
        token.suffix = 'f';
        advance();
      }
      if (is_float) {
        token.kind = TokenKind::Float;
        double value = 0.0;
        const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
        if (ec != std::errc() || end != body.data() + body.size() || !std::isfinite(value)) {
          return fail_at(pos, fmt::format("float literal {} is out of range", body));
        }
        token.float_value = value;
      } else {
        // Binds integers alone: `0`, `0u` and `00.5` pass, `007` does not.
        if (body.size() > 1 && body[0] == '0') return fail_at(pos, "decimal integer literals must not start with 0");
        token.kind = TokenKind::Int;
        LOAM_TRY(integer(token, body, 10, pos));
      }
    }
    // `12ab` stops here as '12a' instead of turning into a number followed by a name.
    if (!at_end() && (is_ident_start(text_[i_]) || is_digit(text_[i_]))) {
      return fail_at(pos, fmt::format("malformed number literal '{}{}'", text_.substr(start, i_ - start), text_[i_]));
    }
    token.text = std::string(text_.substr(start, i_ - start));
    return {};
  }

  // Expects `i_` to stand just past the digits, where a suffix would be. The range checked is that
  // of the 64-bit field, so 4294967296 passes and 2^64 does not.
  Result<void> integer(Token& token, std::string_view digits, int base, Pos pos) {
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), token.int_value, base);
    if (ec != std::errc() || end != digits.data() + digits.size()) {
      return fail_at(pos, fmt::format("integer literal {} is out of range", digits));
    }
    if (!at_end() && (text_[i_] == 'i' || text_[i_] == 'u')) {
      token.suffix = text_[i_];
      advance();
    }
    return {};
  }

  // Both views borrow the caller's characters, which must outlive the lexer; the tokens hold
  // copies of their own.
  std::string_view path_;
  std::string_view text_;
  std::size_t i_ = 0;
  Pos pos_{};
};

}  // namespace

Error error_at(std::string_view path, Pos pos, std::string_view what) {
  return Error::msg(fmt::format("{}:{}:{}: error: {}", path, pos.line, pos.col, what));
}

Result<std::vector<Token>> tokenize(std::string_view path, std::string_view text) { return Lexer(path, text).run(); }

}  // namespace loam::wgsl
