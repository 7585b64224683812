#pragma once

#include <string_view>

#include "core/error.h"
#include "gpu/wgsl/ast.h"

namespace loam::wgsl {

// Nesting of expressions, statements and types; deeper texts are refused rather than risking the stack.
inline constexpr int kMaxNesting = 64;

Result<Module> parse(std::string_view path, std::string_view text);

}  // namespace loam::wgsl
