#include "resources/json_record.h"

#include <fmt/format.h>

#include <limits>

namespace loam::json_record {

namespace {

struct Frame {
  std::string path;
  bool is_object = false;
  std::set<std::string> keys;
  std::string last_key;
};

}  // namespace

Result<Document> parse(std::span<const std::uint8_t> bytes) {
  Document document;
  std::vector<Frame> frames;
  auto child_path = [&frames]() -> std::string {
    if (frames.empty()) return "";
    const Frame& parent = frames.back();
    return parent.path + "/" + (parent.is_object ? parent.last_key : std::string("#"));
  };
  auto callback = [&](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    switch (event) {
      case Event::object_start: frames.push_back({child_path(), true, {}, {}}); break;
      case Event::array_start: frames.push_back({child_path(), false, {}, {}}); break;
      case Event::object_end:
      case Event::array_end: frames.pop_back(); break;
      case Event::key: {
        Frame& frame = frames.back();
        frame.last_key = parsed.get<std::string>();
        if (!frame.keys.insert(frame.last_key).second) document.duplicates.insert(frame.path + "/" + frame.last_key);
        break;
      }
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
                                                  std::string_view at, std::initializer_list<std::string_view> names) {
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
    if (document.duplicates.contains(fmt::format("{}/{}", at, name))) {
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

}  // namespace loam::json_record
