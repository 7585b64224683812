/*
 * Turns one JSON recipe document into a `Recipe`, or into an error naming the first rule it
 * breaks. `parse_recipe` reads the fields common to both kinds, then hands the same partly filled
 * recipe to the shapeless or the shaped reader, which adds the ingredients and the count of filled
 * cells. Both readers build ingredients through `parse_ingredient`. Shaped patterns are compared
 * by code point rather than by byte, so that one symbol is one grid column, and are trimmed to
 * their occupied rectangle before being stored.
 */
#include "gamedata/recipes/recipes.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "gamedata/documents/data_document.h"

namespace loam::recipes {

using data_document::member;
using nlohmann::json;

namespace {

constexpr std::uint32_t kMaxResultCount = 99;
constexpr std::size_t kMaxPatternSide = 3;
// Keys and pattern rows are both held to this limit, which is why `utf8_of` needs no four-byte
// case.
constexpr char32_t kLastBasicPlane = 0xFFFF;

// The JSON reader has already checked the text, so it is well-formed UTF-8.
std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> points;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte alone gives the sequence length; this relies on well-formed input, where a
    // continuation byte cannot appear as a lead.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The shift leaves just the payload bits of the lead: 0x1F, 0x0F or 0x07 for lengths 2, 3 and
    // 4. For é, bytes C3 A9, the lead gives 3, and (3 << 6) | 0x29 is U+00E9.
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
      point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    points.push_back(point);
    i += length;
  }
  return points;
}

// Below U+10000, as pattern symbols are.
std::string utf8_of(char32_t point) {
  std::string text;
  if (point < 0x80) {
    text += static_cast<char>(point);
  } else if (point < 0x800) {
    text += static_cast<char>(0xC0 | (point >> 6));
    text += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    text += static_cast<char>(0xE0 | (point >> 12));
    text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (point & 0x3F));
  }
  return text;
}

// An absent category means misc, but a present one must match a name exactly, so "Misc" is an
// error and not a fallback.
Result<CraftingCategory> parse_category(const json* value) {
  if (!value) return CraftingCategory::misc;
  if (!value->is_string()) return fail("recipe category must be a string");
  const auto& text = value->get_ref<const std::string&>();
  constexpr std::array<std::pair<std::string_view, CraftingCategory>, 4> kCategories = {{
      {"building", CraftingCategory::building},
      {"equipment", CraftingCategory::equipment},
      {"redstone", CraftingCategory::redstone},
      {"misc", CraftingCategory::misc},
  }};
  for (const auto& [name, category] : kCategories) {
    if (name == text) return category;
  }
  return fail("invalid crafting recipe category " + text);
}

// Count and components are optional; when absent, the defaults of `Recipe` stand, that is one item
// and no components.
Result<void> parse_result(const json& document, Recipe& recipe) {
  const json* result = member(document, "result");
  if (!result || !result->is_object()) return fail("missing recipe result");
  const json* id = member(*result, "id");
  if (!id || !id->is_string()) return fail("missing result id");
  recipe.result_id = LOAM_TRY(ResourceId::parse(id->get_ref<const std::string&>()));
  if (const json* count = member(*result, "count")) {
    // The JSON library stores -1 as a signed integer and 2.0 as a float, so both fail here and not
    // at the range check.
    if (!count->is_number_unsigned()) return fail("invalid result count");
    // Read at 64 bits so that the range is checked before narrowing; cut to 32 bits first,
    // 4294967297 would pass as 1.
    const auto value = count->get<std::uint64_t>();
    if (value < 1 || value > kMaxResultCount) return fail("result count outside 1–99");
    recipe.result_count = static_cast<std::uint32_t>(value);
  }
  if (const json* components = member(*result, "components")) {
    if (!components->is_object()) return fail("result components must be an object");
    recipe.result_components = *components;
  }
  return {};
}

Result<void> parse_shapeless(const json& document, Recipe& recipe) {
  const json* ingredients = member(document, "ingredients");
  if (!ingredients || !ingredients->is_array()) return fail("missing ingredients");
  if (ingredients->empty() || ingredients->size() > kMaxGridCells) {
    return fail("shapeless recipes require 1–9 ingredients");
  }
  // Overrides the default of `RecipeShape`, which is shaped; width, height and cells stay unset
  // for this kind.
  recipe.shape.shaped = false;
  for (const json& ingredient : *ingredients)
    recipe.shape.ingredients.push_back(LOAM_TRY(parse_ingredient(ingredient)));
  recipe.ingredient_count = static_cast<std::uint32_t>(ingredients->size());
  return {};
}

