#include "resources/json_record.h"

#include <fmt/format.h>

#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string>

namespace loam::json_record {

namespace {

// Copying, comparing and printing a value recurse once per level, so a deeper document could exhaust
// the stack of whichever thread later handles it.
static_assert(kMaxNesting == 512, "the message below names the bound");
constexpr std::string_view kTooDeep = "JSON nesting is deeper than 512 levels";
constexpr std::string_view kOutOfMemory = "not enough memory to read the JSON document";

// The parser takes a NUL byte for the end of its input and accepts a document that goes on after one. No
// NUL can stand anywhere in JSON text (inside a string it must be escaped), so one is refused wherever
// it lies, before anything is parsed.
Result<void> refuse_nul(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {};
  const void* nul = std::memchr(bytes.data(), 0, bytes.size());
  if (nul == nullptr) return {};
  const auto offset = static_cast<const std::uint8_t*>(nul) - bytes.data();
  return fail(fmt::format("JSON text holds a NUL byte at byte {}", offset + 1));
}

// Thrown from the parser's callback to stop at the first level too many.
struct TooDeep {};

bool opens_too_deep(int depth, nlohmann::json::parse_event_t event) {
  using Event = nlohmann::json::parse_event_t;
  return (event == Event::object_start || event == Event::array_start) && depth >= kMaxNesting;
}

// An upper bound of the nesting the parser meets before it stops: the brackets outside strings, read as
// its lexer reads strings. Nearly every document stays far below the bound, and the plain parser, with
// no callback for each value, then reads it in much less time than the guarded one.
bool may_open_too_deep(std::span<const std::uint8_t> bytes) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t c = bytes[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxNesting) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

// The plain parser's value, built by its own builder, with its first syntax error kept rather than thrown:
// a broken document is a common input, and every throw costs far more than the parse around it (under
// the address sanitizer, a scan of the whole fake stack each time).
class ValueBuilder : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
 public:
  explicit ValueBuilder(nlohmann::json& value) : json_sax_dom_parser(value, false) {}

  template <typename Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& error) {
    error_ = error.what();
    return false;
  }
  const std::optional<std::string>& error() const { return error_; }

 private:
  std::optional<std::string> error_;
};

// Passes every event on to a reader's own handler and stops at the first level too many. A syntax error
// is kept as a message and reported to the handler, which cannot then go on.
class BoundedSax final : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit BoundedSax(nlohmann::json_sax<nlohmann::json>& inner) : inner_(inner) {}

  bool null() override { return inner_.null(); }
  bool boolean(bool value) override { return inner_.boolean(value); }
  bool number_integer(number_integer_t value) override { return inner_.number_integer(value); }
  bool number_unsigned(number_unsigned_t value) override { return inner_.number_unsigned(value); }
  bool number_float(number_float_t value, const string_t& text) override { return inner_.number_float(value, text); }
  bool string(string_t& value) override { return inner_.string(value); }
  bool binary(binary_t& value) override { return inner_.binary(value); }
  bool start_object(std::size_t size) override { return open() && inner_.start_object(size); }
  bool key(string_t& value) override { return inner_.key(value); }
  bool end_object() override {
    --depth_;
    return inner_.end_object();
  }
  bool start_array(std::size_t size) override { return open() && inner_.start_array(size); }
  bool end_array() override {
    --depth_;
    return inner_.end_array();
  }
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& error) override {
    error_ = error.what();
    (void)inner_.parse_error(position, token, error);
    return false;
  }

  bool too_deep() const { return too_deep_; }
  const std::optional<std::string>& error() const { return error_; }

 private:
  bool open() {
    if (depth_ >= kMaxNesting) {
      too_deep_ = true;
      return false;
    }
    ++depth_;
    return true;
  }

  nlohmann::json_sax<nlohmann::json>& inner_;
  int depth_ = 0;
  bool too_deep_ = false;
  std::optional<std::string> error_;
};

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
  auto callback = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    if (opens_too_deep(depth, event)) throw TooDeep{};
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
  LOAM_TRY(refuse_nul(bytes));
  try {
    document.value = nlohmann::json::parse(bytes.begin(), bytes.end(), callback);
  } catch (const nlohmann::json::exception& error) {
    return fail(error.what());
  } catch (const TooDeep&) {
    return fail(std::string(kTooDeep));
  } catch (const std::bad_alloc&) {
    return fail(std::string(kOutOfMemory));
  }
  return document;
}

Result<nlohmann::json> parse_value(std::span<const std::uint8_t> bytes) {
  auto callback = [](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
    if (opens_too_deep(depth, event)) throw TooDeep{};
    return true;
  };
  LOAM_TRY(refuse_nul(bytes));
  try {
    if (!may_open_too_deep(bytes)) {
      nlohmann::json value;
      ValueBuilder builder(value);
      nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &builder);
      if (builder.error()) return fail(*builder.error());
      return value;
    }
    return nlohmann::json::parse(bytes.begin(), bytes.end(), callback);
  } catch (const nlohmann::json::exception& error) {
    return fail(error.what());
  } catch (const TooDeep&) {
    return fail(std::string(kTooDeep));
  } catch (const std::bad_alloc&) {
    return fail(std::string(kOutOfMemory));
  }
}

Result<bool> sax_parse(std::span<const std::uint8_t> bytes, nlohmann::json_sax<nlohmann::json>& handler) {
  LOAM_TRY(refuse_nul(bytes));
  BoundedSax bounded(handler);
  bool parsed = false;
  try {
    parsed =
        nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &bounded, nlohmann::json::input_format_t::json, true);
  } catch (const nlohmann::json::exception& error) {
    return fail(error.what());
  } catch (const std::bad_alloc&) {
    return fail(std::string(kOutOfMemory));
  }
  if (bounded.too_deep()) return fail(std::string(kTooDeep));
  if (bounded.error()) return fail(*bounded.error());
  return parsed;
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
  // The parser stores "-0" as a signed integer, and values built in code may hold any non-negative
  // number as signed: neither is a negative one.
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  return std::nullopt;
}

}  // namespace loam::json_record
