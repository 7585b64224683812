/*
 * Tests recipe parsing, grid matching and placement planning on small documents written inline.
 * The parse tests compare exact error texts and the trimmed shapes. The matching tests share a
 * fixture that builds a `RecipeSet` by hand, keeping its recipes sorted and its count lists in
 * step, so that no resource loading is involved. Tags and unlocks are set directly on that set,
 * and the item index is built where a test asks for it.
 */
#include "gamedata/recipes/recipes.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "gamedata/documents/data_document.h"
#include "gamedata/tags/tests/test_data.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using gamedata_test::id;
using testing::error_of;
using testing::kSuccess;

// Dereferences the parsed document unchecked, so `text` must be valid JSON; the errors under test
// are those of the recipe reader, not of the JSON reader.
Result<Recipe> recipes_read(std::string_view text, std::string_view name = "test") {
  return recipes::parse_recipe(id(name), *data_document::parse(text));
}

// The arguments are raw JSON fragments pasted into the document, which lets a case supply a value
// of the wrong type. Doubled braces are literal braces to fmt.
std::string shaped(std::string_view pattern, std::string_view key = R"({"#":"stick"})",
                   std::string_view result = R"({"id":"torch"})") {
  return fmt::format(R"({{"type":"voxelmoor:crafting_shaped","pattern":{},"key":{},"result":{}}})", pattern, key,
                     result);
}

std::string shapeless(std::string_view ingredients, std::string_view result = R"({"id":"torch"})") {
  return fmt::format(R"({{"type":"voxelmoor:crafting_shapeless","ingredients":{},"result":{}}})", ingredients, result);
}

using Grid = std::vector<std::optional<std::string>>;

// An empty string stands for an empty cell; other names get the "voxelmoor:" prefix, because
// matching compares full id texts.
Grid grid(std::initializer_list<const char*> cells) {
  Grid out;
  for (const char* cell : cells)
    out.push_back(*cell ? std::optional<std::string>(fmt::format("voxelmoor:{}", cell)) : std::nullopt);
  return out;
}

