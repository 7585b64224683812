/*
 * Compiles the patterns of pack filters and tests resource names against them.
 * `read_filter_pattern` yields a null pointer where no pattern is given, `matches` takes null as a
 * match for every text, and `hides` and `remove_hidden` build on that.
 */
#include "resources/pack_filters.h"

#include <fmt/format.h>
#include <re2/re2.h>

#include <nlohmann/json.hpp>

namespace loam {

PackFilter::PackFilter() = default;
PackFilter::PackFilter(std::unique_ptr<re2::RE2> ns, std::unique_ptr<re2::RE2> path)
    : ns(std::move(ns)), path(std::move(path)) {}
PackFilter::PackFilter(PackFilter&&) noexcept = default;
PackFilter& PackFilter::operator=(PackFilter&&) noexcept = default;
PackFilter::~PackFilter() = default;

Result<std::unique_ptr<re2::RE2>> read_filter_pattern(const nlohmann::json& element, std::string_view key) {
  if (!element.is_object()) return nullptr;
  auto found = element.find(key);
  if (found == element.end()) return nullptr;
  if (!found->is_string()) return fail(fmt::format("filter {} must be a string", key));
  const std::string& text = found->get_ref<const std::string&>();
  re2::RE2::Options options;
  // A pattern that does not compile is returned as an error below, so RE2 need not log it too.
  options.set_log_errors(false);
  auto pattern = std::make_unique<re2::RE2>(text, options);
  if (!pattern->ok()) {
    return std::unexpected(
        Error::msg(pattern->error()).context(fmt::format("unsupported filter {} pattern {}", key, text)));
  }
  return pattern;
}

namespace pack_filters {

namespace {

bool matches(const std::unique_ptr<re2::RE2>& pattern, std::string_view text) {
  return pattern == nullptr || re2::RE2::FullMatch(text, *pattern);
}

}  // namespace

// The list is asked twice, so the namespace may be held by one filter and the path by another. An
// empty list hides nothing.
bool hides(const std::vector<PackFilter>& filters, std::string_view ns, std::string_view path) {
  bool ns_held = std::ranges::any_of(filters, [&](const PackFilter& f) { return matches(f.ns, ns); });
  if (!ns_held) return false;
  return std::ranges::any_of(filters, [&](const PackFilter& f) { return matches(f.path, path); });
}

// With directory `recipe`, the id path `a/b` is tested as `recipe/a/b.json`.
void remove_hidden(std::set<ResourceId>& set, const std::vector<PackFilter>& filters, std::string_view directory) {
  if (filters.empty()) return;
  std::erase_if(
      set, [&](const ResourceId& id) { return hides(filters, id.ns, fmt::format("{}/{}.json", directory, id.path)); });
}

}  // namespace pack_filters

}  // namespace loam
