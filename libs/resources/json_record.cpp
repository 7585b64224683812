#include "resources/json_record.h"

#include <fmt/format.h>

#include <limits>

namespace loam::json_record {

namespace {

// The keys of one open object; those met again are recorded when the object is complete.
struct Frame {
  std::set<std::string, std::less<>> keys;
  std::vector<std::string> repeated;
};

}  // namespace

bool Document::has_duplicate(const nlohmann::json& record, std::string_view key) const {
  const auto* object = record.get_ptr<const nlohmann::json::object_t*>();
  return object != nullptr && duplicates.contains(std::pair{object, std::string(key)});
}

Result<Document> parse(std::span<const std::uint8_t> bytes) {
  Document document;
  std::vector<Frame> frames;
  auto callback = [&](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    switch (event) {
      case Event::object_start: frames.emplace_back(); break;
      case Event::object_end: {
        // `parsed` is the finished object in its final storage.
        const auto* object = parsed.get_ptr<const nlohmann::json::object_t*>();
        for (std::string& key : frames.back().repeated) document.duplicates.emplace(object, std::move(key));
        frames.pop_back();
        break;
      }
      case Event::key: {
        Frame& frame = frames.back();
        auto& key = parsed.get_ref<const std::string&>();
        if (!frame.keys.insert(key).second) frame.repeated.push_back(key);
        break;
      }
      case Event::array_start:
      case Event::array_end:
      case Event::value: break;
    }
    return true;
  };
  try {
    document.value = nlohmann::json::parse(bytes.begin(), bytes.end(), callback);
  } catch (const nlohmann::json::exception& error) {
    return fail(error.what());
  }
  return document;
}

Result<nlohmann::json> parse_value(std::span<const std::uint8_t> bytes) {
  try {
    return nlohmann::json::parse(bytes.begin(), bytes.end());
  } catch (const nlohmann::json::exception& error) {
    return fail(error.what());
  }
}

std::string_view type_name(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::object: return "map";
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::string: return "string";
    case nlohmann::json::value_t::boolean: return "boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer";
    case nlohmann::json::value_t::number_float: return "floating point";
    default: return "value";
  }
}

Result<std::vector<const nlohmann::json*>> fields(const Document& document, const nlohmann::json& record,
                                                  std::initializer_list<std::string_view> names) {
  std::vector<const nlohmann::json*> values;
  if (record.is_array()) {
    if (record.size() != names.size()) {
      return fail(fmt::format("invalid length {}, expected {} fields", record.size(), names.size()));
    }
    for (const auto& element : record) values.push_back(&element);
    return values;
  }
  if (!record.is_object()) return fail(fmt::format("invalid type: {}, expected a record", type_name(record)));
  for (std::string_view name : names) {
    if (document.has_duplicate(record, name)) {
      return fail(fmt::format("duplicate field `{}`", name));
    }
  }
  for (std::string_view name : names) {
    auto found = record.find(name);
    if (found == record.end()) return fail(fmt::format("missing field `{}`", name));
    values.push_back(&*found);
  }
  return values;
}

Result<std::string> string_field(const nlohmann::json& value, std::string_view name) {
  if (!value.is_string()) {
    return fail(fmt::format("invalid type: {}, expected a string for field `{}`", type_name(value), name));
  }
  return value.get<std::string>();
}

Result<std::uint32_t> u32_field(const nlohmann::json& value, std::string_view name) {
  if (value.is_number_unsigned()) {
    auto number = value.get<std::uint64_t>();
    if (number <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(number);
    return fail(fmt::format("invalid value: integer `{}`, expected u32 for field `{}`", number, name));
  }
  if (value.is_number_integer()) {
    return fail(
        fmt::format("invalid value: integer `{}`, expected u32 for field `{}`", value.get<std::int64_t>(), name));
  }
  return fail(fmt::format("invalid type: {}, expected u32 for field `{}`", type_name(value), name));
}

std::optional<std::uint64_t> json_as_u64(const nlohmann::json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  // "-0" is an integer too, and not a negative one.
  if (value.is_number_integer() && value.get<std::int64_t>() == 0) return 0;
  return std::nullopt;
}

}  // namespace loam::json_record
