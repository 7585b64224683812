/*
 * Parses and evaluates the numbers that enchantment effects depend on. A level value is a tree:
 * parsing checks its shape and stores operands by position, and evaluation relies on those
 * positions without checking again. Value effects take an input and change it by such level
 * values. Float providers, attribute operations and particle positions are parsed here too, but do
 * not depend on the level. Failures are reported while parsing, so evaluation returns plain
 * floats.
 */
#include "gamedata/enchantments/level_value.h"

#include <fmt/format.h>

#include <cmath>
#include <string>

#include "gamedata/documents/data_document.h"
#include "gamedata/enchantments/location_predicate.h"

namespace loam {

namespace {

using data_document::member;

// Any JSON number, through a 64-bit float to 32 bits; none when it is not finite there.
std::optional<float> narrowed_number(const nlohmann::json& value) {
  // The finite check has to follow the narrowing: 1e39 is finite as a double but beyond the range
  // of a float.
  const auto narrowed = static_cast<float>(value.get<double>());
  if (!std::isfinite(narrowed)) return std::nullopt;
  return narrowed;
}

Result<float> read_number_member(const nlohmann::json& object, std::string_view name) {
  const nlohmann::json* found = member(object, name);
  if (found == nullptr) return fail(fmt::format("missing {}", name));
  return level_value::read_number(*found);
}

// Operands are appended in the order of the names, and evaluate finds them by index. For a
// fraction, nested[0] is the numerator and nested[1] the denominator, so reordering the names
// would change results without any error.
Result<void> read_operands(const nlohmann::json& object, std::uint32_t depth, LevelBasedValue& into,
                           std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) into.nested.push_back(LOAM_TRY(level_value::read_nested(object, name, depth)));
  return {};
}

Result<LevelBasedValue> parse_lookup(const nlohmann::json& value, std::uint32_t depth) {
  LevelBasedValue result;
  result.kind = LevelBasedValue::Kind::Lookup;
  const nlohmann::json* values = member(value, "values");
  if (values == nullptr) return fail("missing values");
  if (!values->is_array()) return fail("lookup values are not a list");
  result.values.reserve(values->size());
  for (const nlohmann::json& element : *values) result.values.push_back(LOAM_TRY(level_value::read_number(element)));
  // The fallback is required and becomes nested[0], which evaluate follows when the level lies
  // outside the list. An empty list is accepted and leaves every level to the fallback.
  LOAM_TRY(read_operands(value, depth, result, {"fallback"}));
  return result;
}

}  // namespace

Result<LevelBasedValue> LevelBasedValue::parse(const nlohmann::json& value, std::uint32_t depth) {
  // Nested operands arrive with a depth one greater than their parent's. The check comes before
  // anything is read, which bounds the recursion for hostile or runaway nesting, and with it the
  // recursion in evaluate.
  if (depth > kMaxDepth) return fail("enchantment level value is too deeply nested");
  // A bare number is the short form of a constant and needs no type. It is also how most chains of
  // operands end.
  if (value.is_number()) {
    const std::optional<float> number = narrowed_number(value);
    if (!number) return fail("level value is not finite");
    return constant(*number);
  }
  if (!value.is_object()) return fail("level value is not an object");
  const nlohmann::json* type_value = member(value, "type");
  if (type_value == nullptr) return fail("missing type");
  const std::string* type_text = type_value->get_ptr<const std::string*>();
  if (type_text == nullptr) return fail("invalid level value type");
  const ResourceId type = LOAM_TRY(ResourceId::parse(*type_text));
  if (type.ns != kDefaultNamespace) return fail("unknown level value namespace");

  LevelBasedValue result;
  if (type.path == "linear") {
    result.kind = Kind::Linear;
    result.base = LOAM_TRY(read_number_member(value, "base"));
    result.per_level_above_first = LOAM_TRY(read_number_member(value, "per_level_above_first"));
  } else if (type.path == "levels_squared") {
    result.kind = Kind::LevelsSquared;
    result.added = LOAM_TRY(read_number_member(value, "added"));
  } else if (type.path == "fraction") {
    result.kind = Kind::Fraction;
    LOAM_TRY(read_operands(value, depth, result, {"numerator", "denominator"}));
  } else if (type.path == "exponent") {
    result.kind = Kind::Exponent;
    LOAM_TRY(read_operands(value, depth, result, {"base", "power"}));
  } else if (type.path == "clamped") {
    result.kind = Kind::Clamped;
    result.min = LOAM_TRY(read_number_member(value, "min"));
    result.max = LOAM_TRY(read_number_member(value, "max"));
    // Checked before "value" is read, so a bad range is reported even when "value" is missing too.
    if (result.min > result.max) return fail("invalid level value bounds");
    LOAM_TRY(read_operands(value, depth, result, {"value"}));
  } else if (type.path == "lookup") {
    return parse_lookup(value, depth);
  } else {
    return fail(fmt::format("unsupported level value type {}", type.path));
  }
  return result;
}

