#pragma once

#include <compare>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/error.h"

namespace loam {

inline constexpr std::string_view kDefaultNamespace = "voxelmoor";

// The two halves of an id text that `ResourceId::parse` accepts, viewing that text (or the default
// namespace when it names none).
struct ResourceIdView {
  std::string_view ns;
  std::string_view path;
};

// A namespaced name of game content, written "namespace:path".
struct ResourceId {
  std::string ns;  // `namespace` is a keyword
  std::string path;

  // Validates `text`; nothing is allocated unless every check passes.
  static Result<ResourceId> parse(std::string_view text);
  // What `parse` would accept, without building the id: checks that run for every stack need no
  // strings of their own.
  static std::optional<ResourceIdView> view(std::string_view text);
  static bool is_valid(std::string_view text) { return view(text).has_value(); }

  // "assets/{ns}/{directory}/{path}.{extension}", unchecked: reads check the finished path.
  std::string asset_path(std::string_view directory, std::string_view extension) const;

  std::string to_string() const;

  friend bool operator==(const ResourceId&, const ResourceId&) = default;
  friend std::strong_ordering operator<=>(const ResourceId& a, const ResourceId& b) {
    if (auto c = a.ns <=> b.ns; c != 0) return c;
    return a.path <=> b.path;
  }
};

// "{namespace}:{path}" of the id `text` parses to, so that ids written with and without their namespace
// compare equal; none when it does not parse.
std::optional<std::string> resource_id_canonical_string(std::string_view text);

namespace resource_id {

bool is_namespace_char(unsigned char c);
bool is_path_char(unsigned char c);

}  // namespace resource_id

// The namespaces that a listing found, bounded by `kMaxNamespaces` (see `pack_fs::register_namespace`).
using NamespaceSet = std::set<std::string>;
inline constexpr std::size_t kMaxNamespaces = 4096;

}  // namespace loam
