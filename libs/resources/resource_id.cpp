#include "resources/resource_id.h"

#include <fmt/format.h>

#include <algorithm>

namespace loam {

namespace resource_id {

bool is_namespace_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
}

bool is_path_char(unsigned char c) { return is_namespace_char(c) || c == '/'; }

}  // namespace resource_id

Result<ResourceId> ResourceId::parse(std::string_view text) {
  std::string_view ns = kDefaultNamespace;
  std::string_view path = text;
  if (auto colon = text.find(':'); colon != std::string_view::npos) {
    if (colon > 0) ns = text.substr(0, colon);
    path = text.substr(colon + 1);
  }
  if (!std::ranges::all_of(ns, [](char c) { return resource_id::is_namespace_char(static_cast<unsigned char>(c)); })) {
    return fail(fmt::format("invalid resource namespace: {}", ns));
  }
  if (path.empty() ||
      !std::ranges::all_of(path, [](char c) { return resource_id::is_path_char(static_cast<unsigned char>(c)); })) {
    return fail(fmt::format("invalid resource path: {}", path));
  }
  for (std::size_t start = 0;;) {
    std::size_t slash = path.find('/', start);
    std::string_view segment = path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
    if (segment.empty() || segment == "." || segment == "..") {
      return fail("resource path contains an invalid component");
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return ResourceId{std::string(ns), std::string(path)};
}

std::string ResourceId::asset_path(std::string_view directory, std::string_view extension) const {
  return fmt::format("assets/{}/{}/{}.{}", ns, directory, path, extension);
}

std::string ResourceId::to_string() const { return fmt::format("{}:{}", ns, path); }

}  // namespace loam
