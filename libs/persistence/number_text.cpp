/*
 * Turns text into integers and floating-point values, returning either the value or one of the
 * fixed failure texts below. The integer path accumulates digit by digit and tests the range
 * before each step. The floating-point path strips the sign, tries the special names, checks the
 * grammar itself and only then lets the standard library convert. Nothing is kept between calls.
 */
#include "persistence/number_text.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

#include "core/ascii.h"

namespace loam::number_text {
namespace {

constexpr const char* kInvalidDigit = "invalid digit found in string";
constexpr const char* kTooLarge = "number too large to fit in target type";
constexpr const char* kTooSmall = "number too small to fit in target type";
constexpr const char* kEmpty = "cannot parse integer from empty string";
constexpr const char* kInvalidFloat = "invalid float literal";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Checks the grammar of a decimal floating-point text; the special names are recognised apart.
bool is_float_syntax(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t digits = 0;
  bool point = false;
  for (; i < t.size(); ++i) {
    if (is_digit(t[i])) {
      ++digits;
    } else if (t[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // Digits on either side of the point count together, so "1." and ".5" pass while "." and "e5" do
  // not.
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < t.size() && is_digit(t[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  // Leftover characters fail here: "1.2.3" stops at the second point with text remaining.
  return i == t.size();
}

template <typename F>
Result<F> parse_float(std::string_view text) {
  std::string_view body = text;
  bool negative = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (equal_ignoring_ascii_case(body, "inf") || equal_ignoring_ascii_case(body, "infinity")) {
    return negative ? -std::numeric_limits<F>::infinity() : std::numeric_limits<F>::infinity();
  }
  // The sign is dropped for this name, so "-nan" gives the same value as "nan".
  if (equal_ignoring_ascii_case(body, "nan")) return std::numeric_limits<F>::quiet_NaN();
  // The whole text is checked, not `body`, so that a second sign as in "+-1" is refused; `body`
  // alone would pass as "-1".
  if (!is_float_syntax(text)) return fail(kInvalidFloat);
  // from_chars refuses a leading "+" and reports range errors instead of rounding to infinity or
  // zero; the sign is applied here and the range handled below.
  F value{};
  const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Decide overflow or underflow from the decimal exponent of the text. strtod gives the correctly
    // rounded result here, infinity or a (signed) zero or subnormal, and never fails on valid syntax.
    const std::string copy(body);
    errno = 0;
    if constexpr (std::is_same_v<F, float>) {
      value = std::strtof(copy.c_str(), nullptr);
    } else {
      value = std::strtod(copy.c_str(), nullptr);
    }
  } else if (ec != std::errc() || end != body.data() + body.size()) {
    return fail(kInvalidFloat);
  }
  // Negating also keeps the sign of zero, so "-0" gives negative zero.
  return negative ? -value : value;
}

}  // namespace

template <typename Int>
Result<Int> parse_int(std::string_view text) {
  if (text.empty()) return fail(kEmpty);
  std::size_t i = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    i = 1;
    if (text.size() == 1) return fail(kInvalidDigit);
  }
  Int value = 0;
  // The range is tested before later characters are seen: for 8 bits "999x" is too large, while
  // "12x" has an invalid digit.
  for (; i < text.size(); ++i) {
    if (!is_digit(text[i])) return fail(kInvalidDigit);
    const Int digit = static_cast<Int>(text[i] - '0');
    if (negative) {
      // Negative values are built downwards, since the minimum has no positive counterpart. The
      // test comes before the multiplication, which could otherwise overflow. For 8 bits at -12,
      // digit 8 gives a limit of -120 / 10 = -12 and -128 is accepted; digit 9 gives -119 / 10 =
      // -11 and fails.
      if (value < (std::numeric_limits<Int>::min() + digit) / 10) return fail(kTooSmall);
      value = static_cast<Int>(value * 10 - digit);
    } else {
      if (value > (std::numeric_limits<Int>::max() - digit) / 10) return fail(kTooLarge);
      value = static_cast<Int>(value * 10 + digit);
    }
  }
  return value;
}

// The template's body is visible only in this file, so another integer type needs its own
// instantiation here to link.
template Result<std::int8_t> parse_int<std::int8_t>(std::string_view);
template Result<std::int16_t> parse_int<std::int16_t>(std::string_view);
template Result<std::int32_t> parse_int<std::int32_t>(std::string_view);
template Result<std::int64_t> parse_int<std::int64_t>(std::string_view);

Result<float> parse_f32(std::string_view text) { return parse_float<float>(text); }
Result<double> parse_f64(std::string_view text) { return parse_float<double>(text); }

}  // namespace loam::number_text
