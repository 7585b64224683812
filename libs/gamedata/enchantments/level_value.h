#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/random.h"
#include "gamedata/documents/attribute_modifier.h"

namespace loam {

// A number of an enchantment document that depends on the enchantment level. Every stored number is a
// finite 32-bit float, and a clamped node's min is at most its max, so evaluation cannot fail.
struct LevelBasedValue {
  enum class Kind : std::uint8_t { Constant, Linear, LevelsSquared, Fraction, Exponent, Clamped, Lookup };

  // Levels below the top that a value may nest: the top is read at depth 0, the innermost at this depth.
  static constexpr std::uint32_t kMaxDepth = 32;

  Kind kind = Kind::Constant;
  float value = 0;                  // constant
  float base = 0;                   // linear
  float per_level_above_first = 0;  // linear
  float added = 0;                  // levels_squared
  float min = 0;                    // clamped
  float max = 0;                    // clamped
  std::vector<float> values;        // lookup, the first for level 1
  // Owned operands: fraction (numerator, denominator), exponent (base, power), clamped (value),
  // lookup (fallback).
  std::vector<LevelBasedValue> nested;

  static LevelBasedValue constant(float value) {
    LevelBasedValue result;
    result.value = value;
    return result;
  }

  static Result<LevelBasedValue> parse(const nlohmann::json& value, std::uint32_t depth);
  float evaluate(std::uint32_t level) const;

  friend bool operator==(const LevelBasedValue&, const LevelBasedValue&);
};

namespace level_value {

// A member read at depth 0; an absent one is "missing " and its name.
Result<LevelBasedValue> read_field(const nlohmann::json& object, std::string_view name);
// A member one level below `depth`.
Result<LevelBasedValue> read_nested(const nlohmann::json& object, std::string_view name, std::uint32_t depth);
// A plain number inside a level-based value.
Result<float> read_number(const nlohmann::json& value);

}  // namespace level_value

// A transformation of an input number by level-based values.
struct ValueEffect {
  enum class Kind : std::uint8_t { Add, Multiply, Set, Exponential, AllOf };

  Kind kind = Kind::Add;
  LevelBasedValue value;             // add: the value; multiply: the factor; set: the value; exponential: the base
  LevelBasedValue exponent;          // exponential
  std::vector<ValueEffect> effects;  // all_of, applied in order

  // Levels of all_of a value effect may nest below the top, and the effects one all_of may hold.
  static constexpr std::uint32_t kMaxDepth = 32;
  static constexpr std::size_t kMaxNested = 256;

  static Result<ValueEffect> parse(const nlohmann::json& value, std::uint32_t depth);
  float apply(std::uint32_t level, float input) const;
};

// A random float: a constant, or uniform in [min_inclusive, max_exclusive).
struct FloatProvider {
  bool uniform = false;
  float min_inclusive = 0;  // the constant when not uniform
  float max_exclusive = 0;

  static FloatProvider constant(float value) { return FloatProvider{false, value, value}; }

  static Result<FloatProvider> parse(const nlohmann::json& value);
  // A uniform provider takes exactly one step of `random`, also when its bounds are equal: the callers'
  // streams stay in step only if every uniform provider draws once.
  // Inline: the tick effects of every worn item sample several providers per tick.
  float sample(Lcg48Random& random) const;

  friend bool operator==(const FloatProvider&, const FloatProvider&) = default;
};

inline float FloatProvider::sample(Lcg48Random& random) const {
  if (!uniform) return min_inclusive;
  return (max_exclusive - min_inclusive) * random.next_float() + min_inclusive;
}

namespace attribute_ops {

Result<AttributeOperation> parse(std::string_view text);

}  // namespace attribute_ops

// Where a particle goes along one axis.
struct ParticlePosition {
  enum class Kind : std::uint8_t { EntityPosition, InBoundingBox };

  Kind kind = Kind::EntityPosition;
  float offset = 0;
  float scale = 1;  // always 1 at the entity's position

  static Result<ParticlePosition> parse(const nlohmann::json& value);

  friend bool operator==(const ParticlePosition&, const ParticlePosition&) = default;
};

}  // namespace loam
