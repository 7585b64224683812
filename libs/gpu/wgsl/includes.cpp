/*
 * Expands `#include` lines into one flat text and translates error positions in that text back to
 * the files they came from. While expanding, file() and include() call each other, and each output
 * line gets a record of its source file, line number and added indentation. locate_message() later
 * uses those records to rewrite the position at the front of a message.
 */
#include "gpu/wgsl/includes.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <optional>

#include "core/ascii.h"

namespace loam::wgsl {
namespace {

constexpr std::string_view kDirective = "#include";

// `out.text` and `out.lines` must grow together, one record per output line, or later lookups
// point at the wrong source. `open` has to start with the outermost file, since file() tells
// nesting by its size.
struct Resolver {
  const ReadInclude& read;
  ResolvedText out;
  std::vector<std::string> open;  // the files being resolved, outermost first

  Result<void> file(std::string_view path, std::string_view text, std::string_view indent) {
    std::size_t start = 0;
    std::uint32_t number = 0;
    while (start < text.size()) {
      const std::size_t newline = text.find('\n', start);
      const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
      const std::string_view line = text.substr(start, end - start);
      ++number;
      const std::size_t first = line.find_first_not_of(" \t");
      if (first != std::string_view::npos && line.substr(first).starts_with(kDirective)) {
        // Indentation adds up through nested includes: a directive indented by 4 in a file
        // included at 2 indents its lines by 6.
        const std::string lead = std::string(indent) + std::string(line.substr(0, first));
        LOAM_TRY(include(path, number, static_cast<std::uint32_t>(first + 1), line.substr(first), lead));
      } else {
        if (!line.empty()) out.text += indent;
        out.text += line;
        // A file's last line keeps its missing newline only in the outermost file.
        if (newline != std::string_view::npos || open.size() > 1) out.text += '\n';
        // The directive's own line gets no record, as the included lines take its place. Empty
        // lines receive no indentation, so theirs is recorded as 0.
        out.lines.push_back({std::string(path), number, static_cast<std::uint32_t>(line.empty() ? 0 : indent.size())});
      }
      start = end + 1;
    }
    return {};
  }

  Result<void> include(std::string_view path, std::uint32_t number, std::uint32_t column, std::string_view directive,
                       const std::string& indent) {
    const auto fault = [&](std::string_view what) {
      return fail(fmt::format("{}:{}:{}: error: {}", path, number, column, what));
    };
    std::string_view rest = directive.substr(kDirective.size());
    const std::size_t quote = rest.find_first_not_of(" \t");
    // A `quote` of 0 means that no blank separates the directive from the name, which is refused
    // too.
    if (quote == 0 || quote == std::string_view::npos || rest[quote] != '"') {
      return fault("an include names a file in double quotes: #include \"folder/part.wgsl\"");
    }
    rest = rest.substr(quote + 1);
    const std::size_t close = rest.find('"');
    // The carriage return is allowed so that files with CRLF line ends work.
    if (close == std::string_view::npos || rest.find_first_not_of(" \t\r", close + 1) != std::string_view::npos) {
      return fault("an include names a file in double quotes: #include \"folder/part.wgsl\"");
    }
    const std::string_view name = rest.substr(0, close);
    if (!is_plain_relative_path(name)) {
      return fault(fmt::format("`{}` is not a path inside the include root", name));
    }
    // Only files still being expanded count, so including one file twice in a row is allowed and
    // repeats its text.
    if (std::find(open.begin(), open.end(), name) != open.end()) {
      return fault(fmt::format("`{}` includes itself", name));
    }
    const Result<std::string> text = read(name);
    if (!text) return fault(fmt::format("cannot include `{}`: {}", name, text.error().to_string()));
    open.emplace_back(name);
    LOAM_TRY(file(name, *text, indent));
    open.pop_back();
    return {};
  }
};

// Reads a decimal number and moves `text` past it. On failure, overflow included, `text` is left
// as it was.
std::optional<std::uint32_t> number_at(std::string_view& text) {
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end == text.data()) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return value;
}

}  // namespace

Result<ResolvedText> resolve_includes(std::string_view path, std::string_view text, const ReadInclude& read) {
  Resolver resolver{read, {}, {std::string(path)}};
  LOAM_TRY(resolver.file(path, text, ""));
  return std::move(resolver.out);
}

std::string locate_message(const ResolvedText& resolved, std::string_view resolved_path, std::string_view message) {
  std::string_view rest = message;
  if (!rest.starts_with(resolved_path) || !rest.substr(resolved_path.size()).starts_with(":")) {
    return std::string(message);
  }
  rest.remove_prefix(resolved_path.size() + 1);
  const std::optional<std::uint32_t> line = number_at(rest);
  if (!line || !rest.starts_with(":")) return std::string(message);
  rest.remove_prefix(1);
  const std::optional<std::uint32_t> column = number_at(rest);
  if (!column || !rest.starts_with(": error: ") || *line == 0 || *line > resolved.lines.size()) {
    return std::string(message);
  }
  const SourceLine& source = resolved.lines[*line - 1];
  // With an added indentation of 4, column 7 becomes 3; a column inside that indentation becomes
  // 1.
  const std::uint32_t written = *column > source.indent ? *column - source.indent : 1;
  return fmt::format("{}:{}:{}{}", source.path, source.line, written, rest);
}

}  // namespace loam::wgsl
