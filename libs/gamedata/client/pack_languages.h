#pragma once

// The extra languages a resource pack's metadata declares in its "language" section.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace loam {

struct PackLanguage {
  std::string code;    // 1 to 16 UTF-16 code units
  std::string name;    // not empty
  std::string region;  // not empty
  bool bidirectional = false;

  friend bool operator==(const PackLanguage&, const PackLanguage&) = default;
};

namespace pack_languages {

inline constexpr std::size_t kMaxCodeUnits = 16;

// One record per member, in byte order of the codes; none when any member is invalid, so a pack with one
// bad entry adds no language at all.
std::optional<std::vector<PackLanguage>> read_section(const nlohmann::json& section);

// The length of UTF-8 text in UTF-16 code units: 2 for a character outside the Basic Multilingual Plane.
std::size_t utf16_length(std::string_view text);

}  // namespace pack_languages
}  // namespace loam
