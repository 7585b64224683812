/*
 * Maps ore identifiers to byte kinds, which are indexes into `kOreIds`, and kinds back to texture
 * file names.
 */
#include "core/ore.h"

#include "core/error.h"

namespace loam::ore {

namespace {
constexpr std::string_view kNamespace = "voxelmoor:";
}

std::optional<std::uint8_t> ore_kind_from_id(std::string_view id) {
  for (std::size_t i = 0; i < kOreIds.size(); ++i) {
    if (kOreIds[i] == id) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

std::string ore_texture_file_name(std::uint8_t kind) {
  if (kind >= kOreIds.size()) fatal("ore kind out of range");
  // Cuts by length alone, so each table entry must begin with `kNamespace`.
  std::string name(kOreIds[kind].substr(kNamespace.size()));
  name += ".png";
  return name;
}

}  // namespace loam::ore
