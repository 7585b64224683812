/*
 * Tests the parser that turns SNBT text into a tag tree, together with the integer parser in
 * number_text. Small helpers convert the text, run the parser and reduce the result to one tag or
 * one string, which lets long tables compare exact values and messages. The remaining tests cover
 * key order, repeated keys and the limits on depth, value count and text size.
 */
#include "persistence/snbt.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <bit>

#include "persistence/number_text.h"
#include "testing/nbt_builder.h"

namespace loam {
namespace {

using testing::Compound;
using testing::list;
using testing::str;

// The parser takes UTF-16, so the UTF-8 literal is converted first. The lone surrogate test skips
// this helper and builds its string by hand, because valid UTF-8 cannot express one.
Result<NbtTag> parse(std::string_view text) { return snbt::parse_root(tarn::from_str(text)); }

// Success becomes the word "ok", so accepted and refused texts can be compared in the same way.
std::string snbt_error_of(std::string_view text) {
  auto r = parse(text);
  return r ? "ok" : r.error().to_string();
}

// The value under key v of a parsed compound.
NbtTag value_of(std::string_view text) {
  auto r = parse(text);
  if (!r) {
    // Records the failure without stopping the test, so the rest of a table still runs. The empty
    // tag returned next will usually add a second mismatch for the same row.
    ADD_FAILURE() << text << ": " << r.error().to_string();
    return {};
  }
  const NbtTag* v = r->compound_get("v");
  // The pointer leads into the local result, so the tag is copied out before that result is
  // destroyed.
  return v ? *v : NbtTag();
}

TEST(Snbt, ParsesValuesOfEveryKind) {
  struct Case {
    std::string text;
    NbtTag value;
  };
  // A suffix picks the number type in either case. Without one, a point or an exponent makes a
  // double and plain digits make an int, so 1e3 is 1000.0 and 007 is 7. Unquoted true is a byte in
  // any case tested here, but in quotes it stays a string. A value too small for a double becomes
  // zero and keeps its sign. List elements need to match in their outer type alone, so [[1],[2b]]
  // is a valid list of lists.
  const Case cases[] = {
      {"{v:1}", NbtTag(std::int32_t{1})},
      {"{v:1.5}", NbtTag(1.5)},
      {"{v:1e3}", NbtTag(1000.0)},
      {"{v:.5}", NbtTag(0.5)},
      {"{v:5.}", NbtTag(5.0)},
      {"{v:+5}", NbtTag(std::int32_t{5})},
      {"{v:007}", NbtTag(std::int32_t{7})},
      {"{v:2.5F}", NbtTag(2.5f)},
      {"{v:7L}", NbtTag(std::int64_t{7})},
      {"{v:3s}", NbtTag(std::int16_t{3})},
      {"{v:-128b}", NbtTag(std::int8_t{-128})},
      {"{v:1d}", NbtTag(1.0)},
      {"{v:+1.5e-2D}", NbtTag(0.015)},
      {"{v:1e-400}", NbtTag(0.0)},
      {"{v:-1e-400}", NbtTag(-0.0)},
      {"{v:abc}", str("abc")},
      {"{v:inf}", str("inf")},
      {"{v:True}", NbtTag(std::int8_t{1})},
      {"{v:'true'}", str("true")},
      {"{v:\"a'b\"}", str("a'b")},
      {"{v:'a\"b'}", str("a\"b")},
      {"{v:'x\\\\y'}", str("x\\y")},
      {"{v:'it\\'s'}", str("it's")},
      {"{v:''}", str("")},
      {"{v:'\u00e9\U0001F600'}", str("\u00e9\U0001F600")},
      {"{v:[]}", list(TagId::End, {})},
      {"{v:[1,2]}", list(TagId::Int, {NbtTag(1), NbtTag(2)})},
      {"{v:[[1],[2b]]}",
       list(TagId::List, {list(TagId::Int, {NbtTag(1)}), list(TagId::Byte, {NbtTag(std::int8_t{2})})})},
      {"{v:[B;1b,true]}", NbtTag(NbtByteArray{1, 1})},
      {"{v:[ B; -1b ]}", NbtTag(NbtByteArray{-1})},
      {"{v:[I;]}", NbtTag(NbtIntArray{})},
      {"{v:[L;1L,-2l]}", NbtTag(NbtLongArray{1, -2})},
  };
  for (const auto& c : cases) EXPECT_EQ(value_of(c.text), c.value) << c.text;
  // Floating-point equality treats -0.0 and 0.0 as the same, so the table cannot prove the sign.
  // The bits can: the sign bit alone is set.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(*value_of("{v:-1e-400}").get_if<double>()), 0x8000000000000000ull);
}

TEST(Snbt, CompoundsKeepTextOrderAndReplaceRepeatedKeys) {
  // Wide and separator characters outside ASCII count as whitespace around the root. The key b
  // appears twice: it keeps its first place but takes the later value, type included, so entry 0
  // is the byte 2 and the count is three.
  const auto root = parse(" \u3000{ b : 1 , 'a:b':2,\"c\":{}, b:2b }\u2029").value();
  const auto& entries = root.compound()->entries;
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_TRUE(tarn::eq_str(entries[0].name, "b"));
  EXPECT_EQ(entries[0].value, NbtTag(std::int8_t{2}));
  EXPECT_TRUE(tarn::eq_str(entries[1].name, "a:b"));
  EXPECT_EQ(entries[2].value, NbtTag(NbtCompound{}));
  EXPECT_EQ(parse("{}").value(), NbtTag(NbtCompound{}));
  EXPECT_EQ(parse(" {  } ").value(), NbtTag(NbtCompound{}));
}

TEST(Snbt, LargeCompoundsReplaceRepeatedKeysInPlace) {
  // Enough keys that lookups no longer scan; repeats both of early keys and of keys added late.
  std::string text = "{";
  for (int i = 0; i < 200; ++i) text += fmt::format("k{}:{},", i, i);
  // The loop leaves a trailing comma, so this part starts directly with a key. Of the two repeats
  // of k3 the last one wins, giving 4, and no repeat may add an entry beyond the 200.
  text += "k3:3b,k150:15b,k3:4b,k199:'last'}";
  const auto root = parse(text).value();
  const auto& entries = root.compound()->entries;
  ASSERT_EQ(entries.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_TRUE(tarn::eq_str(entries[i].name, fmt::format("k{}", i))) << i;
  EXPECT_EQ(entries[3].value, NbtTag(std::int8_t{4}));
  EXPECT_EQ(entries[150].value, NbtTag(std::int8_t{15}));
  EXPECT_EQ(entries[199].value, str("last"));
  // A neighbour of a replaced key must keep its own value.
  EXPECT_EQ(entries[198].value, NbtTag(std::int32_t{198}));
}

TEST(Snbt, ReportsEachFailure) {
  struct Case {
    std::string text;
    std::string error;
  };
  // Several rows fix which check comes first. "[] x" reports trailing input while "[]" reports the
  // root type, so the rest of the text is checked before the root's kind. Text that ends where a
  // value is due is a missing value, but a wrong character there is a missing token. A sign sends
  // a word down the number path: infinityd is refused as a word, -infinityd as a double. In 0x1f
  // the last letter is taken as the float suffix, hence a float error. A space is allowed before
  // an array's letter but not between the letter and its semicolon.
  const Case cases[] = {
      {"", "missing SNBT value"},
      {"   ", "missing SNBT value"},
      {"[]", "SNBT root must be a compound"},
      {"1", "SNBT root must be a compound"},
      {"{} x", "trailing SNBT input"},
      {"[] x", "trailing SNBT input"},
      {"{a:1,}", "expected SNBT token"},
      {"{,}", "expected SNBT token"},
      {"{a 1}", "expected :"},
      {"{a:1 b:2}", "expected comma or closing brace"},
      {"{a:1", "expected comma or closing brace"},
      {"{a:}", "expected SNBT token"},
      {"{a:", "missing SNBT value"},
      {"{a:[1,]}", "expected SNBT token"},
      {"{a:[1 2]}", "expected comma or closing bracket"},
      {"{a:[1}", "expected comma or closing bracket"},
      {"{v:NaN}", "unsupported nonfinite SNBT value"},
      {"{v:Infinity}", "unsupported nonfinite SNBT value"},
      {"{v:infinityd}", "unsupported nonfinite SNBT value"},
      {"{v:NANF}", "unsupported nonfinite SNBT value"},
      {"{v:-infinityd}", "nonfinite SNBT double"},
      {"{v:1e999}", "nonfinite SNBT double"},
      {"{v:-nand}", "nonfinite SNBT double"},
      {"{v:1e39f}", "nonfinite SNBT float"},
      {"{v:+inff}", "nonfinite SNBT float"},
      {"{v:128b}", "invalid SNBT byte: number too large to fit in target type"},
      {"{v:-129b}", "invalid SNBT byte: number too small to fit in target type"},
      {"{v:1.5b}", "invalid SNBT byte: invalid digit found in string"},
      {"{v:40000s}", "invalid SNBT short: number too large to fit in target type"},
      {"{v:-}", "invalid SNBT int: invalid digit found in string"},
      {"{v:1a}", "invalid SNBT int: invalid digit found in string"},
      {"{v:+-1}", "invalid SNBT int: invalid digit found in string"},
      {"{v:2147483648}", "invalid SNBT int: number too large to fit in target type"},
      {"{v:9223372036854775808L}", "invalid SNBT long: number too large to fit in target type"},
      {"{v:1.2.3}", "invalid SNBT double: invalid float literal"},
      {"{v:1e}", "invalid SNBT double: invalid float literal"},
      {"{v:.}", "invalid SNBT double: invalid float literal"},
      {"{v:1.x5f}", "invalid SNBT float: invalid float literal"},
      {"{v:0x1f}", "invalid SNBT float: invalid float literal"},
      {"{v:[1,2b]}", "unsupported mixed SNBT list"},
      {"{v:[B;1]}", "invalid SNBT byte array"},
      {"{v:[I;1b]}", "invalid SNBT int array"},
      {"{v:[L;1]}", "invalid SNBT long array"},
      {"{v:[B;128b]}", "invalid SNBT byte: number too large to fit in target type"},
      {"{v:[B ;1b]}", "expected comma or closing bracket"},
      {"{v:[b;1b]}", "expected comma or closing bracket"},
      {"{v:'x\\qy'}", "unsupported SNBT string escape"},
      {"{v:'x\\\"y'}", "unsupported SNBT string escape"},
      {"{v:'abc", "unterminated SNBT string"},
      {"{v:'abc\\", "unterminated escape"},
      {"{v:}", "expected SNBT token"},
      {"{v:\u00e9}", "expected SNBT token"},
  };
  for (const auto& c : cases) EXPECT_EQ(snbt_error_of(c.text), c.error) << c.text;
  const auto lone = snbt::parse_root(TarnString{u'{', char16_t(0xD800), u'}'}).error();
  EXPECT_EQ(lone.to_string(), "SNBT has invalid UTF-16: invalid utf-16: lone surrogate found");
}

TEST(Snbt, BoundsDepthValuesAndSize) {
  // Builds n lists inside one another within the root compound, the innermost being empty. 128 of
  // them pass and one more fails.
  const auto nested_lists = [](int n) { return "{v:" + std::string(n, '[') + std::string(n, ']') + "}"; };
  EXPECT_EQ(snbt_error_of(nested_lists(128)), "ok");
  EXPECT_EQ(snbt_error_of(nested_lists(129)), "SNBT nesting too deep");

  // The root and 99,999 elements are 100,000 values.
  const auto with_values = [](int elements) {
    std::string t = "{v:[";
    for (int i = 0; i < elements; ++i) t += i ? ",1" : "1";
    return t + "]}";
  };
  // The list itself counts too: 99,998 elements, the list and the root make 100,000 values. One
  // more element goes over the limit.
  EXPECT_EQ(snbt_error_of(with_values(99'998)), "ok");
  EXPECT_EQ(snbt_error_of(with_values(99'999)), "too many SNBT values");

  // The fixed characters around the string take six bytes, four before and two after, so the whole
  // text has exactly the requested size.
  const auto of_size = [](std::size_t size) { return "{v:'" + std::string(size - 6, 'x') + "'}"; };
  EXPECT_EQ(of_size(snbt::kMaxTextBytes).size(), snbt::kMaxTextBytes);
  EXPECT_EQ(snbt_error_of(of_size(snbt::kMaxTextBytes)), "ok");
  EXPECT_EQ(snbt_error_of(of_size(snbt::kMaxTextBytes + 1)), "SNBT is too large");
  // The limit counts UTF-8 bytes, not UTF-16 units.
  std::string wide = "{v:'";
  while (wide.size() < snbt::kMaxTextBytes - 1) wide += "\u4e2d";
  // Each character takes three bytes in UTF-8 but one UTF-16 unit. The loop stops at one byte
  // below the limit or later, and the two closing characters push the text over it, although its
  // unit count is about a third of that.
  EXPECT_EQ(snbt_error_of(wide + "'}"), "SNBT is too large");
}

TEST(NumberText, IntegerParsingEdges) {
  EXPECT_EQ(number_text::parse_int<std::int8_t>("-128").value(), -128);
  EXPECT_EQ(number_text::parse_int<std::int8_t>("+127").value(), 127);
  // The magnitude of this value does not fit a positive 64-bit integer, so parsing the digits
  // first and negating afterwards would overflow.
  EXPECT_EQ(number_text::parse_int<std::int64_t>("-9223372036854775808").value(), INT64_MIN);
  EXPECT_EQ(number_text::parse_int<std::int32_t>("").error().to_string(), "cannot parse integer from empty string");
  // A sign with no digits is an invalid digit, not an empty string, and leading spaces are not
  // skipped.
  EXPECT_EQ(number_text::parse_int<std::int32_t>("+").error().to_string(), "invalid digit found in string");
  EXPECT_EQ(number_text::parse_int<std::int32_t>(" 1").error().to_string(), "invalid digit found in string");
}

}  // namespace
}  // namespace loam
