#pragma once

// The shader build's include step: a line `#include "folder/part.wgsl"` stands for the text of that
// file (named from the include root, the folder of the libraries), indented as the line is. Shared
// pieces are written once and every shader that needs them reads the same text.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace loam::wgsl {

// Where a line of the resolved text was written: the file, its line (from 1) and the indentation
// the include step put in front of it.
struct SourceLine {
  std::string path;
  std::uint32_t line = 0;
  std::uint32_t indent = 0;
};

struct ResolvedText {
  std::string text;
  std::vector<SourceLine> lines;  // one per line of `text`
};

// The text of a file named from the include root, or why it cannot be read.
using ReadInclude = std::function<Result<std::string>(std::string_view name)>;

// `text` (the file `path`) with every include line replaced by the named file, itself resolved. A
// name must be a relative path inside the root ("..", "." and empty parts refused); a file that
// includes itself through any chain, a name that cannot be read and a malformed include line are
// faults "path:line:col: error: what" at the include line.
Result<ResolvedText> resolve_includes(std::string_view path, std::string_view text, const ReadInclude& read);

// A fault "resolved_path:line:col: error: what" about the resolved text, told of the file and line
// the faulty text was written in; any other message comes back as it is.
std::string locate_message(const ResolvedText& resolved, std::string_view resolved_path, std::string_view message);

}  // namespace loam::wgsl