// Expects a tree built by parse or constant, since the operand indexes are used unchecked.
float LevelBasedValue::evaluate(std::uint32_t level) const {
  const LevelBasedValue* node = this;
  // A chain of lookups is walked here rather than recursed into.
  while (node->kind == Kind::Lookup) {
    // Levels count from 1 and the list from 0. With values [4, 7], level 2 gives 7, while levels 0
    // and 3 go to the fallback, which is evaluated at the same level.
    if (level >= 1 && level <= node->values.size()) return node->values[level - 1];
    node = &node->nested[0];
  }
  switch (node->kind) {
    case Kind::Constant: return node->value;
    // The level becomes a float before 1 is subtracted, so level 0 gives -1 instead of wrapping
    // around as an unsigned number. With base 2 and 3 per level, level 1 gives 2 and level 4 gives
    // 11.
    case Kind::Linear: return (static_cast<float>(level) - 1.0f) * node->per_level_above_first + node->base;
    // The square is taken in 32-bit unsigned arithmetic, which holds it for levels up to 65535.
    // With 1 added, level 3 gives 10.
    case Kind::LevelsSquared: return static_cast<float>(level * level) + node->added;
    case Kind::Fraction: {
      const float denominator = node->nested[1].evaluate(level);
      // A zero denominator gives 0 rather than infinity or NaN, and the numerator is then not
      // evaluated.
      if (denominator == 0.0f) return 0.0f;
      return node->nested[0].evaluate(level) / denominator;
    }
    case Kind::Exponent: {
      const float base = node->nested[0].evaluate(level);
      const float power = node->nested[1].evaluate(level);
      return static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(power)));
    }
    case Kind::Clamped: {
      const float inner = node->nested[0].evaluate(level);
      // Parsing has ensured that min is not above max, so the order of the two tests does not
      // matter. Both bounds are themselves possible results.
      if (inner < node->min) return node->min;
      if (inner > node->max) return node->max;
      return inner;
    }
    case Kind::Lookup: break;
  }
  return 0.0f;
}

// Spelled out rather than defaulted: clang 16 crashes working out the exception specification of a
// defaulted comparison of a type that holds a vector of itself.
bool operator==(const LevelBasedValue& a, const LevelBasedValue& b) {
  // A field added to the type must be added here too, or values that differ only in it compare
  // equal. Comparing nested calls this operator again for each operand.
  return a.kind == b.kind && a.value == b.value && a.base == b.base &&
         a.per_level_above_first == b.per_level_above_first && a.added == b.added && a.min == b.min &&
         a.max == b.max && a.values == b.values && a.nested == b.nested;
}

namespace level_value {

// Starts a new tree at depth 0. Operands inside a tree must go through read_nested instead, or the
// depth limit would never be reached.
Result<LevelBasedValue> read_field(const nlohmann::json& object, std::string_view name) {
  const nlohmann::json* found = member(object, name);
  if (found == nullptr) return fail(fmt::format("missing {}", name));
  return LevelBasedValue::parse(*found, 0);
}

Result<LevelBasedValue> read_nested(const nlohmann::json& object, std::string_view name, std::uint32_t depth) {
  const nlohmann::json* found = member(object, name);
  if (found == nullptr) return fail(fmt::format("missing {}", name));
  return LevelBasedValue::parse(*found, depth + 1);
}

// Accepts only a literal number, so fields such as base, min or the entries of a lookup cannot
// themselves depend on the level.
Result<float> read_number(const nlohmann::json& value) {
  if (!value.is_number()) return fail("level value is not a number");
  const std::optional<float> number = narrowed_number(value);
  if (!number) return fail("level value is not finite");
  return *number;
}

}  // namespace level_value