// Reads the keys, then the pattern, then checks the two against each other. The recipe's shape is
// filled only after all checks pass.
Result<void> parse_shaped(const json& document, Recipe& recipe) {
  const json* key = member(document, "key");
  if (!key || !key->is_object()) return fail("missing shaped recipe key");
  std::map<char32_t, Ingredient> keys;
  for (const auto& [name, value] : key->items()) {
    const std::vector<char32_t> points = code_points(name);
    if (points.empty()) return fail("empty shaped key");
    // A space marks an empty cell in a pattern, so it cannot also name an ingredient.
    if (points.size() != 1 || points[0] == U' ' || points[0] > kLastBasicPlane) return fail("invalid shaped key");
    keys.emplace(points[0], LOAM_TRY(parse_ingredient(value)));
  }
  const json* pattern = member(document, "pattern");
  if (!pattern || !pattern->is_array()) return fail("missing shaped pattern");
  if (pattern->empty() || pattern->size() > kMaxPatternSide) return fail("pattern height outside 1–3");
  std::vector<std::vector<char32_t>> rows;
  for (const json& row : *pattern) rows.push_back(LOAM_TRY(parse_pattern_row(row)));
  // `front` relies on the check above that the pattern has at least one row. Width is counted in
  // code points.
  const std::size_t width = rows.front().size();
  if (width < 1 || width > kMaxPatternSide ||
      std::ranges::any_of(rows, [&](const auto& row) { return row.size() != width; })) {
    return fail("invalid shaped pattern width");
  }
  // The bounds start inverted, so the first occupied cell sets all four of them.
  std::size_t min_x = width, max_x = 0, min_y = rows.size(), max_y = 0, occupied = 0;
  std::set<char32_t> used;
  for (std::size_t y = 0; y < rows.size(); ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      if (rows[y][x] == U' ') continue;
      ++occupied;
      min_x = std::min(min_x, x);
      max_x = std::max(max_x, x);
      min_y = std::min(min_y, y);
      max_y = std::max(max_y, y);
    }
  }
  // Must come before the bounds are used: with no occupied cell they are still inverted, and max_x
  // - min_x would wrap.
  if (occupied == 0) return fail("empty shaped pattern");
  for (const auto& row : rows) {
    for (char32_t symbol : row) {
      if (symbol == U' ') continue;
      if (!keys.contains(symbol)) return fail("undefined shaped key " + utf8_of(symbol));
      used.insert(symbol);
    }
  }
  // Every used symbol was found in `keys` just above, so equal sizes mean that no key is left
  // unused.
  if (used.size() != keys.size()) return fail("shaped recipe has unused keys");
  recipe.shape.shaped = true;
  // The bounds are inclusive, hence the + 1. In the rows "   ", " # ", "   " both minima and
  // maxima are 1, which gives a 1 × 1 shape.
  recipe.shape.width = static_cast<std::uint32_t>(max_x - min_x + 1);
  recipe.shape.height = static_cast<std::uint32_t>(max_y - min_y + 1);
  for (std::size_t y = min_y; y <= max_y; ++y) {
    for (std::size_t x = min_x; x <= max_x; ++x) {
      // Spaces inside the rectangle are kept as empty cells, because matching requires the grid to
      // be empty there.
      if (rows[y][x] == U' ') {
        recipe.shape.cells.emplace_back();
      } else {
        recipe.shape.cells.emplace_back(keys.at(rows[y][x]));
      }
    }
  }
  recipe.ingredient_count = static_cast<std::uint32_t>(occupied);
  return {};
}

}  // namespace

Result<std::vector<char32_t>> parse_pattern_row(const json& value) {
  if (!value.is_string()) return fail("pattern row must be a string");
  std::vector<char32_t> points = code_points(value.get_ref<const std::string&>());
  // Rejecting high code points here gives them their own error, before the row is compared with
  // the keys.
  if (std::ranges::any_of(points, [](char32_t point) { return point > kLastBasicPlane; })) {
    return fail("pattern contains unsupported symbol");
  }
  return points;
}

// Accepts one string, either an item or a "#" tag, or a non-empty list of items. Lists are
// alternatives for a single cell, not several ingredients.
Result<Ingredient> parse_ingredient(const json& value) {
  const bool single = value.is_string();
  if (!single && (!value.is_array() || value.empty())) {
    return fail("ingredient must be an item, tag, or non-empty item list");
  }
  Ingredient ingredient;
  auto read = [&](const json& entry) -> Result<void> {
    if (!entry.is_string()) return fail("ingredient entry must be a string");
    const std::string_view text = entry.get_ref<const std::string&>();
    if (text.starts_with('#')) {
      // A tag may stand alone but not within a list, so an ingredient holds either one tag or one
      // or more items.
      if (!single) return fail("item lists cannot contain tag references");
      IngredientChoice choice{IngredientChoice::Kind::tag, {}, LOAM_TRY(ResourceId::parse(text.substr(1)))};
      ingredient.choices.push_back(std::move(choice));
      return {};
    }
    const ResourceId id = LOAM_TRY(ResourceId::parse(text));
    // Tested on the parsed id, so that "air" and "voxelmoor:air" are both caught.
    if (id.ns == kDefaultNamespace && id.path == "air") return fail("air is not an ingredient");
    // Stores the full text with its namespace, since `Ingredient::accepts` compares item texts
    // exactly.
    ingredient.choices.push_back(IngredientChoice{IngredientChoice::Kind::item, id.to_string(), {}});
    return {};
  };
  if (single) {
    LOAM_TRY(read(value));
  } else {
    for (const json& entry : value) LOAM_TRY(read(entry));
  }
  return ingredient;
}

Result<Recipe> parse_recipe(ResourceId id, const json& document) {
  const json* type = member(document, "type");
  if (!type || !type->is_string()) return fail("missing recipe type");
  Recipe recipe;
  recipe.id = std::move(id);
  recipe.category = LOAM_TRY(parse_category(member(document, "category")));
  if (const json* group = member(document, "group")) {
    if (!group->is_string()) return fail("recipe group must be a string");
    recipe.group = group->get<std::string>();
  }
  LOAM_TRY(parse_result(document, recipe));
  // Any type text other than this one is read as a shaped recipe.
  if (type->get_ref<const std::string&>() == "voxelmoor:crafting_shapeless") {
    LOAM_TRY(parse_shapeless(document, recipe));
  } else {
    LOAM_TRY(parse_shaped(document, recipe));
  }
  return recipe;
}

}  // namespace loam::recipes
