/*
 * Turns the JSON of a pack's metadata file into a `PackMetadata`: feature flags, overlay
 * directories that cover `kDataPackFormat`, and filter patterns. `parse_pack_metadata` fetches the
 * bytes and hands them to `parse_pack_metadata_bytes`, which parses them and passes each optional
 * section to its own reader. Overlays take two passes, because whether one entry needs old-style
 * "formats" depends on all the others. The first failure ends the parse, so a half-filled result
 * never reaches the caller.
 */
#include "resources/pack_metadata.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

#include "resources/json_record.h"

namespace loam {

namespace {

using nlohmann::json;

// Null means the key is absent or `value` is no object. A key present with a JSON null still
// yields a pointer, so `"features": null` counts as given and then fails as a non-list. The
// pointer refers into `value`, which must outlive it.
const json* find_key(const json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  auto found = value.find(key);
  return found == value.end() ? nullptr : &*found;
}

// A JSON number without fraction or exponent within 64 bits, then within 32 bits.
Result<std::int32_t> read_i32(const json& value) {
  std::int64_t number;
  // `is_number_integer` is also true for unsigned values, hence the second test. Unsigned ones go
  // to the next branch, where a value above the signed 64-bit maximum is refused before the cast
  // could turn it negative. A float such as 81.0 matches neither branch.
  if (value.is_number_integer() && !value.is_number_unsigned()) {
    number = value.get<std::int64_t>();
  } else if (value.is_number_unsigned() &&
             value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    number = static_cast<std::int64_t>(value.get<std::uint64_t>());
  } else {
    return fail("pack format must be an integer");
  }
  if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max()) {
    return fail("pack format exceeds 32-bit range");
  }
  return static_cast<std::int32_t>(number);
}

// Accepts `[48, 81]`, a single number, or an object with both bounds; a bare 48 becomes (48, 48).
// The order of the bounds is not checked here but left to `read_overlays`.
Result<std::pair<std::int32_t, std::int32_t>> read_legacy_range(const json& value) {
  if (value.is_array()) {
    if (value.size() != 2) return fail("legacy overlay format range must have two values");
    return std::pair{LOAM_TRY(read_i32(value[0])), LOAM_TRY(read_i32(value[1]))};
  }
  if (value.is_number()) {
    auto number = LOAM_TRY(read_i32(value));
    return std::pair{number, number};
  }
  const json* min = find_key(value, "min_inclusive");
  if (min == nullptr) return fail("missing legacy minimum format");
  auto minimum = LOAM_TRY(read_i32(*min));
  const json* max = find_key(value, "max_inclusive");
  if (max == nullptr) return fail("missing legacy maximum format");
  return std::pair{minimum, LOAM_TRY(read_i32(*max))};
}

// The name must be a single path segment: no slash or backslash passes, and "." and ".." are
// refused although their characters are allowed.
bool is_overlay_directory(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::ranges::all_of(name, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
  });
}

Result<void> read_features(const json& features, std::set<std::string>& out) {
  const json* enabled = find_key(features, "enabled");
  if (enabled == nullptr || !enabled->is_array()) return fail("features.enabled must be a list");
  for (const json& element : *enabled) {
    if (!element.is_string()) return fail("feature must be a string");
    const auto& name = element.get_ref<const std::string&>();
    if (std::ranges::find(kFeatureFlags, name) == kFeatureFlags.end()) {
      return fail(fmt::format("unsupported pack feature {}", name));
    }
    // The set collapses a flag listed twice into one.
    out.insert(name);
  }
  return {};
}

Result<void> read_overlays(const json& overlays, std::vector<std::string>& out) {
  const json* entries = find_key(overlays, "entries");
  if (entries == nullptr || !entries->is_array()) return fail("overlays.entries must be a list");
  std::vector<OverlayEntry> parsed;
  for (const json& entry : *entries) parsed.push_back(LOAM_TRY(parse_overlay_entry(entry)));
  // Needs all entries parsed first: one entry that reaches below `kFirstMinorFormat` changes what
  // the others must contain.
  const bool reach_old = overlays_reach_old_formats(parsed);
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    const OverlayEntry& entry = parsed[i];
    // `parsed[i]` comes from `(*entries)[i]`, since the first pass pushed exactly one element per
    // entry or returned.
    const json* directory = find_key((*entries)[i], "directory");
    if (directory == nullptr || !directory->is_string()) return fail("overlay directory must be a string");
    const auto& name = directory->get_ref<const std::string&>();
    if (!is_overlay_directory(name)) return fail("invalid overlay directory");
    // An entry without format keys selects nothing, but its directory has been checked by now, so
    // a bad name fails the pack even here.
    if (entry.kind == OverlayEntry::Kind::Empty) continue;
    if (reach_old && !entry.legacy)
      return fail("overlays supporting older formats must provide formats for every entry");
    if (entry.kind == OverlayEntry::Kind::Modern) {
      if (entry.min > entry.max) return fail("overlay minimum format exceeds maximum");
      if (entry.min.major < kFirstMinorFormat || reach_old) {
        // The old range must start at the modern minimum's major and end at the modern maximum's
        // major or at `kLastPreMinorFormat`. For min 48 and max 121, both [48, 121] and [48, 81]
        // pass, while [50, 81] fails.
        if (!entry.legacy || entry.legacy->first != entry.min.major ||
            (entry.legacy->second != entry.max.major && entry.legacy->second != kLastPreMinorFormat)) {
          return fail("legacy and modern overlay formats differ");
        }
      } else if (entry.legacy) {
        return fail("modern overlay must omit legacy formats");
      }
      // Both ends are inclusive and overlays keep their order in the file. A bare maximum of 121
      // matches, since it reads as (121, 2147483647), whereas [120, 5] ends too early.
      if (entry.min <= kDataPackFormat && entry.max >= kDataPackFormat) out.push_back(name);
    } else if (entry.legacy->first > entry.legacy->second || entry.legacy->second > kLastPreMinorFormat) {
      return fail("legacy overlay format exceeds the last pre-minor version");
    }
  }
  return {};
}

