#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "core/dye.h"

// Classes of item and block ids decided by their text alone. Ids are compared byte for byte in their
// full "voxelmoor:" form.
namespace loam::item_ids {

inline constexpr std::string_view kNamespacePrefix = "voxelmoor:";

// Ids are short, and these lookups run for every stack that is checked: comparing bytes in place is
// cheaper than a library call per comparison. Ids share their namespace and differ near the end, so
// equality compares from the back.
constexpr bool same_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) return false;
  }
  return true;
}
constexpr bool text_starts_with(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && same_text(text.substr(0, prefix.size()), prefix);
}
constexpr bool text_ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && same_text(text.substr(text.size() - suffix.size()), suffix);
}
// UTF-16 units against ASCII text, length first, then from the back as `same_text`.
constexpr bool units_eq(std::u16string_view units, std::string_view ascii) {
  if (units.size() != ascii.size()) return false;
  for (std::size_t i = ascii.size(); i-- > 0;) {
    if (units[i] != static_cast<unsigned char>(ascii[i])) return false;
  }
  return true;
}

inline constexpr std::size_t kDyeColorCount = dye::kDyeColourCount;
inline constexpr const auto& kDyeColors = dye::kDyeColours;

// The path after "voxelmoor:", or none without that prefix.
constexpr std::optional<std::string_view> path_of(std::string_view id) {
  if (!text_starts_with(id, kNamespacePrefix)) return std::nullopt;
  return id.substr(kNamespacePrefix.size());
}
bool is_dye_color(std::string_view name);

bool is_banner_id(std::string_view id);
bool is_spear_id(std::string_view id);
bool is_tool_id(std::string_view id);

}  // namespace loam::item_ids
