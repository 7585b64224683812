#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "fuzz/gated_mutator.h"
#include "fuzz/scratch_resources.h"
#include "gpu/wgsl/includes.h"

namespace {

constexpr std::string_view kPath = "fuzz.wgsl";

// The files of the include root an input's parts after the first give.
std::map<std::string, std::string, std::less<>> include_files(std::span<const std::span<const std::uint8_t>> parts) {
  std::map<std::string, std::string, std::less<>> files;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::string text = loam::fuzz::text_of(parts[i]);
    const std::size_t newline = text.find('\n');
    if (newline == std::string::npos) continue;
    files.emplace(text.substr(0, newline), text.substr(newline + 1));
  }
  return files;
}

// The step resolves `shader` from `files`, counting the includes it asked for.
loam::Result<loam::wgsl::ResolvedText> resolve(std::string_view shader,
                                               const std::map<std::string, std::string, std::less<>>& files,
                                               std::size_t& reads) {
  const loam::wgsl::ReadInclude read = [&](std::string_view name) -> loam::Result<std::string> {
    ++reads;
    const auto found = files.find(name);
    if (found == files.end()) return loam::fail("no such file");
    return found->second;
  };
  return loam::wgsl::resolve_includes(kPath, shader, read);
}

// The mutations keep to shaders that ask for an include: a shader without one never reads the root.
bool asks_for_an_include(std::span<const std::uint8_t> input) {
  const auto parts = loam::fuzz::split(input, loam::fuzz::kPartSeparator, 16);
  std::size_t reads = 0;
  (void)resolve(loam::fuzz::text_of(parts[0]), include_files(parts), reads);
  return reads > 0;
}

}  // namespace

LOAM_FUZZ_GATED_MUTATOR(asks_for_an_include)

// The input's first part (cut at the seed separator) is a shader as written; each further part is a file
// of the include root, its name on its first line and its text below. The include step resolves the
// shader as the shader build does, from those files alone, and what it gives must hold together: one
// source line per line of the text, each naming a file that was read, and a message about any line of
// the resolved text told of that source line.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  const auto parts = loam::fuzz::split(loam::fuzz::bytes(data, size), loam::fuzz::kPartSeparator, 16);
  const auto files = include_files(parts);
  std::size_t reads = 0;
  const auto resolved = resolve(loam::fuzz::text_of(parts[0]), files, reads);
  if (reads > 0) loam::fuzz::reached_reader();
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
