/*
 * Turns bytes or text into JSON and reads integers and members out of it, giving none or null when
 * a value has the wrong type.
 */
#include "gamedata/documents/data_document.h"

#include "resources/json_record.h"

namespace loam::data_document {

Result<nlohmann::json> parse(std::span<const std::uint8_t> bytes) { return json_record::parse_value(bytes); }

Result<nlohmann::json> parse(std::string_view text) {
  return parse(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::optional<std::int64_t> as_i64(const nlohmann::json& value) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    // A larger number would turn negative in the cast: 2^63 gives none, 2^63 - 1 still fits.
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

// The pointer refers into value and must not outlive it.
const nlohmann::json* member(const nlohmann::json& value, std::string_view name) {
  if (!value.is_object()) return nullptr;
  auto found = value.find(name);
  return found == value.end() ? nullptr : &*found;
}

}  // namespace loam::data_document
