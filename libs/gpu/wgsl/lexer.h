#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace loam::wgsl {

// A place in the source text; columns count characters, not bytes, as editors show them.
struct Pos {
  std::uint32_t line = 1;
  std::uint32_t col = 1;
};

// "path:line:col: error: what", the one shape of every message the translator gives.
Error error_at(std::string_view path, Pos pos, std::string_view what);

enum class TokenKind : std::uint8_t { Ident, Int, Float, Punct, End };

struct Token {
  TokenKind kind = TokenKind::End;
  Pos pos{};
  std::string text{};  // identifier, punctuation, or the literal as written (suffix included)
  // Literals: the value without its suffix, and the suffix ('i', 'u', 'f' or 0).
  std::uint64_t int_value = 0;
  double float_value = 0.0;
  char suffix = 0;
};

Result<std::vector<Token>> tokenize(std::string_view path, std::string_view text);

}  // namespace loam::wgsl
