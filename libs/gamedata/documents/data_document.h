#pragma once

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string_view>

#include "core/error.h"

// The shared rules of every reader of world data. A document is one JSON value whose objects hold their
// members in byte order of the names (so when several members are wrong the first in that order is
// reported) and whose numbers keep their kind: non-negative integer, negative integer, float ("1.0" is a
// float). Readers run on their caller's thread and return immutable values; stored error texts are
// `Error::to_string()`.
namespace loam::data_document {

inline constexpr std::string_view kTooLarge = "number too large to fit in target type";
inline constexpr std::string_view kTooSmall = "number too small to fit in target type";

// Syntax errors are the JSON reader's own; nesting is bounded by the reader.
Result<nlohmann::json> parse(std::span<const std::uint8_t> bytes);
Result<nlohmann::json> parse(std::string_view text);

// A JSON integer that fits a signed 64-bit value; none for floats, other kinds and larger unsigned values.
std::optional<std::int64_t> as_i64(const nlohmann::json& value);

// The one range check of integer conversions.
template <typename Int>
Result<Int> narrow(std::int64_t value) {
  if (value > static_cast<std::int64_t>(std::numeric_limits<Int>::max())) return fail(std::string(kTooLarge));
  if (value < static_cast<std::int64_t>(std::numeric_limits<Int>::min())) return fail(std::string(kTooSmall));
  return static_cast<Int>(value);
}

// The member `name` of an object, none when absent or when `value` is no object.
const nlohmann::json* member(const nlohmann::json& value, std::string_view name);

}  // namespace loam::data_document
