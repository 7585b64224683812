#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

namespace loam::json_numbers {

// A whole JSON number of 0 or more, whether the reader stored it as signed or unsigned; a fraction
// (1.0 included) is none.
inline std::optional<std::uint64_t> whole_number(const nlohmann::json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  }
  return std::nullopt;
}

}  // namespace loam::json_numbers
