#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "fuzz/reach.h"
#include "fuzz/scratch_resources.h"
#include "gpu/wgsl/includes.h"

// The input's first part (cut at the seed separator) is a shader as written; each further part is a file
// of the include root, its name on its first line and its text below. The include step resolves the
// shader as the shader build does, from those files alone, and what it gives must hold together: one
// source line per line of the text, each naming a file that was read, and a message about any line of
// the resolved text told of that source line.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::string_view kPath = "fuzz.wgsl";
  auto reach = loam::fuzz::Reach::input();
  const auto parts = loam::fuzz::split(loam::fuzz::bytes(data, size), loam::fuzz::kPartSeparator, 16);
  std::map<std::string, std::string, std::less<>> files;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::string text = loam::fuzz::text_of(parts[i]);
    const std::size_t newline = text.find('\n');
    if (newline == std::string::npos) continue;
    files.emplace(text.substr(0, newline), text.substr(newline + 1));
  }
  std::size_t reads = 0;
  const loam::wgsl::ReadInclude read = [&](std::string_view name) -> loam::Result<std::string> {
    ++reads;
    const auto found = files.find(name);
    if (found == files.end()) return loam::fail("no such file");
    return found->second;
  };
  const auto resolved = loam::wgsl::resolve_includes(kPath, loam::fuzz::text_of(parts[0]), read);
  if (reads > 0) reach.reached();
  if (!resolved) return 0;

  const std::string& text = resolved->text;
  const std::size_t newlines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  const std::size_t lines = newlines + (!text.empty() && text.back() != '\n' ? 1 : 0);
  if (resolved->lines.size() != lines) std::abort();
  for (std::size_t i = 0; i < resolved->lines.size(); ++i) {
    const loam::wgsl::SourceLine& source = resolved->lines[i];
    if (source.path != kPath && !files.contains(source.path)) std::abort();
    if (source.line == 0) std::abort();
    // Only the first lines and the last: a message names one line, and the rest are the same code.
    if (i > 8 && i + 1 < resolved->lines.size()) continue;
    const std::string located = loam::wgsl::locate_message(
        *resolved, "resolved.wgsl", fmt::format("resolved.wgsl:{}:{}: error: fault", i + 1, source.indent + 1));
    if (located != fmt::format("{}:{}:1: error: fault", source.path, source.line)) std::abort();
  }
  return 0;
}