Result<void> read_filters(const json& filter, std::vector<PackFilter>& out) {
  const json* block = find_key(filter, "block");
  if (block == nullptr || !block->is_array()) return fail("filter.block must be a list");
  for (const json& element : *block) {
    auto ns = LOAM_TRY(read_filter_pattern(element, "namespace"));
    auto path = LOAM_TRY(read_filter_pattern(element, "path"));
    out.emplace_back(std::move(ns), std::move(path));
  }
  return {};
}

}  // namespace

// A bare major stands for all its minors, so the missing minor depends on which end is read: 90
// becomes (90, 0) as a minimum and (90, 2147483647) as a maximum. The pair form ignores
// `is_maximum`.
Result<PackFormat> parse_pack_format(const json& value, bool is_maximum) {
  if (value.is_array()) {
    if (value.size() != 2) return fail("pack format must have two values");
    auto major = LOAM_TRY(read_i32(value[0]));
    auto minor = LOAM_TRY(read_i32(value[1]));
    return PackFormat{major, minor};
  }
  if (value.is_number()) {
    auto major = LOAM_TRY(read_i32(value));
    return PackFormat{major, is_maximum ? std::numeric_limits<std::int32_t>::max() : 0};
  }
  return fail("pack format must be an integer or [major, minor]");
}

Result<OverlayEntry> parse_overlay_entry(const json& entry) {
  const json* min = find_key(entry, "min_format");
  const json* max = find_key(entry, "max_format");
  // One bound without the other is refused, so below `min` alone tells whether both exist.
  if ((min == nullptr) != (max == nullptr)) return fail("overlay must contain both min_format and max_format");
  OverlayEntry parsed;
  if (min != nullptr) {
    parsed.min = LOAM_TRY(parse_pack_format(*min, false));
    parsed.max = LOAM_TRY(parse_pack_format(*max, true));
    parsed.kind = OverlayEntry::Kind::Modern;
  }
  if (const json* formats = find_key(entry, "formats")) {
    parsed.legacy = LOAM_TRY(read_legacy_range(*formats));
    // Modern bounds win: an entry with both forms stays `Modern` and carries `legacy` for the
    // cross-check in `read_overlays`.
    if (min == nullptr) parsed.kind = OverlayEntry::Kind::LegacyOnly;
  }
  return parsed;
}

bool overlays_reach_old_formats(const std::vector<OverlayEntry>& entries) {
  return std::ranges::any_of(entries, [](const OverlayEntry& entry) {
    if (entry.kind == OverlayEntry::Kind::Empty) return false;
    // Starting at the largest value lets a legacy-only entry be judged by its range alone. An
    // entry with modern minimum 90 and formats [48, 81] has lowest 48, so the answer is true.
    std::int32_t lowest = std::numeric_limits<std::int32_t>::max();
    if (entry.kind == OverlayEntry::Kind::Modern) lowest = entry.min.major;
    if (entry.legacy) lowest = std::min(lowest, entry.legacy->first);
    return lowest < kFirstMinorFormat;
  });
}

Result<PackMetadata> parse_pack_metadata_bytes(std::span<const std::uint8_t> bytes) {
  auto document = LOAM_TRY(with_context(json_record::parse_value(bytes), "invalid pack.tdmeta JSON"));
  const json* pack = find_key(document, "pack");
  if (pack == nullptr || !pack->is_object()) return fail("missing pack metadata");
  // Only the presence of the description is required; its type and content are not looked at.
  if (find_key(*pack, "description") == nullptr) return fail("pack metadata is missing description");
  PackMetadata metadata;
  // The three sections are optional, and an absent one leaves its container empty.
  if (const json* features = find_key(document, "features")) LOAM_TRY(read_features(*features, metadata.features));
  if (const json* overlays = find_key(document, "overlays")) LOAM_TRY(read_overlays(*overlays, metadata.overlays));
  if (const json* filter = find_key(document, "filter")) LOAM_TRY(read_filters(*filter, metadata.filters));
  return metadata;
}

Result<PackMetadata> parse_pack_metadata(const DataPackLayer& layer, const ClientArchive& archive) {
  auto bytes = LOAM_TRY(layer.read(archive, "pack.tdmeta"));
  // A failed read has already returned above; this is the case where the read worked but found no
  // such file.
  if (!bytes) return fail("missing pack.tdmeta");
  return parse_pack_metadata_bytes(*bytes);
}

}  // namespace loam
