#include "resources/json_record.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loam {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(JsonRecordTest, RepeatedKeysBelongToTheirOwnObject) {
  // A field given twice is refused; a repeated key elsewhere, even one whose text looks like the
  // field's path or that sits in a sibling array element, is not.
  const auto document = json_record::parse(bytes_of(R"({"downloads/client": {"sha1": 1, "sha1": 2}, "x": 1, "x": 2,
                                      "downloads": {"client": {"sha1": "s"}},
                                      "states": [{"default": true, "default": false}, {"default": true}]})"));
  ASSERT_TRUE(document) << document.error().to_string();
  const auto& value = document->value;

  EXPECT_TRUE(json_record::fields(*document, value, {"downloads"}));
  auto client = json_record::fields(*document, value["downloads"]["client"], {"sha1"});
  ASSERT_TRUE(client) << client.error().to_string();
  EXPECT_EQ(*(*client)[0], "s");

  EXPECT_TRUE(json_record::fields(*document, value["states"][1], {"default"}));
  auto repeated = json_record::fields(*document, value["states"][0], {"default"});
  ASSERT_FALSE(repeated);
  EXPECT_EQ(repeated.error().to_string(), "duplicate field `default`");
  auto top = json_record::fields(*document, value["downloads/client"], {"sha1"});
  ASSERT_FALSE(top);
  EXPECT_EQ(top.error().to_string(), "duplicate field `sha1`");
}

TEST(JsonRecordTest, ValuesAndRefusalsAreTheParsersOwn) {
  // The value reader keeps the parser's first error instead of catching it thrown: each refusal must
  // read as the throwing parser's, and each value as its value.
  const std::vector<std::string> cases = {"",
                                          "   ",
                                          R"({"a": 1)",
                                          R"({"a": 1} x)",
                                          R"({"a": 1}{)",
                                          R"([1, 2,])",
                                          R"({"a" 1})",
                                          R"(["\u12"])",
                                          "[\"\xff\"]",
                                          "[\"line\nbreak\"]",
                                          "01",
                                          "-",
                                          "1e999",
                                          R"({"a": [true, null, -1, 18446744073709551615, 1.5, "\u00e9"], "a": {}})",
                                          "nul"};
  for (const std::string& text : cases) {
    std::optional<nlohmann::json> expected;
    std::string thrown;
    try {
      expected = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& error) {
      thrown = error.what();
    }
    const auto value = json_record::parse_value(bytes_of(text));
    if (expected) {
      ASSERT_TRUE(value) << text << ": " << value.error().to_string();
      EXPECT_EQ(value->dump(), expected->dump()) << text;
    } else {
      ASSERT_FALSE(value) << text;
      EXPECT_EQ(value.error().to_string(), thrown) << text;
    }
  }
}

TEST(JsonRecordTest, NestingIsBoundedAt512Levels) {
  // 512 levels of arrays or objects parse; one more is refused by both readers before the value is
  // built, also far beyond the bound, where a recursive copy or print would exhaust the stack.
  auto arrays = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  auto objects = [](std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += R"({"a":)";
    return text + "1" + std::string(depth, '}');
  };
  constexpr std::string_view kTooDeep = "JSON nesting is deeper than 512 levels";
  for (const auto& make :
       {std::function<std::string(std::size_t)>(arrays), std::function<std::string(std::size_t)>(objects)}) {
    EXPECT_TRUE(json_record::parse(bytes_of(make(512))));
    EXPECT_TRUE(json_record::parse_value(bytes_of(make(512))));
    for (std::size_t depth : {513u, 100000u}) {
      auto document = json_record::parse(bytes_of(make(depth)));
      ASSERT_FALSE(document);
      EXPECT_EQ(document.error().to_string(), kTooDeep);
      auto value = json_record::parse_value(bytes_of(make(depth)));
      ASSERT_FALSE(value);
      EXPECT_EQ(value.error().to_string(), kTooDeep);
    }
  }
  // A syntax error met before the bound is reported as such.
  auto broken = json_record::parse_value(bytes_of("[[x" + std::string(600, '[')));
  ASSERT_FALSE(broken);
  EXPECT_NE(broken.error().to_string(), kTooDeep);

  // Brackets inside strings are no nesting, however many; a string's escaped quote does not end it, and an
  // escaped backslash before its closing quote does not keep it open.
  const std::string inside = R"(["\"\\)" + std::string(600, '[') + R"(\"", "\\"])";
  const auto text = json_record::parse_value(bytes_of(inside));
  ASSERT_TRUE(text) << text.error().to_string();
  EXPECT_EQ((*text)[0].get<std::string>(), "\"\\" + std::string(600, '[') + "\"");
  EXPECT_EQ((*text)[1].get<std::string>(), "\\");
  for (const std::string& deep : {R"(["\\", )" + std::string(513, '['), R"({"k\"": )" + std::string(513, '[')}) {
    const auto value = json_record::parse_value(bytes_of(deep));
    ASSERT_FALSE(value) << deep;
    EXPECT_EQ(value.error().to_string(), kTooDeep) << deep;
  }
}

