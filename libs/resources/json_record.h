#pragma once

#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace loam::json_record {

// A parsed JSON document together with the keys that occurred twice in one object, so that record readers
// can refuse a field given twice while skipping repeated unknown keys. An object is named by its storage,
// which stays in place when values move; a path of keys would cost time quadratic in the nesting depth and
// would confuse a key holding a slash with a nested object.
struct Document {
  Document() = default;
  Document(Document&&) = default;
  Document& operator=(Document&&) = default;
  // A copy's objects live elsewhere, so the recorded keys would not find them.
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  nlohmann::json value;
  std::set<std::pair<const nlohmann::json::object_t*, std::string>, std::less<>> duplicates;

  bool has_duplicate(const nlohmann::json& record, std::string_view key) const;
};

// The deepest nesting a document may have; a deeper one is refused before its values are built.
constexpr int kMaxNesting = 512;

// Parses a whole document; only whitespace may follow the value, and a NUL byte anywhere is an error.
// Never throws: running out of memory is an error of this document. Nesting deeper than `kMaxNesting`
// levels fails with "JSON nesting is deeper than 512 levels".
Result<Document> parse(std::span<const std::uint8_t> bytes);
Result<nlohmann::json> parse_value(std::span<const std::uint8_t> bytes);

// Feeds a whole document to `handler` under the same rules as `parse`, for readers that build their own
// result from the parser's events. True when the whole document was read, false when one of `handler`'s
// events stopped the parse; an error, with the parser's message, when the text is not one JSON document
// within the bounds above, or when memory ran out (also while `handler` ran).
Result<bool> sax_parse(std::span<const std::uint8_t> bytes, nlohmann::json_sax<nlohmann::json>& handler);

// Reads a record given as an object (keys in any order, unknown keys skipped) or as an array of its
// fields in order. `record` must be a value inside `document`. Yields one value per field name.
Result<std::vector<const nlohmann::json*>> fields(const Document& document, const nlohmann::json& record,
                                                  std::initializer_list<std::string_view> names);

Result<std::string> string_field(const nlohmann::json& value, std::string_view name);
Result<std::uint32_t> u32_field(const nlohmann::json& value, std::string_view name);

// A JSON integer (no fraction, no exponent) from 0 to 2^64 - 1.
std::optional<std::uint64_t> json_as_u64(const nlohmann::json& value);

// "string", "number", ... as in "invalid type: number, expected a string".
std::string_view type_name(const nlohmann::json& value);

}  // namespace loam::json_record
