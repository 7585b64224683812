#pragma once

#include <cstdint>
#include <string_view>

#include "core/error.h"

// Decimal number texts of saved documents. The failures carry the fixed texts that callers attach
// as causes: "invalid digit found in string", "number too large to fit in target type",
// "number too small to fit in target type", "invalid float literal".
namespace loam::number_text {

// An optional single "+" or "-", then one or more ASCII digits; leading zeros allowed. Characters are
// taken left to right and the first problem met is reported.
template <typename Int>
Result<Int> parse_int(std::string_view text);

// An optional sign, digits with at most one "." (at least one digit), an optional exponent; or
// "inf", "infinity", "nan" in any case with an optional sign. Values too large become infinity,
// too small ones zero, as with correctly rounded decimal conversion.
Result<float> parse_f32(std::string_view text);
Result<double> parse_f64(std::string_view text);

extern template Result<std::int8_t> parse_int<std::int8_t>(std::string_view);
extern template Result<std::int16_t> parse_int<std::int16_t>(std::string_view);
extern template Result<std::int32_t> parse_int<std::int32_t>(std::string_view);
extern template Result<std::int64_t> parse_int<std::int64_t>(std::string_view);

}  // namespace loam::number_text
