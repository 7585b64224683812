#pragma once

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace loam::json_record {

// A parsed JSON document together with the key paths ("/downloads/client") that occurred twice in one
// object, so that record readers can refuse a field given twice while skipping repeated unknown keys.
struct Document {
  nlohmann::json value;
  std::set<std::string> duplicates;
};

// Parses a whole document; only whitespace may follow the value. Never throws.
Result<Document> parse(std::span<const std::uint8_t> bytes);
Result<nlohmann::json> parse_value(std::span<const std::uint8_t> bytes);

// Reads a record given as an object (keys in any order, unknown keys skipped) or as an array of its
// fields in order. `at` is the record's key path in `document`. Yields one value per field name.
Result<std::vector<const nlohmann::json*>> fields(const Document& document, const nlohmann::json& record,
                                                  std::string_view at, std::initializer_list<std::string_view> names);

Result<std::string> string_field(const nlohmann::json& value, std::string_view name);
Result<std::uint32_t> u32_field(const nlohmann::json& value, std::string_view name);

// "string", "number", ... as in "invalid type: number, expected a string".
std::string_view type_name(const nlohmann::json& value);

}  // namespace loam::json_record