// Counts the parser's events, and throws where a reader's own handler would run out of memory.
class CountingSax final : public nlohmann::json_sax<nlohmann::json> {
 public:
  int values = 0;
  int throw_at = -1;

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool value() {
    if (values++ == throw_at) throw std::bad_alloc();
    return true;
  }
};

TEST(JsonRecordTest, ANulByteAnywhereIsRefusedByEveryReader) {
  // The parser itself takes a NUL for the end of its input, so each of these but the one inside a
  // string would otherwise read as the document before it.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {std::string("{\"a\": 1}\0", 9), "JSON text holds a NUL byte at byte 9"},
      {std::string("{\"a\": 1}\0{\"a\": 2}", 17), "JSON text holds a NUL byte at byte 9"},
      {std::string("{\"a\": 1}  \0 x", 13), "JSON text holds a NUL byte at byte 11"},
      {std::string("[1,\0 2]", 7), "JSON text holds a NUL byte at byte 4"},
      {std::string("[\"a\0b\"]", 7), "JSON text holds a NUL byte at byte 4"},
      {std::string("\0", 1), "JSON text holds a NUL byte at byte 1"},
  };
  for (const auto& [text, message] : cases) {
    const auto document = json_record::parse(bytes_of(text));
    ASSERT_FALSE(document);
    EXPECT_EQ(document.error().to_string(), message);
    const auto value = json_record::parse_value(bytes_of(text));
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error().to_string(), message);
    CountingSax handler;
    const auto events = json_record::sax_parse(bytes_of(text), handler);
    ASSERT_FALSE(events);
    EXPECT_EQ(events.error().to_string(), message);
    EXPECT_EQ(handler.values, 0) << "refused before any event";
  }
  // An escaped NUL is a character like any other.
  const auto escaped = json_record::parse_value(bytes_of(R"(["a\u0000b"])"));
  ASSERT_TRUE(escaped) << escaped.error().to_string();
  EXPECT_EQ((*escaped)[0].get<std::string>(), std::string("a\0b", 3));
}

TEST(JsonRecordTest, EventReadersGetTheWholeDocumentWithinTheBound) {
  CountingSax handler;
  const auto whole = json_record::sax_parse(bytes_of(R"({"a": [1, "x", null]} )"), handler);
  ASSERT_TRUE(whole) << whole.error().to_string();
  EXPECT_TRUE(*whole);
  EXPECT_EQ(handler.values, 3);

  // A syntax error, text after the value and a level too many are errors with the parser's own message
  // or the bound's, never a partial success.
  for (const std::string& text : {std::string(R"({"a": 1} x)"), std::string(R"({"a": )")}) {
    CountingSax broken;
    const auto refused = json_record::sax_parse(bytes_of(text), broken);
    ASSERT_FALSE(refused) << text;
    EXPECT_EQ(refused.error().to_string(), json_record::parse_value(bytes_of(text)).error().to_string()) << text;
  }
  for (std::size_t depth : {513u, 100000u}) {
    CountingSax deep;
    const auto refused = json_record::sax_parse(bytes_of(std::string(depth, '[')), deep);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().to_string(), "JSON nesting is deeper than 512 levels");
  }
  CountingSax at_bound;
  const auto bounded = json_record::sax_parse(bytes_of(std::string(512, '[') + std::string(512, ']')), at_bound);
  ASSERT_TRUE(bounded) << bounded.error().to_string();
  EXPECT_TRUE(*bounded);

  // Memory running out inside a reader's handler is an error of that document, not an abort.
  CountingSax starved;
  starved.throw_at = 1;
  const auto out_of_memory = json_record::sax_parse(bytes_of("[1, 2, 3]"), starved);
  ASSERT_FALSE(out_of_memory);
  EXPECT_EQ(out_of_memory.error().to_string(), "not enough memory to read the JSON document");
}

}  // namespace
}  // namespace loam
