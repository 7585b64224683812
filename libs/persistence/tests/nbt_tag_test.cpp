/*
 * Covers NbtTag and the TarnString helpers it relies on: lookup, number and list conversions,
 * cloning, equality and text conversion. Strings are held as UTF-16 code units while callers pass
 * UTF-8, so many cases turn on surrogates that have no valid UTF-8 form. Equality here is by bits,
 * unlike nbt_eq, which compares floats as numbers.
 */
#include "persistence/nbt_tag.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "testing/nbt_builder.h"

namespace loam {
namespace {

using testing::Compound;
using testing::str;

TEST(NbtTag, CompoundGetTakesTheLastEntryAndIgnoresOtherTags) {
  const NbtTag c = Compound{{"a", NbtTag(std::int32_t{1})}, {"b", str("x")}, {"a", NbtTag(std::int32_t{2})}};
  // An assertion, because the next line dereferences the pointer. The name "a" occurs twice, with
  // 1 and then 2, and the later value wins.
  ASSERT_NE(c.compound_get("a"), nullptr);
  EXPECT_EQ(*c.compound_get("a"), NbtTag(std::int32_t{2}));
  EXPECT_EQ(c.compound_get("c"), nullptr);
  EXPECT_EQ(NbtTag(NbtCompound{}).compound_get("a"), nullptr);
  // Tags other than compounds yield null rather than an error, and a list is not searched even
  // when its element holds the key.
  EXPECT_EQ(str("a").compound_get("a"), nullptr);
  EXPECT_EQ(testing::list(TagId::Compound, {c}).compound_get("a"), nullptr);
}

// Keys are matched by their UTF-16 form, whole: neither a prefix nor the same length suffices, and a
// key beyond ASCII finds its entry.
TEST(NbtTag, CompoundGetMatchesWholeKeysBeyondAscii) {
  const NbtTag c = Compound{{"ab", NbtTag(std::int32_t{1})},
                            {"\u00e9t\u00e9", NbtTag(std::int32_t{2})},
                            {"\U0001F600", NbtTag(std::int32_t{3})},
                            {"ac", NbtTag(std::int32_t{4})},
                            // Keys of a word and more, beyond ASCII in their first word or only after it.
                            {"voxelmoor:enchantments", NbtTag(std::int32_t{5})},
                            {"\u00e9voxelmoor:stone", NbtTag(std::int32_t{6})},
                            {"voxelmoor:\u00e9t\u00e9", NbtTag(std::int32_t{7})}};
  EXPECT_EQ(*c.compound_get("voxelmoor:enchantments"), NbtTag(std::int32_t{5}));
  EXPECT_EQ(*c.compound_get("\u00e9voxelmoor:stone"), NbtTag(std::int32_t{6}));
  EXPECT_EQ(*c.compound_get("voxelmoor:\u00e9t\u00e9"), NbtTag(std::int32_t{7}));
  // One letter short of a stored key, so a match on the prefix alone would find it. Below, "abc"
  // runs past "ab", and "ad" has the length of "ab" and "ac" but differs in its last letter.
  EXPECT_EQ(c.compound_get("voxelmoor:enchantment"), nullptr);
  EXPECT_EQ(c.compound_get("a"), nullptr);
  EXPECT_EQ(c.compound_get("abc"), nullptr);
  EXPECT_EQ(c.compound_get("ad"), nullptr);
  EXPECT_EQ(*c.compound_get("ab"), NbtTag(std::int32_t{1}));
  EXPECT_EQ(*c.compound_get("\u00e9t\u00e9"), NbtTag(std::int32_t{2}));
  EXPECT_EQ(*c.compound_get("\U0001F600"), NbtTag(std::int32_t{3}));
  EXPECT_EQ(c.compound_get("\u00e9t"), nullptr);
  EXPECT_EQ(c.compound_get("\uFFFD"), nullptr);
}

TEST(TarnString, EqStrComparesCodeUnitsExactly) {
  EXPECT_TRUE(tarn::eq_str(u"\u00e9", "\u00e9"));
  EXPECT_TRUE(tarn::eq_str(u"\U0001F600", "\U0001F600"));
  EXPECT_FALSE(tarn::eq_str(u"Stone", "stone"));
  // A high surrogate alone has no valid UTF-8 form, so no text may equal it: not the empty string,
  // not its three-byte encoding, not the replacement character.
  const TarnString lone{char16_t(0xD800)};
  EXPECT_FALSE(tarn::eq_str(lone, ""));
  EXPECT_FALSE(tarn::eq_str(lone, "\xED\xA0\x80"));
  EXPECT_FALSE(tarn::eq_str(lone, "\uFFFD"));
}

TEST(TarnString, FromStrMakesSurrogatePairs) {
  // U+1F600 minus 0x10000 is 0xF600. Its upper ten bits, 0x3D, give 0xD83D and its lower ten,
  // 0x200, give 0xDE00.
  EXPECT_EQ(tarn::from_str("a\U0001F600"), (TarnString{u'a', char16_t(0xD83D), char16_t(0xDE00)}));
  // The explicit length keeps the zero character, where a plain literal would end before it.
  EXPECT_EQ(tarn::from_str(std::string_view("\0x", 2)), (TarnString{char16_t(0), u'x'}));
}

TEST(TarnString, ToStringLossyReplacesUnpairedSurrogates) {
  struct Case {
    TarnString units;
    std::string text;
  };
  // Each unpaired surrogate becomes one U+FFFD and its neighbours survive. In the fifth case the
  // first 0xD83D is replaced, while the second still pairs with 0xDE00.
  const Case cases[] = {
      {{char16_t(0xD83D)}, "\uFFFD"},
      {{char16_t(0xD83D), u'A'}, "\uFFFDA"},
      {{char16_t(0xDC00), char16_t(0xD800)}, "\uFFFD\uFFFD"},
      {{char16_t(0xD83D), char16_t(0xDE00)}, "\U0001F600"},
      {{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)}, "\uFFFD\U0001F600"},
      {u"voxelmoor:stone \u00e9\u4e2d", "voxelmoor:stone \u00e9\u4e2d"},
  };
  for (const auto& c : cases) EXPECT_EQ(tarn::to_string_lossy(c.units), c.text) << tarn::debug(c.units);
  // The strict conversion gives no value at all where the lossy one substitutes a character.
  EXPECT_EQ(tarn::to_utf8(TarnString{char16_t(0xD800)}), std::nullopt);
  EXPECT_EQ(tarn::debug(u"hi"), "TarnString(104, 105)");
}

TEST(NbtTag, AsI32ConvertsEveryNumericTag) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    NbtTag tag;
    std::optional<std::int32_t> expected;
  };
  // Integers keep their low 32 bits: 4294967301 is 2^32 + 5 and gives 5. Floating-point values
  // drop their fraction toward zero, stop at the ends of the int32 range, and NaN gives 0. Arrays
  // and strings have no number, even the text "1".
  const Case cases[] = {
      {NbtTag(std::int8_t{-5}), -5},
      {NbtTag(std::int16_t{-300}), -300},
      {NbtTag(std::int64_t{4294967301}), 5},
      {NbtTag(std::int64_t{-1}), -1},
      {NbtTag(2.9f), 2},
      {NbtTag(-2.9f), -2},
      {NbtTag(3e9), 2147483647},
      {NbtTag(-3e9), -2147483647 - 1},
      {NbtTag(3e9f), 2147483647},
      {NbtTag(nan), 0},
      {NbtTag(std::numeric_limits<double>::infinity()), 2147483647},
      {NbtTag(NbtByteArray{1}), std::nullopt},
      {str("1"), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(c.tag.as_i32(), c.expected) << c.tag.value.index();
}

TEST(NbtTag, ListConversionsStopAtTheFirstMisfit) {
  const std::vector<NbtTag> mixed{NbtTag(std::int32_t{1}), str("x"), NbtTag(std::int32_t{3})};
  // The error text is supplied by the caller and comes back unchanged.
  const auto bad = NbtTag::i32_list(mixed, "POI position must contain numbers");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().to_string(), "POI position must contain numbers");
  EXPECT_EQ(NbtTag::i32_list({}, "m").value(), std::vector<std::int32_t>{});
  // Mixed numeric kinds are fine, and each element converts as as_i32 does, so 7.5 becomes 7.
  const std::vector<NbtTag> numbers{NbtTag(std::int8_t{1}), NbtTag(7.5), NbtTag(std::int64_t{-2})};
  EXPECT_EQ(NbtTag::i32_list(numbers, "m").value(), (std::vector<std::int32_t>{1, 7, -2}));

  const NbtTag props = Compound{{"facing", str("north")}, {"half", str("top")}};
  const auto pairs = NbtTag::string_pairs(*props.compound(), "block-state property is not a string").value();
  ASSERT_EQ(pairs.size(), 2u);
  // The pairs keep the order of the compound's entries.
  EXPECT_EQ(pairs[1], std::pair(tarn::from_str("half"), tarn::from_str("top")));
  const NbtTag bad_props = Compound{{"facing", str("north")}, {"open", NbtTag(std::int8_t{1})}};
  EXPECT_EQ(NbtTag::string_pairs(*bad_props.compound(), "block-state property is not a string").error().to_string(),
            "block-state property is not a string");
}