TEST(RecipeParse, DocumentsAndTheirErrors) {
  struct Case {
    std::string text;
    std::string_view expected;
  };
  // Every document is broken in one way that the reader reaches first, so the order of checks
  // matters to the expected texts. `replace(1, 0, ...)` inserts an extra field just after the
  // opening brace.
  const Case cases[] = {
      {R"({"result":{"id":"a"}})", "missing recipe type"},
      {shaped(R"(["#"])").replace(1, 0, R"("category":"Misc",)"), "invalid crafting recipe category Misc"},
      {shaped(R"(["#"])").replace(1, 0, R"("category":3,)"), "recipe category must be a string"},
      {shaped(R"(["#"])").replace(1, 0, R"("group":3,)"), "recipe group must be a string"},
      {shaped(R"(["#"])", R"({"#":"stick"})", "[]"), "missing recipe result"},
      {shaped(R"(["#"])", R"({"#":"stick"})", R"({"id":1})"), "missing result id"},
      {shaped(R"(["#"])", R"({"#":"stick"})", R"({"id":"a","count":0})"), "result count outside 1–99"},
      {shaped(R"(["#"])", R"({"#":"stick"})", R"({"id":"a","count":100})"), "result count outside 1–99"},
      {shaped(R"(["#"])", R"({"#":"stick"})", R"({"id":"a","count":-1})"), "invalid result count"},
      {shaped(R"(["#"])", R"({"#":"stick"})", R"({"id":"a","count":2.0})"), "invalid result count"},
      {shaped(R"(["#"])", R"({"#":"stick"})", R"({"id":"a","components":[]})"), "result components must be an object"},
      {shaped(R"(["   ","   ","   "])", "{}"), "empty shaped pattern"},
      {shaped(R"(["##","#"])"), "invalid shaped pattern width"},
      {shaped(R"([""])"), "invalid shaped pattern width"},
      {shaped(R"(["#","#","#","#"])"), "pattern height outside 1–3"},
      {shaped(R"(["#"])", R"({"#":"stick","ab":"stick"})"), "invalid shaped key"},
      {shaped(R"(["#"])", R"({"#":"stick"," ":"stick"})"), "invalid shaped key"},
      {shaped(R"(["#"])", R"({"#":"stick","😀":"stick"})"), "invalid shaped key"},
      {shaped(R"(["#"])", R"({"#":"stick","":"stick"})"), "empty shaped key"},
      {shaped(R"(["#"])", R"({"#":"stick","x":"coal"})"), "shaped recipe has unused keys"},
      {shaped(R"(["#é"])"), "undefined shaped key é"},
      {shaped(R"(["#😀"])"), "pattern contains unsupported symbol"},
      {shaped(R"([1])"), "pattern row must be a string"},
      {shaped(R"(["#"])", R"({"#":["#logs"]})"), "item lists cannot contain tag references"},
      {shaped(R"(["#"])", R"({"#":[]})"), "ingredient must be an item, tag, or non-empty item list"},
      {shaped(R"(["#"])", R"({"#":"air"})"), "air is not an ingredient"},
      {shaped(R"(["#"])", R"({"#":"voxelmoor:air"})"), "air is not an ingredient"},
      {shaped(R"(["#"])", R"({"#":["stick",1]})"), "ingredient entry must be a string"},
      {shapeless(R"(["a","a","a","a","a","a","a","a","a","a"])"), "shapeless recipes require 1–9 ingredients"},
      {shapeless("[]"), "shapeless recipes require 1–9 ingredients"},
      {shapeless("{}"), "missing ingredients"},
  };
  // The document is printed on failure, as the cases share one loop and would otherwise be hard to
  // tell apart.
  for (const Case& c : cases) EXPECT_EQ(error_of(recipes_read(c.text)), c.expected) << c.text;
}

TEST(RecipeParse, TrimsPatterns) {
  // The blank border is cut on all four sides, leaving the single middle cell. The document gives
  // no category or count, so the defaults are checked as well.
  auto middle = recipes_read(shaped(R"(["   "," # ","   "])"));
  ASSERT_TRUE(middle) << middle.error().to_string();
  EXPECT_EQ(middle->shape.width, 1u);
  EXPECT_EQ(middle->shape.height, 1u);
  EXPECT_EQ(middle->ingredient_count, 1u);
  EXPECT_EQ(middle->category, CraftingCategory::misc);
  EXPECT_EQ(middle->result_count, 1u);

  // Only the blank bottom row goes; both columns are occupied and stay. The second key shows that
  // a tag is stored in `tag` without its "#".
  auto top = recipes_read(shaped(R"(["#x","  "])", R"({"#":"stick","x":"#voxelmoor:coals"})"));
  ASSERT_TRUE(top) << top.error().to_string();
  EXPECT_EQ(top->shape.width, 2u);
  EXPECT_EQ(top->shape.height, 1u);
  EXPECT_EQ(top->shape.cells[0]->choices[0].item, "voxelmoor:stick");
  EXPECT_EQ(top->shape.cells[1]->choices[0].tag, id("coals"));
}

// Holds a set that is filled recipe by recipe, in the state the queries expect: ascending ids and
// matching count lists.
class RecipeMatching : public ::testing::Test {
 protected:
  // Sorting can shift existing positions, so the count lists are rebuilt from scratch on each
  // call. `by_item` is not touched, so `index_items` has to be called after the last recipe is
  // added.
  void add(std::string_view name, const std::string& text) {
    set_.recipes.push_back(recipes_read(text, name).value());
    std::ranges::sort(set_.recipes, {}, &Recipe::id);
    set_.by_ingredient_count = {};
    for (std::size_t i = 0; i < set_.recipes.size(); ++i)
      set_.by_ingredient_count[set_.recipes[i].ingredient_count].push_back(i);
  }
  // Reduces the result to an id text, with "none" for no match, so that a failed expectation shows
  // which recipe was found.
  std::string match(std::uint32_t w, std::uint32_t h, const Grid& cells) const {
    const Recipe* found = set_.matching_recipe(w, h, cells);
    return found ? found->id.to_string() : "none";
  }

  RecipeSet set_;
};

// Recipes are added out of id order on purpose of the assertions: the sorted set is a_sticks, hoe,
// sticks, z_mix, and the earliest match has to win.
TEST_F(RecipeMatching, ShapesMirrorsAndOrder) {
  set_.item_tags[id("planks")] = {"voxelmoor:oak_planks", "voxelmoor:birch_planks"};
  add("sticks", shaped(R"(["#","#"])", R"({"#":"#planks"})", R"({"id":"stick","count":4})"));
  add("hoe", shaped(R"(["##"," |"," |"])", R"({"#":"oak_planks","|":"stick"})"));
  add("a_sticks", shaped(R"(["#","#"])", R"({"#":"birch_planks"})"));
  add("z_mix", shapeless(R"(["#planks","oak_planks"])"));

  // Once by scanning every recipe of the grid's size, once through the item index.
  for (bool indexed : {false, true}) {
    SCOPED_TRACE(indexed ? "indexed" : "scanned");
    // From here on `matching_recipe` takes the index path, and the same expectations must hold as
    // for the scan.
    if (indexed) set_.index_items();
    // a_sticks comes first but wants birch, so the search goes on to sticks, whose tag accepts
    // oak.
    EXPECT_EQ(match(2, 2, grid({"oak_planks", "", "oak_planks", ""})), "voxelmoor:sticks");
    // The column sits at offset 1. Both a_sticks and sticks accept birch here, and the smaller id
    // is returned.
    EXPECT_EQ(match(2, 2, grid({"", "birch_planks", "", "birch_planks"})), "voxelmoor:a_sticks");
    EXPECT_EQ(match(2, 2, grid({"", "", "", ""})), "none");
    // The pattern as written, at offset 0: planks in columns 0 and 1, sticks in column 1.
    EXPECT_EQ(match(3, 3, grid({"oak_planks", "oak_planks", "", "", "stick", "", "", "stick", ""})), "voxelmoor:hoe");
    // Mirrored at offset 1: the sticks now stand under the left plank.
    EXPECT_EQ(match(3, 3, grid({"", "oak_planks", "oak_planks", "", "stick", "", "", "stick", ""})), "voxelmoor:hoe");
    // Mirrored at offset 0, so mirroring works within the shape's two columns and not across the
    // grid's three.
    EXPECT_EQ(match(3, 3, grid({"oak_planks", "oak_planks", "", "stick", "", "", "stick", "", ""})), "voxelmoor:hoe");
    // The two sticks are in different columns, which neither orientation allows, although the
    // count of four items is right.
    EXPECT_EQ(match(3, 3, grid({"oak_planks", "oak_planks", "", "", "stick", "", "stick", "", ""})), "none");
    // Both shapes fill two cells; the smaller id wins.
    EXPECT_EQ(match(1, 2, grid({"oak_planks", "oak_planks"})), "voxelmoor:sticks");
    // The first cell could take either ingredient; it must give the tag up so the plain item finds a cell.
    EXPECT_EQ(match(2, 2, grid({"oak_planks", "birch_planks", "", ""})), "voxelmoor:z_mix");
    // Two birch planks side by side fit neither vertical recipe, and z_mix needs one oak plank, so
    // equal counts are not enough.
    EXPECT_EQ(match(2, 2, grid({"birch_planks", "birch_planks", "", ""})), "none");
    EXPECT_EQ(match(2, 2, grid({"dirt", "", "", ""})), "none");
  }
  // The cell count agrees with 4 × 1, so it is the limit of 3 per side that rejects this grid.
  EXPECT_FALSE(recipes::matches_pattern(set_.recipes[0], 4, 1, grid({"", "", "", ""}), set_.item_tags));
}

TEST_F(RecipeMatching, LayoutPlacementAndLookups) {
  set_.item_tags[id("planks")] = {"voxelmoor:oak_planks", "voxelmoor:birch_planks"};
  add("torch", shaped(R"(["c","|"])", R"({"c":"coal","|":"stick"})"));
  add("dot", shaped(R"(["#"])", R"({"#":"#planks"})"));
  add("bag", shapeless(R"(["string","string","leather"])"));

  // Taken after the last `add`, since adding may reallocate or reorder the recipes and leave such
  // references pointing at the wrong place.
  const Recipe& dot = *recipes::find_by_id(set_.recipes, id("dot"));
  auto slot_of = [](const GridLayout& layout) {
    return std::ranges::find_if(layout, [](const Ingredient* slot) { return slot != nullptr; }) - layout.begin();
  };
  // Centring a 1 × 1 shape in a 3 × 3 grid gives offset 1 both ways, slot 1 + 3 × 1 = 4. In a 2 ×
  // 2 grid the offset rounds down to 0.
  EXPECT_EQ(slot_of(*recipes::grid_layout(dot, 3, 3)), 4);
  EXPECT_EQ(slot_of(*recipes::grid_layout(dot, 2, 2)), 0);
  EXPECT_EQ(recipes::grid_layout(dot, 4, 4), std::nullopt);
  const Recipe& bag = *recipes::find_by_id(set_.recipes, id("bag"));
  // Three ingredients cannot be laid out in two cells.
  EXPECT_EQ(recipes::grid_layout(bag, 1, 2), std::nullopt);
  EXPECT_EQ(recipes::find_by_id(set_.recipes, id("none")), nullptr);

  const std::vector<std::pair<std::string, std::uint32_t>> held = {
      {"voxelmoor:string", 3}, {"voxelmoor:leather", 1}, {"voxelmoor:string", 4294967295u}, {"voxelmoor:dirt", 5}};
  // The two string entries are merged and saturate, since 3 + 4294967295 does not fit in 32 bits.
  // The result is ordered by item text, not by input order.
  const std::vector<ItemTotal> totals = recipes::item_totals(held);
  EXPECT_EQ(totals, (std::vector<ItemTotal>{
                        {"voxelmoor:dirt", 5}, {"voxelmoor:leather", 1}, {"voxelmoor:string", 4294967295u}}));
  // Shapeless ingredients take the first slots in document order and the fourth stays empty. The
  // unused dirt does not disturb the plan.
  EXPECT_EQ(recipes::plan_placement(bag, 2, 2, set_.item_tags, totals, 1),
            (Placement{"voxelmoor:string", "voxelmoor:string", "voxelmoor:leather", std::nullopt}));
  // One leather is less than the two needed, so it yields no unit and its slot cannot be served,
  // however much string there is.
  EXPECT_EQ(recipes::plan_placement(bag, 2, 2, set_.item_tags, totals, 2), std::nullopt);
  EXPECT_EQ(recipes::plan_placement(bag, 2, 2, set_.item_tags, totals, 0), std::nullopt);
  // Four string make two units at times 2, one per slot.
  const std::vector<ItemTotal> few = {{"voxelmoor:leather", 2}, {"voxelmoor:string", 3}};
  // Leather gives 2 / 2 = 1 unit and string 3 / 2 = 1, rounded down: two units for three slots.
  EXPECT_EQ(recipes::plan_placement(bag, 3, 3, set_.item_tags, few, 2), std::nullopt);

  const Ingredient& planks = *dot.shape.cells[0];
  EXPECT_EQ(planks.matching_items(set_.item_tags),
            (std::vector<std::string>{"voxelmoor:birch_planks", "voxelmoor:oak_planks"}));
  // With no tags known, an ingredient made of one tag expands to nothing instead of failing.
  EXPECT_EQ(planks.matching_items({}), std::vector<std::string>{});

  set_.unlocks["voxelmoor:coal"] = {id("torch")};
  EXPECT_EQ(set_.unlocked_by("voxelmoor:coal").size(), 1u);
  EXPECT_TRUE(set_.unlocked_by("voxelmoor:dirt").empty());
}

}  // namespace
}  // namespace loam
