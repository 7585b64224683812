#include "resources/resource_id.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>

namespace loam {

namespace {

constexpr std::uint8_t kNamespaceChar = 1;
constexpr std::uint8_t kPathChar = 2;

// Each byte's classes, looked up rather than tested range by range: ids are checked for every item
// stack, and a table has no branch to mispredict per character.
constexpr std::array<std::uint8_t, 256> kCharClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  const auto both = [&](unsigned char c) { classes[c] = kNamespaceChar | kPathChar; };
  for (unsigned char c = 'a'; c <= 'z'; ++c) both(c);
  for (unsigned char c = '0'; c <= '9'; ++c) both(c);
  both('_');
  both('-');
  both('.');
  classes['/'] = kPathChar;
  return classes;
}();

// Whether every byte of `text` is of `wanted`; no early exit, as ids are short and nearly always valid.
bool all_of_class(std::string_view text, std::uint8_t wanted) {
  std::uint8_t all = wanted;
  for (char c : text) all &= kCharClasses[static_cast<unsigned char>(c)];
  return all == wanted;
}

}  // namespace

namespace resource_id {

bool is_namespace_char(unsigned char c) { return (kCharClasses[c] & kNamespaceChar) != 0; }

bool is_path_char(unsigned char c) { return (kCharClasses[c] & kPathChar) != 0; }

}  // namespace resource_id

namespace {

enum class IdFault : std::uint8_t { None, Namespace, Path, Component };

// The one reading of an id text, shared by `parse` and `view` so that both accept the same texts.
IdFault split_id(std::string_view text, ResourceIdView& out) {
  out = {kDefaultNamespace, text};
  if (auto colon = text.find(':'); colon != std::string_view::npos) {
    if (colon > 0) out.ns = text.substr(0, colon);
    out.path = text.substr(colon + 1);
  }
  if (!all_of_class(out.ns, kNamespaceChar)) return IdFault::Namespace;
  if (out.path.empty() || !all_of_class(out.path, kPathChar)) return IdFault::Path;
  for (std::size_t start = 0;;) {
    std::size_t slash = out.path.find('/', start);
    std::string_view segment = out.path.substr(start, slash == std::string_view::npos ? out.path.npos : slash - start);
    if (segment.empty() || segment == "." || segment == "..") return IdFault::Component;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return IdFault::None;
}

}  // namespace

Result<ResourceId> ResourceId::parse(std::string_view text) {
  ResourceIdView parts;
  switch (split_id(text, parts)) {
    case IdFault::None: break;
    case IdFault::Namespace: return fail(fmt::format("invalid resource namespace: {}", parts.ns));
    case IdFault::Path: return fail(fmt::format("invalid resource path: {}", parts.path));
    case IdFault::Component: return fail("resource path contains an invalid component");
  }
  return ResourceId{std::string(parts.ns), std::string(parts.path)};
}

std::optional<ResourceIdView> ResourceId::view(std::string_view text) {
  ResourceIdView parts;
  if (split_id(text, parts) != IdFault::None) return std::nullopt;
  return parts;
}

std::string ResourceId::asset_path(std::string_view directory, std::string_view extension) const {
  return fmt::format("assets/{}/{}/{}.{}", ns, directory, path, extension);
}

std::string ResourceId::to_string() const { return fmt::format("{}:{}", ns, path); }

std::optional<std::string> resource_id_canonical_string(std::string_view text) {
  const auto id = ResourceId::view(text);
  if (!id) return std::nullopt;
  return fmt::format("{}:{}", id->ns, id->path);
}

}  // namespace loam