// Set ignores the input, so within an all_of it discards the result of the effects before it.
float ValueEffect::apply(std::uint32_t level, float input) const {
  switch (kind) {
    case Kind::Add: return input + value.evaluate(level);
    case Kind::Multiply: return input * value.evaluate(level);
    case Kind::Set: return value.evaluate(level);
    case Kind::Exponential: {
      const auto base = static_cast<double>(value.evaluate(level));
      const auto power = static_cast<double>(exponent.evaluate(level));
      // The product and the power are computed in double and narrowed once at the end. Input 2
      // with base 3 and exponent 2 gives 18.
      return static_cast<float>(static_cast<double>(input) * std::pow(base, power));
    }
    case Kind::AllOf:
      // Each effect receives the result of the one before, so order matters. From input 1, adding
      // 2 and then multiplying by 3 gives 9, while the reverse order gives 5. An empty list
      // returns the input unchanged.
      for (const ValueEffect& effect : effects) input = effect.apply(level, input);
      return input;
  }
  return input;
}

// A bare number becomes a constant provider. An object must be of the uniform type and give both
// bounds.
Result<FloatProvider> FloatProvider::parse(const nlohmann::json& value) {
  if (value.is_number()) return constant(LOAM_TRY(location_predicate::read_number(value)));
  const auto* members = LOAM_TRY(location_predicate::expect_object(value, "float provider"));
  LOAM_TRY(location_predicate::check_fields(*members, {"type", "min_inclusive", "max_exclusive"}));
  const nlohmann::json* type_value = member(value, "type");
  if (type_value == nullptr) return fail("float provider type is missing");
  const ResourceId type = LOAM_TRY(location_predicate::read_id(*type_value, "float provider"));
  if (type.ns != kDefaultNamespace || type.path != "uniform") return fail("unsupported float provider");
  const nlohmann::json* min = member(value, "min_inclusive");
  if (min == nullptr) return fail("minimum is missing");
  const float min_inclusive = LOAM_TRY(location_predicate::read_number(*min));
  const nlohmann::json* max = member(value, "max_exclusive");
  if (max == nullptr) return fail("maximum is missing");
  const float max_exclusive = LOAM_TRY(location_predicate::read_number(*max));
  // Equal bounds are accepted, although the maximum is named as exclusive.
  if (min_inclusive > max_exclusive) return fail("invalid uniform range");
  return FloatProvider{true, min_inclusive, max_exclusive};
}

namespace attribute_ops {

Result<AttributeOperation> parse(std::string_view text) {
  std::string_view rest = text;
  // Only this exact prefix is removed: a namespace spelled otherwise is part of an unknown name.
  constexpr std::string_view kPrefix = "voxelmoor:";
  // "voxelmoor:add_value" and "add_value" therefore mean the same operation. The error below
  // quotes the full text, with its prefix, as the document wrote it.
  if (rest.starts_with(kPrefix)) rest.remove_prefix(kPrefix.size());
  if (rest == "add_value") return AttributeOperation::AddValue;
  if (rest == "add_multiplied_base") return AttributeOperation::AddMultipliedBase;
  if (rest == "add_multiplied_total") return AttributeOperation::AddMultipliedTotal;
  return fail(fmt::format("unsupported attribute operation {}", text));
}

}  // namespace attribute_ops

Result<ParticlePosition> ParticlePosition::parse(const nlohmann::json& value) {
  const auto* members = LOAM_TRY(location_predicate::expect_object(value, "particle position source"));
  LOAM_TRY(location_predicate::check_fields(*members, {"type", "offset", "scale"}));
  const nlohmann::json* type_value = member(value, "type");
  if (type_value == nullptr) return fail("particle position type is missing");
  const ResourceId type = LOAM_TRY(location_predicate::read_id(*type_value, "particle position type"));
  if (type.ns != kDefaultNamespace) return fail("unsupported particle position namespace");
  ParticlePosition result;
  if (type.path == "entity_position") {
    result.kind = Kind::EntityPosition;
  } else if (type.path == "in_bounding_box") {
    result.kind = Kind::InBoundingBox;
  } else {
    return fail("unsupported particle position type");
  }
  // Offset and scale are both optional, and an absent one keeps the default of ParticlePosition.
  if (const nlohmann::json* offset = member(value, "offset")) {
    result.offset = LOAM_TRY(location_predicate::read_number(*offset));
  }
  if (const nlohmann::json* scale = member(value, "scale")) {
    result.scale = LOAM_TRY(location_predicate::read_number(*scale));
  }
  // The test looks at the resulting scale, not at whether the field was written, so an entity
  // position with an explicit scale of 1 is accepted.
  if (result.kind == Kind::EntityPosition && result.scale != 1.0f) return fail("entity position cannot be scaled");
  return result;
}

}  // namespace loam
