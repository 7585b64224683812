/*
 * Checks the item tooltip builder by feeding it item stacks made of tagged component data and
 * comparing the lines it returns. Each result is flattened into nested vectors of strings, one
 * string per styled run, so an expected tooltip can be written as a literal in the same notation.
 * A fixture holds the language table, item registry, enchantment data and player base values;
 * tests build their own copy, and some change it before asking for lines. The cases move through
 * the sections of a tooltip in turn: name, enchantments, lore, potion contents and attribute
 * modifiers. The parsers and number formatters behind those sections are also called directly.
 */
#include "render/items/attribute_tooltip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

#include "resources/item_registry.h"
#include "session/items/equipment_attributes.h"
#include "testing/nbt_builder.h"

namespace loam {
namespace {

using testing::Compound;
using testing::str;
using Lines = std::vector<std::vector<std::string>>;

// The parameter type selects the tag type: the literal 1 becomes a byte tag through this helper
// and an int tag through the next one, which a bare NbtTag(1) would not make visible.
NbtTag byte(std::int8_t v) { return NbtTag(v); }
NbtTag integer(std::int32_t v) { return NbtTag(v); }
// The element type comes from the first element alone, and an empty list gets the End type. Later
// elements are not compared with it here, so callers pass elements of one kind.
NbtTag list_of(std::vector<NbtTag> elements) {
  // Read before the vector is moved away on the next statement; afterwards front() could no longer
  // be relied on.
  const TagId type = elements.empty() ? TagId::End : elements.front().id();
  return testing::list(type, std::move(elements));
}
// A high surrogate with no low surrogate after it is not valid UTF-16, so this string tag has no
// proper UTF-8 form. It stands for text that has the right tag type but cannot be read.
NbtTag lone_surrogate() { return NbtTag(TarnString(1, u'\xD800')); }

// A run as "text|RRGGBB" (or "text|-" without colour), with "|i", "|b" ... for the style flags.
std::string run_text(const TextSpan& span) {
  // Six hex digits and the terminator take 7 of the 8 bytes, given channels of at most 255. The
  // "-" stays in place when the span has no colour, so "no colour" and "black" (000000) remain
  // different results.
  char colour[8] = "-";
  if (span.style.has_colour)
    std::snprintf(colour, sizeof colour, "%02X%02X%02X", span.style.colour[0], span.style.colour[1],
                  span.style.colour[2]);
  std::string out = span.text + "|" + colour;
  // The flags are appended in the fixed order b, i, u, s, o. An expected string with several flags
  // has to list them in that order, since the comparison is on plain text.
  if (span.style.bold) out += "|b";
  if (span.style.italic) out += "|i";
  if (span.style.underlined) out += "|u";
  if (span.style.strikethrough) out += "|s";
  if (span.style.obfuscated) out += "|o";
  return out;
}

// Line and run boundaries are kept. A blank tooltip line becomes an empty inner vector, written {}
// in expectations, which differs from the line being absent. Text split into two runs also differs
// from the same text in one run.
Lines describe(const std::vector<TooltipLine>& lines) {
  Lines out;
  for (const TooltipLine& line : lines) {
    std::vector<std::string> runs;
    for (const TextSpan& span : line) runs.push_back(run_text(span));
    out.push_back(std::move(runs));
  }
  return out;
}

// Only the id and the components are set; the other fields of the stack keep their defaults.
ItemStack stack_of(std::string id, NbtTag components) {
  ItemStack stack;
  stack.id = std::move(id);
  stack.components = std::move(components);
  return stack;
}

// A text component holding nothing but a translation key, so what it displays depends on the
// language table of the fixture.
NbtTag translate_component(std::string_view key) { return Compound{{"translate", str(key)}}; }

// A small language: a few keys translated, every other text falls back to its key.
struct Tooltips {
  GuiAssets assets;
  EnchantmentTooltips enchantments;
  // Left at its default, this means the player's base values are unknown, and weapon modifiers are
  // then shown as signed changes. Tests that want totals assign it before building lines.
  PlayerAttackBase base;

  Tooltips() {
    // In the modifier templates the first argument is the number and the second the attribute
    // name, and %% yields one percent sign. The sign belongs to the template, so a modifier of
    // -2.4 has to be passed as 2.4 to come out as "-2.4 Attack Speed" rather than with two minus
    // signs.
    assets.language_table = {
        {"item.voxelmoor.diamond_sword", "Diamond Sword"},
        {"enchantment.voxelmoor.sharpness", "Sharpness"},
        {"enchantment.voxelmoor.mending", "Mending"},
        {"enchantment.voxelmoor.binding_curse", "Curse of Binding"},
        {"enchantment.level.1", "I"},
        {"enchantment.level.2", "II"},
        {"enchantment.level.5", "V"},
        {"effect.voxelmoor.slowness", "Slowness"},
        {"effect.voxelmoor.speed", "Speed"},
        {"effect.none", "No Effects"},
        {"potion.withAmplifier", "%s %s"},
        {"potion.withDuration", "%s (%s)"},
        {"potion.potency.3", "IV"},
        {"potion.whenDrank", "When Applied:"},
        {"effect.duration.infinite", "**:**"},
        {"attribute.modifier.plus.0", "+%s %s"},
        {"attribute.modifier.take.0", "-%s %s"},
        {"attribute.modifier.equals.0", "%s %s"},
        {"attribute.modifier.plus.1", "+%s%% %s"},
        {"attribute.modifier.take.1", "-%s%% %s"},
        {"attribute.modifier.plus.2", "+%s%% %s"},
        {"attribute.name.attack_damage", "Attack Damage"},
        {"attribute.name.attack_speed", "Attack Speed"},
        {"attribute.name.movement_speed", "Speed"},
        {"attribute.name.armor", "Armor"},
        {"item.modifiers.mainhand", "When in Main Hand:"},
    };
    // The flag in each row says whether the item is a block, which decides between a "block." and
    // an "item." name key. Items used by tests but not listed here, such as the stick or the
    // golden hoe, are unregistered and so count as common non-block items.
    ItemRegistry registry;
    std::int32_t next = 0;
    for (const auto& [name, block, rarity] :
         std::vector<std::tuple<std::string_view, bool, std::uint8_t>>{{"diamond_sword", false, kRarityCommon},
                                                                       {"stone", true, kRarityCommon},
                                                                       {"enchanted_book", false, kRarityUncommon},
                                                                       {"heart_of_the_sea", false, kRarityRare},
                                                                       {"dragon_egg", true, kRarityEpic},
                                                                       {"potion", false, kRarityCommon}}) {
      // A non-fatal check, because the ASSERT_ macros of gtest return from the enclosing function
      // and cannot be used in a constructor.
      EXPECT_TRUE(ItemRegistry::insert_id(registry, next, name, block, rarity));
    }
    // The registry is moved into the shared handle once it is filled, so later insertions into the
    // local variable would not reach the fixture.
    assets.item_registry = Shared<ItemRegistry>::make(std::move(registry));

    // The nullopt leaves the entry without attribute effects: it can produce an enchantment line
    // but no modifier lines.
    const auto entry = [](std::string_view key, std::int32_t max_level) {
      return EnchantmentTooltipEntry{translate_component(key), max_level, std::nullopt};
    };
    enchantments.entries.emplace("voxelmoor:sharpness", entry("enchantment.voxelmoor.sharpness", 5));
    enchantments.entries.emplace("voxelmoor:unbreaking", entry("enchantment.voxelmoor.unbreaking", 3));
    enchantments.entries.emplace("voxelmoor:mending", entry("enchantment.voxelmoor.mending", 1));
    enchantments.entries.emplace("voxelmoor:binding_curse", entry("enchantment.voxelmoor.binding_curse", 1));
    // An int array cannot be read as a text component. An item carrying this enchantment gets no
    // line for it, while its other enchantments are still listed.
    enchantments.entries.emplace("voxelmoor:broken", EnchantmentTooltipEntry{NbtTag(NbtIntArray{1}), 1, std::nullopt});
    // Unbreaking is known but not part of this order, which lets a test show that such
    // enchantments come after the ordered ones instead of being lost.
    enchantments.tooltip_order = {"voxelmoor:binding_curse", "voxelmoor:mending", "voxelmoor:sharpness"};
    enchantments.curses = {"voxelmoor:binding_curse"};
  }

