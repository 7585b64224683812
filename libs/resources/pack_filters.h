#pragma once

#include <re2/re2.h>

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "resources/resource_id.h"

namespace loam {

// One element of a data pack's "filter.block": files of the packs beneath whose namespace and path
// (below the namespace folder, extension included) both match are hidden. An absent pattern matches all.
struct PackFilter {
  std::unique_ptr<re2::RE2> ns;
  std::unique_ptr<re2::RE2> path;

  PackFilter();
  PackFilter(std::unique_ptr<re2::RE2> ns, std::unique_ptr<re2::RE2> path);
  PackFilter(PackFilter&&) noexcept;
  PackFilter& operator=(PackFilter&&) noexcept;
  ~PackFilter();
};

// The key "namespace" or "path" of one filter element: none when absent, else the compiled pattern.
// Patterns come from untrusted packs: RE2 matches in linear time, and the pattern must match the whole
// text (full-match anchoring, so no alternation in the text can escape the anchors).
Result<std::unique_ptr<re2::RE2>> read_filter_pattern(const nlohmann::json& element, std::string_view key);

namespace pack_filters {

bool hides(const std::vector<PackFilter>& filters, std::string_view ns, std::string_view path);

// Removes every id of a listing of `directory` whose file ("{directory}/{path}.json") the filters hide.
void remove_hidden(std::set<ResourceId>& set, const std::vector<PackFilter>& filters, std::string_view directory);

}  // namespace pack_filters

}  // namespace loam
