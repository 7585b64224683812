#include <re2/re2.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "fuzz/fuzz_support.h"
#include "resources/pack_filters.h"
#include "resources/pack_metadata.h"

namespace {

// The metadata as a document of its own: the overlays it selects as entries of the current format, its
// filters' patterns and its features.
std::string written(const loam::PackMetadata& metadata) {
  nlohmann::json document = {{"pack", {{"description", ""}}}};
  nlohmann::json entries = nlohmann::json::array();
  for (const std::string& directory : metadata.overlays) {
    const nlohmann::json format = {loam::kDataPackFormat.major, loam::kDataPackFormat.minor};
    entries.push_back({{"directory", directory}, {"min_format", format}, {"max_format", format}});
  }
  document["overlays"] = {{"entries", std::move(entries)}};
  nlohmann::json block = nlohmann::json::array();
  for (const loam::PackFilter& filter : metadata.filters) {
    nlohmann::json element = nlohmann::json::object();
    if (filter.ns) element["namespace"] = filter.ns->pattern();
    if (filter.path) element["path"] = filter.path->pattern();
    block.push_back(std::move(element));
  }
  document["filter"] = {{"block", std::move(block)}};
  document["features"] = {{"enabled", metadata.features}};
  return document.dump();
}

bool same_pattern(const std::unique_ptr<re2::RE2>& a, const std::unique_ptr<re2::RE2>& b) {
  return (a == nullptr) == (b == nullptr) && (a == nullptr || a->pattern() == b->pattern());
}

}  // namespace

// A pack's "pack.tdmeta". What the reader accepts, written back as a document of its own, must read
// again as the same overlays, filters and features.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  loam::fuzz::reached_reader();
  auto metadata = loam::parse_pack_metadata_bytes(loam::fuzz::bytes(data, size));
  if (!metadata) return 0;
  // The filters a pack declares run over the names of the packs beneath it.
  (void)loam::pack_filters::hides(metadata->filters, "voxelmoor", "recipe/stick.json");
  const std::string text = written(*metadata);
  auto back = loam::parse_pack_metadata_bytes(
      loam::fuzz::bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (!back || back->overlays != metadata->overlays || back->features != metadata->features ||
      back->filters.size() != metadata->filters.size()) {
    std::abort();
  }
  for (std::size_t i = 0; i < back->filters.size(); ++i) {
    if (!same_pattern(back->filters[i].ns, metadata->filters[i].ns) ||
        !same_pattern(back->filters[i].path, metadata->filters[i].path)) {
      std::abort();
    }
  }
  return 0;
}