  // Adds an enchantment with attribute effects parsed from JSON. The ASSERT needs a void function
  // and leaves only this one: after a parse failure the calling test goes on without the
  // enchantment. The emplace keeps an existing entry, so adding an id that is already present
  // changes nothing.
  void add_attribute_enchantment(std::string_view id, std::string_view document) {
    auto attributes = enchantment_json::parse_attributes(nlohmann::json::parse(document));
    ASSERT_TRUE(attributes) << attributes.error().to_string();
    enchantments.entries.emplace(std::string(id),
                                 EnchantmentTooltipEntry{translate_component(id), 3, std::move(*attributes)});
  }

  // Builds the whole tooltip, name line first. The result is empty only when the tooltip as a
  // whole is hidden, since a name that cannot be shown still leaves a blank line.
  Lines lines(std::string id, NbtTag components = Compound{}) const {
    return describe(attribute_tooltip::build_item_tooltip(stack_of(std::move(id), std::move(components)), assets,
                                                          enchantments, base));
  }
  // Builds the attribute section alone, without a name line. When there is something to show, the
  // result starts with the blank line that separates the first group from what precedes it.
  Lines attribute_lines(std::string id, NbtTag components = Compound{}) const {
    return describe(attribute_tooltip::attribute_modifier_lines(stack_of(std::move(id), std::move(components)), assets,
                                                                enchantments, base));
  }
};

constexpr const char* kWhite = "FFFFFF";

// The expected-side twin of run_text. Each character of flags gets its own bar, so "Edge" in white
// with "i" gives "Edge|FFFFFF|i"; a colour of "-" matches a run without colour.
std::string run(std::string_view text, std::string_view colour, std::string_view flags = "") {
  std::string out = std::string(text) + "|" + std::string(colour);
  for (const char flag : flags) out += std::string("|") + flag;
  return out;
}

// Name line and hiding.

TEST(ItemTooltip, HideTooltipNeedsANonZeroNumber) {
  const Tooltips t;
  struct Case {
    NbtTag value;
    bool hidden;
  };
  // The results fit a value cut down to a whole number before the test against zero: 1.5 becomes 1
  // and hides the tooltip, 0.5 becomes 0 and does not. A string does not count as a number, even
  // when it spells one.
  for (const auto& [value, hidden] : std::vector<Case>{
           {byte(1), true}, {NbtTag(1.5), true}, {NbtTag(0.5f), false}, {str("1"), false}, {byte(0), false}}) {
    const Lines lines =
        t.lines("voxelmoor:stone", Compound{{"voxelmoor:tooltip_display", Compound{{"hide_tooltip", value}}}});
    // A hidden tooltip has no lines at all, not even the name. The tag type is printed on failure
    // because the cases differ mainly in that.
    EXPECT_EQ(lines.empty(), hidden) << static_cast<int>(value.id());
    if (!hidden) {
      EXPECT_EQ(lines, (Lines{{run("block.voxelmoor.stone", kWhite)}}));
    }
  }
}

TEST(ItemTooltip, HiddenComponentsCompareWithoutTheDefaultNamespace) {
  const auto display = [](std::vector<NbtTag> entries) {
    return NbtTag(Compound{{"hidden_components", list_of(std::move(entries))}});
  };
  struct Case {
    NbtTag display;
    std::string_view component;
    bool hidden;
  };
  // The default namespace is dropped on both sides before comparing, so either side may leave it
  // out; another namespace or different letter case is no match. An unreadable entry is skipped
  // and the search goes on, as the lone surrogate before the lore entry shows. A bare string in
  // place of the list hides nothing.
  const std::vector<Case> cases = {
      {display({str("potion_contents")}), "voxelmoor:potion_contents", true},
      {display({str("voxelmoor:potion_contents")}), "voxelmoor:potion_contents", true},
      {display({str("voxelmoor:potion_contents")}), "potion_contents", true},
      {display({str("other:potion_contents")}), "voxelmoor:potion_contents", false},
      {display({str("Potion_Contents")}), "voxelmoor:potion_contents", false},
      {display({integer(3)}), "voxelmoor:lore", false},
      {display({lone_surrogate(), str("voxelmoor:lore")}), "voxelmoor:lore", true},
      {Compound{{"hidden_components", str("voxelmoor:lore")}}, "voxelmoor:lore", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(attribute_tooltip::is_tooltip_component_hidden(&c.display, c.component), c.hidden) << c.component;
  }
  // A null pointer stands for a stack without a display component, and then nothing is hidden.
  EXPECT_FALSE(attribute_tooltip::is_tooltip_component_hidden(nullptr, "voxelmoor:lore"));
}

TEST(ItemTooltip, NameColourFollowsRarityAndEnchantments) {
  const NbtTag enchanted = Compound{{"sharpness", integer(1)}};
  struct Case {
    std::string id;
    NbtTag components;
    std::string_view colour;
  };
  // Being enchanted lifts uncommon (FFFF55) to rare (55FFFF) and leaves epic (FF55FF) alone; an
  // empty enchantment map or stored enchantments have no such effect. A "!" marker removes the
  // item's own rarity and leaves it common, unless the stack also carries a rarity, which then
  // wins. An unknown name or a value of the wrong type is ignored, so the registry's rarity stays.
  const std::vector<Case> cases = {
      {"voxelmoor:diamond_sword", Compound{}, "FFFFFF"},
      {"voxelmoor:enchanted_book", Compound{}, "FFFF55"},
      {"voxelmoor:heart_of_the_sea", Compound{}, "55FFFF"},
      {"voxelmoor:dragon_egg", Compound{}, "FF55FF"},
      {"voxelmoor:unknown", Compound{}, "FFFFFF"},
      {"voxelmoor:enchanted_book", Compound{{"voxelmoor:enchantments", enchanted}}, "55FFFF"},
      {"voxelmoor:dragon_egg", Compound{{"voxelmoor:enchantments", enchanted}}, "FF55FF"},
      {"voxelmoor:diamond_sword", Compound{{"voxelmoor:enchantments", Compound{}}}, "FFFFFF"},
      {"voxelmoor:enchanted_book", Compound{{"voxelmoor:stored_enchantments", enchanted}}, "FFFF55"},
      {"voxelmoor:diamond_sword", Compound{{"voxelmoor:rarity", str("epic")}}, "FF55FF"},
      {"voxelmoor:dragon_egg", Compound{{"!voxelmoor:rarity", Compound{}}}, "FFFFFF"},
      {"voxelmoor:dragon_egg", Compound{{"!voxelmoor:rarity", Compound{}}, {"voxelmoor:rarity", str("rare")}},
       "55FFFF"},
      {"voxelmoor:dragon_egg", Compound{{"voxelmoor:rarity", str("legendary")}}, "FF55FF"},
      {"voxelmoor:dragon_egg", Compound{{"voxelmoor:rarity", integer(0)}}, "FF55FF"},
  };
  const Tooltips t;
  for (const Case& c : cases) {
    const Lines lines = t.lines(c.id, c.components);
    // Both checks are fatal because the comparison below indexes the first run of the first line.
    ASSERT_FALSE(lines.empty());
    ASSERT_FALSE(lines[0].empty()) << c.id;
    // Takes the six hex digits after the first bar, so "Diamond Sword|FFFFFF" gives "FFFFFF". This
    // works as long as the name itself contains no bar.
    EXPECT_EQ(lines[0][0].substr(lines[0][0].find('|') + 1, 6), c.colour) << c.id << " " << lines[0][0];
  }
  // Without an item registry everything is common and named by its id.
  Tooltips bare;
  // Dropping the registry also loses the block flag, so the dragon egg is looked up under an
  // "item." key here, and its epic colour turns to white.
  bare.assets.item_registry = {};
  EXPECT_EQ(bare.lines("voxelmoor:dragon_egg")[0], std::vector<std::string>{run("item.voxelmoor.dragon_egg", kWhite)});
}

TEST(ItemTooltip, NameRules) {
  const Tooltips t;
  const NbtTag custom = Compound{{"text", str("Edge")}};
  struct Case {
    std::string id;
    NbtTag components;
    // The runs of the name line. An empty vector means that the line is there but blank.
    std::vector<std::string> name;
  };
  // A custom name is italic and keeps the rarity colour; an item name is upright. An unreadable
  // custom name blanks the line instead of falling back to the default name. For potion items the
  // "strong_" or "long_" prefix is cut before the key is built, so "long_poison" on a splash
  // potion ends in "splash_potion.effect.poison". A custom name inside the contents takes the
  // potion's place in the key, and a missing or non-string potion gives "empty".
  const std::vector<Case> cases = {
      {"voxelmoor:diamond_sword", Compound{}, {run("Diamond Sword", kWhite)}},
      {"voxelmoor:stone", Compound{}, {run("block.voxelmoor.stone", kWhite)}},
      {"other:thing", Compound{}, {run("item.other.thing", kWhite)}},
      {"voxelmoor:diamond_sword", Compound{{"voxelmoor:custom_name", custom}}, {run("Edge", kWhite, "i")}},
      {"voxelmoor:dragon_egg", Compound{{"voxelmoor:custom_name", str("Egg")}}, {run("Egg", "FF55FF", "i")}},
      {"voxelmoor:diamond_sword", Compound{{"voxelmoor:item_name", custom}}, {run("Edge", kWhite)}},
      {"voxelmoor:diamond_sword", Compound{{"voxelmoor:custom_name", NbtTag(NbtIntArray{})}}, {}},
      {"voxelmoor:diamond_sword", Compound{{"!voxelmoor:item_name", Compound{}}}, {}},
      {"voxelmoor:diamond_sword",
       Compound{{"!voxelmoor:item_name", Compound{}}, {"voxelmoor:item_name", custom}},
       {run("Edge", kWhite)}},
      // Potion items are named by their potion; an item name is not consulted.
      {"voxelmoor:potion",
       Compound{{"voxelmoor:potion_contents", Compound{{"potion", str("voxelmoor:strong_swiftness")}}},
                {"voxelmoor:item_name", custom}},
       {run("item.voxelmoor.potion.effect.swiftness", kWhite)}},
      {"voxelmoor:potion", Compound{}, {run("item.voxelmoor.potion.effect.empty", kWhite)}},
      {"voxelmoor:splash_potion",
       Compound{{"voxelmoor:potion_contents", str("long_poison")}},
       {run("item.voxelmoor.splash_potion.effect.poison", kWhite)}},
      {"voxelmoor:tipped_arrow",
       Compound{{"voxelmoor:potion_contents", Compound{{"custom_name", str("brew")}}}},
       {run("item.voxelmoor.tipped_arrow.effect.brew", kWhite)}},
      {"voxelmoor:lingering_potion",
       Compound{{"voxelmoor:potion_contents", Compound{{"potion", integer(4)}}}},
       {run("item.voxelmoor.lingering_potion.effect.empty", kWhite)}},
  };
  for (const Case& c : cases) {
    const Lines lines = t.lines(c.id, c.components);
    ASSERT_FALSE(lines.empty()) << c.id;
    EXPECT_EQ(lines[0], c.name) << c.id;
  }
}

TEST(ItemTooltip, BlankNameLineKeepsTheOtherSections) {
  const Tooltips t;
  // With the item name removed and no replacement given, the first line stays as an empty one.
  // Code that treats the first line as the name therefore still finds the lore at index 1.
  const Lines lines = t.lines(
      "voxelmoor:stone", Compound{{"!voxelmoor:item_name", Compound{}}, {"voxelmoor:lore", list_of({str("old")})}});
  // The extra parentheses around the expected value are needed because the preprocessor splits
  // macro arguments at commas inside braces.
  EXPECT_EQ(lines, (Lines{{}, {run("old", "AA00AA", "i")}}));
}

// Enchantments and lore.

TEST(ItemTooltip, EnchantmentLinesInTooltipOrder) {
  const Tooltips t;
  // Sharpness appears twice, with and without the default namespace, and must give a single line,
  // here with level 5. The unknown "other:thing" and the entry whose description cannot be read
  // give none.
  const NbtTag enchantments =
      Compound{{"unbreaking", integer(3)},      {"voxelmoor:sharpness", integer(4)}, {"mending", integer(1)},
               {"sharpness", integer(5)},       {"binding_curse", integer(2)},       {"other:thing", integer(1)},
               {"voxelmoor:broken", integer(1)}};
  const Lines lines = t.lines("voxelmoor:stone", Compound{{"voxelmoor:enchantments", enchantments}});
  // The level is a run of its own that begins with a space. It is left out for Mending, which is
  // at level 1 with a maximum of 1, but shown for the curse, which is at level 2 despite the same
  // maximum. The curse alone is red. Any enchantment turns the common stone's name to the rare
  // colour.
  EXPECT_EQ(lines, (Lines{{run("block.voxelmoor.stone", "55FFFF")},
                          {run("Curse of Binding", "FF5555"), run(" II", "FF5555")},
                          {run("Mending", "AAAAAA")},
                          {run("Sharpness", "AAAAAA"), run(" V", "AAAAAA")},
                          {run("enchantment.voxelmoor.unbreaking", "AAAAAA"), run(" enchantment.level.3", "AAAAAA")}}));
}

TEST(ItemTooltip, EnchantmentLevelsOutsideOneTo255AreDropped) {
  const Tooltips t;
  struct Case {
    NbtTag level;
    std::vector<std::string> line;
  };
  // Numbers of other types are converted before the range check. The 64-bit value 0x100000001
  // keeps only its low 32 bits and becomes level 1, and 2.9 is cut to 2. The "I" also shows that
  // level 1 is written out when the maximum is above 1. A string is not converted.
  const std::vector<Case> cases = {
      {integer(0), {}},
      {integer(256), {}},
      {integer(-1), {}},
      {str("5"), {}},
      {integer(255), {run("Sharpness", "AAAAAA"), run(" enchantment.level.255", "AAAAAA")}},
      {NbtTag(std::int64_t{0x100000001}), {run("Sharpness", "AAAAAA"), run(" I", "AAAAAA")}},
      {NbtTag(2.9), {run("Sharpness", "AAAAAA"), run(" II", "AAAAAA")}},
  };
  for (const Case& c : cases) {
    const Lines lines =
        t.lines("voxelmoor:stone",
                Compound{{"voxelmoor:enchantments", Compound{{"sharpness", c.level}, {"unbreaking", integer(0)}}}});
    // Unbreaking at level 0 is dropped in each case, so the tooltip holds the name alone or the
    // name plus the Sharpness line. The check is fatal because the second line is indexed next.
    ASSERT_EQ(lines.size(), c.line.empty() ? 1u : 2u);
    if (!c.line.empty()) {
      EXPECT_EQ(lines[1], c.line);
    }
  }
}

TEST(ItemTooltip, StoredEnchantmentsComeFirstAndEachSectionCanBeHidden) {
  const Tooltips t;
  const NbtTag both = Compound{{"voxelmoor:enchantments", Compound{{"mending", integer(1)}}},
                               {"voxelmoor:stored_enchantments", Compound{{"sharpness", integer(2)}}}};
  // The stored enchantments are listed first although they come second in the component map, so
  // the order belongs to the tooltip and not to the data.
  const Lines shown = t.lines("voxelmoor:enchanted_book", both);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[1][0], run("Sharpness", "AAAAAA"));
  EXPECT_EQ(shown[2][0], run("Mending", "AAAAAA"));

  Compound hidden;
  hidden.put("voxelmoor:enchantments", Compound{{"mending", integer(1)}});
  hidden.put("voxelmoor:stored_enchantments", Compound{{"sharpness", integer(2)}});
  // Hiding one of the two components must leave the other section in place, and the name is
  // matched without its namespace.
  hidden.put("voxelmoor:tooltip_display", Compound{{"hidden_components", list_of({str("stored_enchantments")})}});
  const Lines partial = t.lines("voxelmoor:enchanted_book", hidden);
  ASSERT_EQ(partial.size(), 2u);
  EXPECT_EQ(partial[1][0], run("Mending", "AAAAAA"));
}

TEST(ItemTooltip, LoreIsCappedAndUnreadableEntriesStillCount) {
  const Tooltips t;
  // Entries of a mixed list, each wrapped in a compound under the empty name.
  std::vector<NbtTag> entries;
  entries.push_back(Compound{{"", NbtTag(NbtIntArray{})}});  // rejected: no line, but one of the 256
  // Together with the rejected entry this makes 300, well over the limit.
  for (int i = 1; i < 300; ++i) entries.push_back(Compound{{"", str(std::to_string(i))}});
  const Lines lines = t.lines("voxelmoor:stone", Compound{{"voxelmoor:lore", testing::list(TagId::Compound, entries)}});
  // One name line plus 255 lore lines: the first 256 entries are read, and entry 0 among them
  // yields nothing.
  ASSERT_EQ(lines.size(), 1u + 255u);
  EXPECT_EQ(lines[1], std::vector<std::string>{run("1", "AA00AA", "i")});
  // Ending at "255" proves that the limit counts entries read. Had it counted lines produced, the
  // last one would be "256".
  EXPECT_EQ(lines.back(), std::vector<std::string>{run("255", "AA00AA", "i")});
  // A lore line's own style overrides the base style.
  const Lines styled =
      t.lines("voxelmoor:stone",
              Compound{{"voxelmoor:lore",
                        list_of({Compound{{"text", str("x")}, {"italic", byte(0)}, {"color", str("red")}}})}});
  // The explicit italic of 0 switches the default slant off, which is why no "i" flag follows the
  // colour.
  EXPECT_EQ(styled[1], std::vector<std::string>{run("x", "FF5555")});
}

TEST(ItemTooltip, TranslateWithArgsFillsTwoArguments) {
  GuiAssets assets;
  // Numbered placeholders may reorder the arguments, so "%2$s, %1$s" with a and b gives "b, a". An
  // index beyond the second argument or a placeholder other than %s makes the template come back
  // untouched: in "%d %s" even the valid %s is not filled. A key without a translation is returned
  // as it stands.
  assets.language_table = {
      {"both", "%s and %s"}, {"swapped", "%2$s, %1$s"}, {"third", "%3$s!"}, {"percent", "%s%% %s"}, {"bad", "%d %s"}};
  struct Case {
    std::string_view key, expected;
  };
  for (const Case c : {Case{"both", "a and b"}, Case{"swapped", "b, a"}, Case{"third", "%3$s!"},
                       Case{"percent", "a% b"}, Case{"bad", "%d %s"}, Case{"missing.key", "missing.key"}}) {
    EXPECT_EQ(attribute_tooltip::translate_with_args(assets, c.key, "a", "b"), c.expected) << c.key;
  }
}

// Potion contents.

NbtTag potion(std::string_view id) { return Compound{{"voxelmoor:potion_contents", Compound{{"potion", str(id)}}}}; }

// Contents without a potion id, so the effect lines can come only from the given list.
NbtTag custom_effects(std::vector<NbtTag> effects) {
  return Compound{{"voxelmoor:potion_contents", Compound{{"custom_effects", list_of(std::move(effects))}}}};
}

// Duration is in ticks, 20 to the second, and the amplifier counts from zero: 0 shows no level and
// 3 shows "IV". Both are passed as tags so that tests can give them a wrong type.
NbtTag effect(std::string_view id, NbtTag duration, NbtTag amplifier = integer(0)) {
  return Compound{{"id", str(id)}, {"duration", std::move(duration)}, {"amplifier", std::move(amplifier)}};
}

// The lines after the name line.
Lines section(const Tooltips& t, std::string id, NbtTag components) {
  Lines lines = t.lines(std::move(id), std::move(components));
  // Erasing from an empty vector is undefined, hence the guard. It also means that a fully hidden
  // tooltip and one with just a name both come back empty.
  if (!lines.empty()) lines.erase(lines.begin());
  return lines;
}

TEST(PotionTooltip, StrongSlownessWithItsAttributeBlock) {
  const Tooltips t;
  // The effect text is filled in two steps: "Slowness" and "IV" go into "%s %s", and that result
  // with "00:20" goes into "%s (%s)". Amplifier 3 selects the key potion.potency.3. Harmful
  // effects and attribute losses are red, helpful ones blue, and a blank line and a heading
  // separate the attribute block.
  EXPECT_EQ(section(t, "voxelmoor:potion", potion("voxelmoor:strong_slowness")),
            (Lines{{run("Slowness IV (00:20)", "FF5555")},
                   {},
                   {run("When Applied:", "AA00AA")},
                   {run("-60% Speed", "FF5555")}}));
  // Any item may carry contents; the attribute key falls back to itself when untranslated.
  EXPECT_EQ(
      section(t, "voxelmoor:stick", Compound{{"voxelmoor:potion_contents", str("swiftness")}}),
      (Lines{{run("Speed (03:00)", "5555FF")}, {}, {run("When Applied:", "AA00AA")}, {run("+20% Speed", "5555FF")}}));
  // Each effect has its own colour within the same potion. Resistance changes no attribute, so the
  // block below lists Slowness alone.
  EXPECT_EQ(section(t, "voxelmoor:potion", potion("turtle_master")),
            (Lines{{run("Slowness IV (00:20)", "FF5555")},
                   {run("effect.voxelmoor.resistance potion.potency.2 (00:20)", "5555FF")},
                   {},
                   {run("When Applied:", "AA00AA")},
                   {run("-60% Speed", "FF5555")}}));
}

TEST(PotionTooltip, DurationsScaleAndFormat) {
  const Tooltips t;
  struct Case {
    std::string id;
    NbtTag components;
    std::string first_line;
  };
  // An explicit scale replaces the one the item type brings along: 3 minutes times 2 gives 6 on a
  // lingering potion, where the default would give 45 seconds.
  Compound doubled;
  doubled.put("voxelmoor:potion_contents", str("swiftness"));
  doubled.put("voxelmoor:potion_duration_scale", NbtTag(2.0f));
  Compound unscaled;
  unscaled.put("voxelmoor:potion_contents", str("swiftness"));
  // The marker removes the default scale of the lingering potion, so the full 3 minutes are shown.
  unscaled.put("!voxelmoor:potion_duration_scale", Compound{});
  // Lingering potions default to a quarter of the duration and tipped arrows to an eighth: 180
  // seconds become 45, and 22.5, which is shown as 22. A duration of 20 ticks or less, or a
  // missing one, shows no time at all, while 21 ticks show "00:01". -1 means infinite. An
  // amplifier of 256 is displayed like 0.
  const std::vector<Case> cases = {
      {"voxelmoor:lingering_potion", potion("swiftness"), "Speed (00:45)"},
      {"voxelmoor:tipped_arrow", potion("swiftness"), "Speed (00:22)"},
      {"voxelmoor:lingering_potion", doubled, "Speed (06:00)"},
      {"voxelmoor:lingering_potion", unscaled, "Speed (03:00)"},
      {"voxelmoor:potion", potion("healing"), "effect.voxelmoor.instant_health"},
      {"voxelmoor:potion", custom_effects({effect("speed", integer(20))}), "Speed"},
      {"voxelmoor:potion", custom_effects({effect("speed", integer(21))}), "Speed (00:01)"},
      {"voxelmoor:potion", custom_effects({effect("voxelmoor:speed", integer(-1))}), "Speed (**:**)"},
      {"voxelmoor:potion", custom_effects({effect("speed", integer(72000))}), "Speed (01:00:00)"},
      {"voxelmoor:potion", custom_effects({effect("speed", integer(100), integer(256))}), "Speed (00:05)"},
      {"voxelmoor:potion", custom_effects({effect("speed", integer(100), integer(3))}), "Speed IV (00:05)"},
      {"voxelmoor:potion", custom_effects({Compound{{"id", str("speed")}}}), "Speed"},
  };
  for (const Case& c : cases) {
    const Lines lines = section(t, c.id, c.components);
    ASSERT_FALSE(lines.empty()) << c.first_line;
    EXPECT_EQ(lines[0], std::vector<std::string>{run(c.first_line, "5555FF")}) << c.first_line;
  }
  // The formatter itself writes out even a zero duration; leaving short times away is decided by
  // the code that builds the effect line.
  EXPECT_EQ(attribute_tooltip::duration_text(0), "00:00");
  // Partial seconds are cut off: 71999 ticks are 3599.95 seconds and stay at 59:59. The hours
  // field appears one tick later, at 72000.
  EXPECT_EQ(attribute_tooltip::duration_text(71999), "59:59");
  // The sum is 224580 ticks, or 11229 seconds: 3 hours, 7 minutes and 9 seconds.
  EXPECT_EQ(attribute_tooltip::duration_text(72000 * 3 + 1200 * 7 + 20 * 9), "03:07:09");
}

TEST(PotionTooltip, EmptyAndAbsentSections) {
  const Tooltips t;
  // A potion without the component still has empty contents by default and says so, while a stick
  // without it shows nothing. Removing the component with a marker takes the default away, and the
  // line with it.
  EXPECT_EQ(section(t, "voxelmoor:potion", Compound{}), (Lines{{run("No Effects", "AAAAAA")}}));
  EXPECT_EQ(section(t, "voxelmoor:potion", potion("water")), (Lines{{run("No Effects", "AAAAAA")}}));
  EXPECT_EQ(section(t, "voxelmoor:potion", Compound{{"voxelmoor:potion_contents", Compound{}}}),
            (Lines{{run("No Effects", "AAAAAA")}}));
  EXPECT_EQ(section(t, "voxelmoor:potion", Compound{{"!voxelmoor:potion_contents", Compound{}}}), Lines{});
  EXPECT_EQ(section(t, "voxelmoor:stick", Compound{}), Lines{});
  Compound hidden;
  hidden.put("voxelmoor:potion_contents", str("swiftness"));
  hidden.put("voxelmoor:tooltip_display", Compound{{"hidden_components", list_of({str("potion_contents")})}});
  EXPECT_EQ(section(t, "voxelmoor:potion", hidden), Lines{});
}

TEST(PotionTooltip, UnreadableContentsDropTheWholeSection) {
  const Tooltips t;
  Compound bad_scale;
  bad_scale.put("voxelmoor:potion_contents", str("swiftness"));
  bad_scale.put("voxelmoor:potion_duration_scale", str("2"));
  // One bad part discards everything: the unknown "flying" effect also takes the valid speed
  // effect before it. A "long_" prefix is accepted only for potions that have such a variant, so
  // long_luck and long_water fail. A missing duration is tolerated elsewhere, but one of the wrong
  // type is not. Not even the "No Effects" line remains.
  const std::vector<NbtTag> cases = {
      potion("voxelmoor:long_luck"),
      potion("voxelmoor:foo"),
      potion("other:swiftness"),
      potion("long_water"),
      Compound{{"voxelmoor:potion_contents", integer(1)}},
      Compound{{"voxelmoor:potion_contents", Compound{{"potion", integer(1)}}}},
      Compound{{"voxelmoor:potion_contents", Compound{{"potion", lone_surrogate()}}}},
      Compound{{"voxelmoor:potion_contents", Compound{{"custom_effects", str("speed")}}}},
      custom_effects({effect("speed", integer(100)), effect("flying", integer(100))}),
      custom_effects({Compound{{"duration", integer(5)}}}),
      custom_effects({effect("speed", str("100"))}),
      custom_effects({effect("speed", integer(100), str("1"))}),
      bad_scale,
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(section(t, "voxelmoor:potion", cases[i]), Lines{}) << i;
  }
}

// Attribute modifiers.

TEST(AttributeTooltip, DiamondSwordWithAndWithoutBaseValues) {
  Tooltips t;
  // Known base values, with attack damage 1 and attack speed 4. The sword's +6 and -2.4 are added
  // to them, giving 7 and 1.6. Such totals are green and start with a space in place of a sign.
  t.base = {true, 1.0, 4.0};
  EXPECT_EQ(t.attribute_lines("voxelmoor:diamond_sword"), (Lines{{},
                                                                 {run("When in Main Hand:", "AAAAAA")},
                                                                 {run(" 7 Attack Damage", "00AA00")},
                                                                 {run(" 1.6 Attack Speed", "00AA00")}}));
  // Back to unknown base values, so the same two modifiers appear as signed changes, blue for a
  // gain and red for a loss.
  t.base = {};
  EXPECT_EQ(t.attribute_lines("voxelmoor:diamond_sword"), (Lines{{},
                                                                 {run("When in Main Hand:", "AAAAAA")},
                                                                 {run("+6 Attack Damage", "5555FF")},
                                                                 {run("-2.4 Attack Speed", "FF5555")}}));
  // A golden hoe's damage is 0: no line unless the base values are known.
  const Lines hoe = t.attribute_lines("voxelmoor:golden_hoe");
  // Blank line, heading and attack speed. The minus sign checked next confirms that the remaining
  // line is the speed penalty and not the damage.
  ASSERT_EQ(hoe.size(), 3u);
  EXPECT_EQ(hoe[2][0].substr(0, 1), "-");
  t.base = {true, 1.0, 4.0};
  // With a base of 1 the modifier of 0 gives a total of 1, and a total is shown even when the item
  // adds nothing.
  EXPECT_EQ(t.attribute_lines("voxelmoor:golden_hoe")[2], std::vector<std::string>{run(" 1 Attack Damage", "00AA00")});
}

TEST(AttributeTooltip, ArmourLines) {
  const Tooltips t;
  // Knockback resistance is stored as 0.1 but shown multiplied by ten, hence "+1".
  EXPECT_EQ(t.attribute_lines("voxelmoor:netherite_chestplate"),
            (Lines{{},
                   {run("item.modifiers.chest", "AAAAAA")},
                   {run("+8 Armor", "5555FF")},
                   {run("+3 attribute.name.armor_toughness", "5555FF")},
                   {run("+1 attribute.name.knockback_resistance", "5555FF")}}));
  // Iron armour has a toughness modifier of 0, which is in the built-in list but gives no line.
  EXPECT_EQ(t.attribute_lines("voxelmoor:iron_chestplate"),
            (Lines{{}, {run("item.modifiers.chest", "AAAAAA")}, {run("+6 Armor", "5555FF")}}));
  // The stack's own list replaces the built-in modifiers; a removal marker removes them.
  EXPECT_EQ(t.attribute_lines("voxelmoor:iron_chestplate", Compound{{"voxelmoor:attribute_modifiers", Compound{}}}),
            Lines{});
  EXPECT_EQ(t.attribute_lines("voxelmoor:iron_chestplate", Compound{{"!voxelmoor:attribute_modifiers", Compound{}}}),
            Lines{});
  // The whole section can be hidden from the tooltip.
  const Lines hidden = t.lines(
      "voxelmoor:iron_chestplate",
      Compound{{"voxelmoor:tooltip_display", Compound{{"hidden_components", list_of({str("attribute_modifiers")})}}}});
  // Only the name line is left; without the display component the armour lines would follow it.
  EXPECT_EQ(hidden.size(), 1u);
}

// Builds a complete entry without a slot, which the parser reads as "any". The amount is stored as
// a double, so NaN and infinity can be passed through as well.
NbtTag modifier(std::string_view type, double amount, std::string_view operation = "add_value") {
  return Compound{
      {"type", str(type)}, {"id", str("voxelmoor:x")}, {"amount", NbtTag(amount)}, {"operation", str(operation)}};
}

// Takes the entry by value, so a shared one such as plain is not altered by the cases built on it.
// The entry must be a compound, as the result of get_if is used without a check. The key is
// appended without looking for an existing one.
NbtTag with(NbtTag entry, std::string_view key, NbtTag value) {
  entry.get_if<NbtCompound>()->entries.push_back(NbtEntry{tarn::from_str(key), std::move(value)});
  return entry;
}

TEST(AttributeTooltip, ParsingModifierEntries) {
  const NbtTag nan = modifier("luck", std::numeric_limits<double>::quiet_NaN());
  const NbtTag plain = modifier("voxelmoor:luck", 1);
  struct Case {
    NbtTag entry;
    bool accepted;
  };
  // Type, id, amount and operation must all be present and valid, and the amount must be a finite
  // number. Attributes outside the default namespace are refused. A display compound with an
  // unknown type, or an override without a value, rejects the entry, while a display that is not a
  // compound is ignored.
  const std::vector<Case> cases = {
      {plain, true},
      {modifier("luck", 1), true},
      {modifier("other:luck", 1), false},
      {nan, false},
      {modifier("luck", std::numeric_limits<double>::infinity()), false},
      {Compound{{"type", str("luck")}, {"id", str("x")}, {"amount", integer(1)}}, false},
      {Compound{{"type", str("luck")}, {"amount", integer(1)}, {"operation", str("add_value")}}, false},
      {Compound{{"type", str("luck")}, {"id", str("x")}, {"amount", str("1")}, {"operation", str("add_value")}}, false},
      {modifier("luck", 1, "multiply"), false},
      {with(plain, "display", Compound{{"type", str("sparkly")}}), false},
      {with(plain, "display", Compound{{"type", str("override")}}), false},
      {with(plain, "display", str("hidden")), true},
      {str("luck"), false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(attribute_tooltip::parse_attribute_modifier(cases[i].entry).has_value(), cases[i].accepted) << i;
  }
  const auto parsed = attribute_tooltip::parse_attribute_modifier(Compound{{"type", str("voxelmoor:max_health")},
                                                                           {"id", str("other:bonus")},
                                                                           {"amount", NbtTag(2.5f)},
                                                                           {"operation", str("add_multiplied_total")},
                                                                           {"slot", str("legs")}});
  ASSERT_TRUE(parsed);
  // The default namespace is cut from the attribute, whereas the id below is kept as written.
  EXPECT_EQ(parsed->attribute, "max_health");
  EXPECT_EQ(parsed->id, "other:bonus");
  EXPECT_EQ(parsed->slot, "legs");
  // 2.5 is exact in both float and double, so plain equality holds after widening.
  EXPECT_EQ(parsed->amount, 2.5);
  EXPECT_EQ(parsed->operation, AttributeOperation::AddMultipliedTotal);
  EXPECT_EQ(attribute_tooltip::parse_attribute_modifier(plain)->slot, "any");
}

TEST(AttributeTooltip, ListedModifiersByGroupAndStyle) {
  const Tooltips t;
  const auto listed = [](std::vector<NbtTag> entries) {
    return NbtTag(Compound{{"voxelmoor:attribute_modifiers", list_of(std::move(entries))}});
  };
  // Groups follow a fixed slot order (any, main hand, feet) whatever the list order, and entries
  // keep their list order inside a group. The slot "Hand" is not recognised, so that entry
  // vanishes while the rest stay. Colour follows the attribute's meaning: more burning time is
  // red, less fall damage is blue, and scale is neutral grey. 0.15 in a multiplying operation
  // becomes 15%.
  EXPECT_EQ(t.attribute_lines(
                "voxelmoor:stick",
                listed({with(modifier("voxelmoor:movement_speed", 0.15, "add_multiplied_total"), "slot", str("feet")),
                        with(modifier("luck", 2), "slot", str("Hand")), modifier("burning_time", 1),
                        modifier("scale", 1), modifier("fall_damage_multiplier", -1), modifier("luck", -0.125),
                        with(modifier("luck", 5), "slot", str("mainhand"))})),
            (Lines{{},
                   {run("item.modifiers.any", "AAAAAA")},
                   {run("+1 attribute.name.burning_time", "FF5555")},
                   {run("+1 attribute.name.scale", "AAAAAA")},
                   {run("-1 attribute.name.fall_damage_multiplier", "5555FF")},
                   {run("-0.13 attribute.name.luck", "FF5555")},
                   {},
                   {run("When in Main Hand:", "AAAAAA")},
                   {run("+5 attribute.name.luck", "5555FF")},
                   {},
                   {run("item.modifiers.feet", "AAAAAA")},
                   {run("+15% Speed", "5555FF")}}));
  // A hidden modifier starts no group; a zero one shows its heading alone; an override is uncoloured.
  EXPECT_EQ(
      t.attribute_lines(
          "voxelmoor:stick",
          listed({with(with(modifier("luck", 1), "slot", str("head")), "display", Compound{{"type", str("hidden")}}),
                  with(modifier("luck", 0), "slot", str("legs")),
                  with(with(modifier("luck", 1), "slot", str("body")), "display",
                       Compound{{"type", str("override")}, {"value", str("Lucky")}}),
                  with(with(modifier("luck", 1), "slot", str("body")), "display",
                       Compound{{"type", str("override")}, {"value", NbtTag(NbtIntArray{})}})})),
      (Lines{{},
             {run("item.modifiers.legs", "AAAAAA")},
             {},
             {run("item.modifiers.body", "AAAAAA")},
             {run("Lucky", "-")}}));
}

TEST(AttributeTooltip, NumberText) {
  // At most two decimals are kept and trailing zeros dropped, but the zero in "10" is not a
  // decimal and must survive. Halves go away from zero: 0.125 gives 0.13 and -0.125 gives -0.13.
  // The float 1.6 widened to double still reads "1.6". 1e20 is beyond a 64-bit integer and is
  // written without an exponent.
  struct Case {
    double value;
    std::string text;
  };
  for (const Case& c :
       std::vector<Case>{Case{7, "7"}, Case{1.6, "1.6"}, Case{0.1, "0.1"}, Case{1.6000000953674316, "1.6"},
                         Case{0.125, "0.13"}, Case{-0.125, "-0.13"}, Case{0.004, "0"}, Case{1234.5, "1234.5"},
                         Case{10, "10"}, Case{100.05, "100.05"}, Case{1e20, "1" + std::string(20, '0')}}) {
    EXPECT_EQ(attribute_tooltip::modifier_number_text(c.value), c.text) << c.value;
  }
}

// Built-in and enchantment modifiers.

std::vector<std::string> described(const std::vector<TooltipModifier>& modifiers) {
  // Writes each modifier as attribute, id, slot, amount and operation number, where op0 adds a
  // value and op1 multiplies the base. Amounts pass through the two-decimal formatter, so small
  // differences are invisible in this form and exact values need a check of their own.
  std::vector<std::string> out;
  for (const TooltipModifier& m : modifiers) {
    out.push_back(m.attribute + " " + m.id + " " + m.slot + " " + attribute_tooltip::modifier_number_text(m.amount) +
                  " op" + std::to_string(static_cast<int>(m.operation)) + (m.hidden ? " hidden" : ""));
  }
  return out;
}

TEST(BuiltinModifiers, WeaponAndArmourTables) {
  // The inventory's lookup returns an optional attack speed, read here without a check, so the
  // iron sword must have an entry.
  const double iron_speed = *inventory::default_item_modifiers("voxelmoor:iron_sword");
  struct Case {
    std::string_view id;
    std::vector<std::string> modifiers;
  };
  const std::string iron_speed_text = attribute_tooltip::modifier_number_text(iron_speed);
  // Modifiers of 0, such as iron's toughness, are present at this level and disappear only when
  // lines are made. Combinations that do not exist, like turtle or wooden boots, give an empty
  // list, as do a foreign namespace and a bare material name.
  const std::vector<Case> cases = {
      {"voxelmoor:iron_sword",
       {"attack_damage base_attack_damage mainhand 5 op0",
        "attack_speed base_attack_speed mainhand " + iron_speed_text + " op0"}},
      {"voxelmoor:iron_chestplate",
       {"armor armor.chestplate chest 6 op0", "armor_toughness armor.chestplate chest 0 op0"}},
      {"voxelmoor:netherite_boots",
       {"armor armor.boots feet 3 op0", "armor_toughness armor.boots feet 3 op0",
        "knockback_resistance armor.boots feet 0.1 op0"}},
      {"voxelmoor:turtle_helmet", {"armor armor.helmet head 2 op0", "armor_toughness armor.helmet head 0 op0"}},
      {"voxelmoor:turtle_boots", {}},
      {"voxelmoor:wooden_boots", {}},
      {"voxelmoor:leather_nautilus_armor", {}},
      {"voxelmoor:leather_horse_armor", {"armor armor.body body 3 op0", "armor_toughness armor.body body 0 op0"}},
      {"voxelmoor:wolf_armor", {"armor armor.body body 11 op0", "armor_toughness armor.body body 0 op0"}},
      {"voxelmoor:netherite_nautilus_armor",
       {"armor armor.body body 19 op0", "armor_toughness armor.body body 3 op0",
        "knockback_resistance armor.body body 0.1 op0"}},
      {"other:iron_sword", {}},
      {"voxelmoor:stick", {}},
      {"voxelmoor:iron", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(described(attribute_tooltip::builtin_item_modifiers(c.id)), c.modifiers) << c.id;
  // This is the float 0.1 widened to double. The table above would show "0.1" for either value, so
  // the exact one is compared here.
  EXPECT_EQ(attribute_tooltip::builtin_item_modifiers("voxelmoor:netherite_boots")[2].amount, 0.10000000149011612);
  for (const auto& [id, damage] : std::vector<std::pair<std::string_view, double>>{{"voxelmoor:netherite_axe", 9},
                                                                                   {"voxelmoor:stone_axe", 8},
                                                                                   {"voxelmoor:golden_axe", 6},
                                                                                   {"voxelmoor:golden_hoe", 0},
                                                                                   {"voxelmoor:diamond_shovel", 4.5},
                                                                                   {"voxelmoor:copper_pickaxe", 2},
                                                                                   {"voxelmoor:netherite_spear", 4},
                                                                                   {"voxelmoor:trident", 8},
                                                                                   {"voxelmoor:mace", 5}}) {
    const auto modifiers = attribute_tooltip::builtin_item_modifiers(id);
    // Weapons have damage at index 0 and speed at index 1. The golden hoe keeps its damage entry
    // of 0, which is what lets a tooltip with known base values show a total for it.
    ASSERT_EQ(modifiers.size(), 2u) << id;
    EXPECT_EQ(modifiers[0].amount, damage) << id;
  }
}

// Every weapon given an attack damage must have the attack speed the inventory gives it; a gap would
// stop the program the first time its tooltip is shown.
TEST(BuiltinModifiers, EveryWeaponHasItsAttackSpeed) {
  // Seven materials times six kinds plus these two make 44 weapons.
  std::vector<std::string> ids = {"voxelmoor:trident", "voxelmoor:mace"};
  for (const std::string_view material : {"wooden", "golden", "stone", "copper", "iron", "diamond", "netherite"}) {
    for (const std::string_view kind : {"sword", "spear", "shovel", "pickaxe", "hoe", "axe"})
      ids.push_back("voxelmoor:" + std::string(material) + "_" + std::string(kind));
  }
  for (const std::string& id : ids) {
    const auto speed = inventory::default_item_modifiers(id);
    // Fatal, since the optional is dereferenced below.
    ASSERT_TRUE(speed) << id;
    const auto modifiers = attribute_tooltip::builtin_item_modifiers(id);
    ASSERT_EQ(modifiers.size(), 2u) << id;
    EXPECT_EQ(modifiers[1].attribute, "attack_speed");
    EXPECT_EQ(modifiers[1].amount, *speed) << id;
  }
}

TEST(EnchantmentModifiers, EachSlotOnceAndOnlyDefaultNamespaceAttributes) {
  Tooltips t;
  // "feet" is listed twice and must still yield one modifier. The amount is 0.1 at level 1 plus
  // 0.1 for each further level, so level 2 gives 0.2. The second effect belongs to an attribute in
  // another namespace and is left out.
  t.add_attribute_enchantment("voxelmoor:swift", R"({"slots": ["feet", "feet", "legs"], "effects": {"attributes": [
      {"attribute": "voxelmoor:movement_speed", "id": "voxelmoor:swift", "operation": "add_multiplied_base",
       "amount": {"type": "linear", "base": 0.1, "per_level_above_first": 0.1}},
      {"attribute": "other:glow", "id": "voxelmoor:glow", "operation": "add_value", "amount": 1}]}})");
  // The enchantment is written without a namespace and must still find the entry registered as
  // "voxelmoor:swift".
  const auto stack = [](NbtTag level) {
    return stack_of("voxelmoor:iron_boots",
                    Compound{{"voxelmoor:enchantments", Compound{{"swift", std::move(level)}}}});
  };
  // The slot is appended to the modifier id, which keeps the ids for feet and legs apart.
  EXPECT_EQ(described(attribute_tooltip::enchantment_attribute_modifiers(stack(integer(2)), t.enchantments)),
            (std::vector<std::string>{"movement_speed voxelmoor:swift/feet feet 0.2 op1",
                                      "movement_speed voxelmoor:swift/legs legs 0.2 op1"}));
  // Levels outside 1 to 255 give no modifiers, the same range that applies to the enchantment
  // lines.
  EXPECT_TRUE(attribute_tooltip::enchantment_attribute_modifiers(stack(integer(0)), t.enchantments).empty());
  EXPECT_TRUE(attribute_tooltip::enchantment_attribute_modifiers(stack(integer(-3)), t.enchantments).empty());
  EXPECT_TRUE(attribute_tooltip::enchantment_attribute_modifiers(stack(integer(256)), t.enchantments).empty());
  // An enchantment without attribute effects adds nothing.
  EXPECT_TRUE(
      attribute_tooltip::enchantment_attribute_modifiers(
          stack_of("voxelmoor:stone", Compound{{"voxelmoor:enchantments", Compound{{"sharpness", integer(2)}}}}),
          t.enchantments)
          .empty());

  // Enchantment modifiers follow the item's own, also when its list replaced the built-in ones.
  const Lines boots =
      t.attribute_lines("voxelmoor:iron_boots", Compound{{"voxelmoor:attribute_modifiers", Compound{}},
                                                         {"voxelmoor:enchantments", Compound{{"swift", integer(1)}}}});
  // The empty list removes the boots' armour but not the enchantment's modifiers. At level 1 the
  // amount is 0.1, shown as 10% once for each slot.
  EXPECT_EQ(boots, (Lines{{},
                          {run("item.modifiers.feet", "AAAAAA")},
                          {run("+10% Speed", "5555FF")},
                          {},
                          {run("item.modifiers.legs", "AAAAAA")},
                          {run("+10% Speed", "5555FF")}}));
  const Lines with_builtin =
      t.attribute_lines("voxelmoor:iron_boots", Compound{{"voxelmoor:enchantments", Compound{{"swift", integer(1)}}}});
  // A blank line, the feet heading, armour and speed, then a blank line, the legs heading and
  // speed. The enchantment joins the existing feet group after the armour instead of opening a
  // second one, and the zero toughness gives no line.
  ASSERT_EQ(with_builtin.size(), 7u);
  EXPECT_EQ(with_builtin[2][0], run("+2 Armor", "5555FF"));
  EXPECT_EQ(with_builtin[3][0], run("+10% Speed", "5555FF"));
}

}  // namespace
}  // namespace loam
