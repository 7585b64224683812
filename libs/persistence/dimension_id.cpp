/*
 * Turns text into a checked namespace and path that can serve as folder names below a world,
 * refusing it at the first rule it breaks.
 */
#include "persistence/dimension_id.h"

namespace loam {
namespace {

bool is_namespace_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
}

bool is_path_char(char c) { return is_namespace_char(c) || c == '/'; }

}  // namespace

Result<DimensionId> DimensionId::parse(std::string_view text) {
  std::string_view ns = "voxelmoor";
  std::string_view path = text;
  // Only the first colon splits; a second one stays in the path and is refused there, so "a:b:c"
  // fails.
  if (const auto colon = text.find(':'); colon != std::string_view::npos) {
    if (colon == 0) return fail("invalid dimension namespace");
    ns = text.substr(0, colon);
    path = text.substr(colon + 1);
  }
  for (char c : ns) {
    if (!is_namespace_char(c)) return fail("invalid dimension namespace");
  }
  // The namespace is a folder name of its own: "." or ".." would leave the dimensions folder.
  if (ns.find_first_not_of('.') == std::string_view::npos) return fail("invalid dimension namespace");
  if (path.empty()) return fail("invalid dimension path");
  for (char c : path) {
    if (!is_path_char(c)) return fail("invalid dimension path");
  }
  // Walks the parts between slashes, the last one included: "a/b" gives "a" and "b", while "/a",
  // "a//b" and "a/" fail on an empty part.
  for (std::size_t start = 0;;) {
    const auto slash = path.find('/', start);
    const auto part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return fail("invalid dimension path component");
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return DimensionId{std::string(ns), std::string(path)};
}

}  // namespace loam