TEST(NbtTag, CloneIsDeepAndKeepsEmptyListTypeAndFloatBits) {
  const NbtTag empty = testing::list(TagId::Byte, {});
  // With no elements to infer it from, the element type has to be copied on its own.
  EXPECT_EQ(empty.clone().list()->element_type, TagId::Byte);
  NbtTag tree = Compound{{"l", testing::list(TagId::String, {str("a")})}, {"z", NbtTag(-0.0)}};
  NbtTag copy = tree.clone();
  EXPECT_EQ(copy, tree);
  // Entry 0 is the list "l". Emptying it in the copy must leave the original's single element
  // alone, which would fail if the two shared storage.
  std::get<NbtCompound>(copy.value).entries[0].value.get_if<NbtList>()->elements.clear();
  EXPECT_EQ(tree.compound_get("l")->list()->elements.size(), 1u);
  EXPECT_NE(NbtTag(-0.0), NbtTag(0.0));  // equality is by bits
}

TEST(NbtTag, EqualityComparesKindsAndContentAtEveryLength) {
  // Texts and arrays around the word sizes the comparison steps by, differing at the start, in the
  // middle and at the end.
  const auto text_of = [](std::size_t n, std::size_t changed) {
    std::string text(n, 'a');
    if (changed < n) text[changed] = 'b';
    return str(text);
  };
  for (const std::size_t n : {1u, 3u, 4u, 5u, 8u, 9u, 20u, 32u, 33u, 40u, 100u}) {
    EXPECT_EQ(text_of(n, n), text_of(n, n)) << n;
    // For n = 20 these are positions 0, 10 and 19; for n = 1 all three are 0.
    for (const std::size_t at : {std::size_t{0}, n / 2, n - 1}) {
      EXPECT_NE(text_of(n, n), text_of(n, at)) << n << " " << at;
      NbtIntArray ints(n, 7);
      NbtIntArray other = ints;
      other[at] = 8;
      EXPECT_NE(NbtTag(ints), NbtTag(other)) << n << " " << at;
      const std::string name(n, 'k');
      std::string renamed = name;
      renamed[at] = 'j';
      EXPECT_EQ(Compound().put(name, NbtTag(1)).build(), Compound().put(name, NbtTag(1)).build());
      EXPECT_NE(Compound().put(name, NbtTag(1)).build(), Compound().put(renamed, NbtTag(1)).build());
    }
  }
  EXPECT_NE(str(""), str("a"));
  EXPECT_EQ(str(""), str(""));
  EXPECT_NE(NbtTag(std::int32_t{1}), NbtTag(std::int64_t{1}));
  EXPECT_NE(NbtTag(NbtByteArray{}), NbtTag(NbtIntArray{}));
  EXPECT_EQ(NbtTag(NbtLongArray{1, -2}), NbtTag(NbtLongArray{1, -2}));
  EXPECT_NE(NbtTag(NbtLongArray{1, -2}), NbtTag(NbtLongArray{1, -2, 0}));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The same NaN bits are equal here, where nbt_eq says they are not; negating flips the sign bit
  // and makes the tags differ.
  EXPECT_EQ(NbtTag(nan), NbtTag(nan));
  EXPECT_NE(NbtTag(nan), NbtTag(-nan));
  // Empty lists of different element types differ; compounds compare entry by entry in order,
  // names and values both, down every level.
  EXPECT_NE(testing::list(TagId::Byte, {}), testing::list(TagId::Int, {}));
  EXPECT_NE((Compound{{"a", NbtTag(1)}, {"b", NbtTag(2)}}.build()),
            (Compound{{"b", NbtTag(2)}, {"a", NbtTag(1)}}.build()));
  EXPECT_NE((Compound{{"a", NbtTag(1)}}.build()), (Compound{{"b", NbtTag(1)}}.build()));
  // Puts the string inside a compound, inside a list, inside another compound, so a change of one
  // letter has to be noticed three levels down.
  const auto nested = [](std::string_view leaf) {
    return Compound{{"l", testing::list(TagId::Compound, {Compound{{"s", str(leaf)}}, Compound{}})}}.build();
  };
  EXPECT_EQ(nested("deep"), nested("deep"));
  EXPECT_NE(nested("deep"), nested("deeP"));
}

TEST(NbtStringTagToString, StrictUtf8OfStringTagsOnly) {
  EXPECT_EQ(nbt_string_tag_to_string(str("voxelmoor:diamond")), "voxelmoor:diamond");
  EXPECT_EQ(nbt_string_tag_to_string(NbtTag(std::int32_t{7})), std::nullopt);
  TarnString pair = tarn::from_str("a");
  pair += u"\U0001F600";
  EXPECT_EQ(nbt_string_tag_to_string(NbtTag(pair)), "a\xF0\x9F\x98\x80");
  TarnString lone = tarn::from_str("voxelmoor:diamond");
  lone.push_back(char16_t{0xD83D});  // a high surrogate with nothing after it
  // The readable part before the lone surrogate is not returned: one bad unit leaves the whole
  // string without a value.
  EXPECT_EQ(nbt_string_tag_to_string(NbtTag(lone)), std::nullopt);
}

}  // namespace
}  // namespace loam
