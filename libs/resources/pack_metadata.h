/*
 * Holds the parsed form of a pack's metadata, the format numbers its overlays are compared
 * against, and the parsing steps as separate functions, from raw bytes down to a single format
 * value.
 */
#pragma once

#include <compare>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"
#include "resources/client_archive.h"
#include "resources/datapacks.h"
#include "resources/pack_filters.h"

namespace loam {

// A data-pack format (major, minor). Formats before 82 had no minor number.
struct PackFormat {
  // `major` must stay declared before `minor`: the defaulted comparison goes in declaration order,
  // so (81, 5) sorts below (82, 0).
  std::int32_t major = 0;
  std::int32_t minor = 0;
  friend auto operator<=>(const PackFormat&, const PackFormat&) = default;
};

inline constexpr PackFormat kDataPackFormat{121, 0};
inline constexpr std::int32_t kFirstMinorFormat = 82;
inline constexpr std::int32_t kLastPreMinorFormat = 81;

// `kind` tells which fields count: `min` and `max` hold parsed values only for `Modern`, and
// `legacy` is set for `LegacyOnly` and optionally for `Modern`.
struct OverlayEntry {
  enum class Kind : std::uint8_t { Modern, LegacyOnly, Empty };
  Kind kind = Kind::Empty;
  PackFormat min;
  PackFormat max;
  std::optional<std::pair<std::int32_t, std::int32_t>> legacy;  // "formats": (minimum, maximum)
};

struct PackMetadata {
  // Directory names of the overlays that cover `kDataPackFormat`, in file order; the rest are
  // dropped.
  std::vector<std::string> overlays;
  std::vector<PackFilter> filters;
  std::set<std::string> features;
};

// Reads and checks "pack.tdmeta" of the pack behind `layer`.
Result<PackMetadata> parse_pack_metadata(const DataPackLayer& layer, const ClientArchive& archive);
Result<PackMetadata> parse_pack_metadata_bytes(std::span<const std::uint8_t> bytes);

Result<OverlayEntry> parse_overlay_entry(const nlohmann::json& entry);
Result<PackFormat> parse_pack_format(const nlohmann::json& value, bool is_maximum);
bool overlays_reach_old_formats(const std::vector<OverlayEntry>& entries);

}  // namespace loam
