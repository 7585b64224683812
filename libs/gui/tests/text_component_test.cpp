#include "gui/text_component.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <limits>

namespace loam {
namespace {

using text_component::TemplateSegment;

TEST(Templates, FormatArgs) {
  struct Case {
    const char* templ;
    std::vector<std::string_view> args;
    const char* expected;
  };
  // A template is replaced as a whole or not at all: an unknown code, a lone percent sign, an
  // index of 0 or a missing argument returns it unchanged, as "%s and %s" with one argument shows.
  // An indexed placeholder does not advance the counter of the plain ones, so "%1$s %s" uses the
  // first argument twice. Surplus arguments are ignored.
  const Case cases[] = {
      {"Set %s to %s tick(s)", {"a", "5"}, "Set a to 5 tick(s)"},
      {"%2$s %1$s", {"x", "y"}, "y x"},
      {"%1$s %s", {"x", "y"}, "x x"},
      {"100%% sure", {}, "100% sure"},
      {"100%", {}, "100%"},
      {"Score: %d", {"7"}, "Score: %d"},
      {"%s and %s", {"one"}, "%s and %s"},
      {"", {"unused"}, ""},
      {"%12", {"a"}, "%12"},
      {"%1$", {"a"}, "%1$"},
      {"%1$x", {"a"}, "%1$x"},
      {"%0$s", {"a"}, "%0$s"},
      {"%99999999999999999999$s", {"a"}, "%99999999999999999999$s"},
      {"unused %s", {"a", "b"}, "unused a"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_component::format_args(c.templ, c.args), c.expected) << c.templ;
  EXPECT_EQ(text_component::format_args("%1$s %s", {"x", "y"}), "x x");
}

TEST(Templates, ParseTemplate) {
  // An escaped percent sign is a segment of its own and is not joined with the text around it.
  EXPECT_EQ(text_component::parse_template("a%%b"),
            (std::vector<TemplateSegment>{std::string("a"), std::string("%"), std::string("b")}));
  // Placeholders count from 1 and segments from 0. Parsing does not know the arguments, so an
  // index too large for them can be noticed only when they are filled in.
  EXPECT_EQ(text_component::parse_template("%3$s"), (std::vector<TemplateSegment>{std::size_t{2}}));
  EXPECT_EQ(text_component::parse_template("%s-%s"),
            (std::vector<TemplateSegment>{std::size_t{0}, std::string("-"), std::size_t{1}}));
  EXPECT_EQ(text_component::parse_template("%0$s"), std::nullopt);
  EXPECT_EQ(text_component::parse_template("50%"), std::nullopt);
}

TEST(Translate, TableThenBuiltInKoreanThenFallback) {
  constexpr std::string_view key = "voxelmoor_loam.recovery.title";
  constexpr std::string_view fallback = "Restore interrupted save?";
  // Without assets there is no language to look up, so the fallback is used.
  EXPECT_EQ(text_component::translate(nullptr, key, fallback), fallback);

  GuiAssets korean;
  korean.language_code = "ko_kr";
  // With an empty table the built-in Korean text is used; a key without one, such as menu.quit
  // below, still ends at the fallback.
  EXPECT_EQ(text_component::translate(&korean, key, fallback), "중단된 저장을 복구하시겠습니까?");
  EXPECT_EQ(text_component::translate(&korean, "voxelmoor_loam.recovery.backup", "x"), "원본 백업은 보존됩니다.");
  EXPECT_EQ(text_component::translate(&korean, "menu.quit", "Quit"), "Quit");
  korean.language_table.emplace(std::string(key), "table text");
  EXPECT_EQ(text_component::translate(&korean, key, fallback), "table text");
  // An entry that is present but empty counts as a translation and hides both the built-in text
  // and the fallback.
  korean.language_table[std::string(key)] = "";
  EXPECT_EQ(text_component::translate(&korean, key, fallback), "");

  GuiAssets upper;
  // The language code is compared with its case, so this spelling does not reach the built-in
  // text.
  upper.language_code = "ko_KR";
  EXPECT_EQ(text_component::translate(&upper, key, fallback), fallback);
  EXPECT_EQ(text_component::translate_owned(&upper, key, fallback), std::string(fallback));
}

}  // namespace
}  // namespace loam

namespace loam {
namespace {

// Takes raw UTF-16 units so that tests can build unpaired surrogates, which valid UTF-8 cannot
// express.
NbtTag text_component_text(std::u16string units) { return NbtTag(TarnString(std::move(units))); }
NbtTag utf8(std::string_view value) { return NbtTag(tarn::from_str(value)); }
// Entries keep the order given. The values are copied, since the elements of an initializer list
// are const and cannot be moved from.
NbtTag text_component_compound(std::initializer_list<std::pair<std::string_view, NbtTag>> entries) {
  NbtCompound result;
  for (const auto& [name, value] : entries) result.entries.push_back({tarn::from_str(name), value});
  return NbtTag(std::move(result));
}
NbtTag list(std::vector<NbtTag> elements) {
  // The list is labelled with the id of its first element, even when later ones differ, as in
  // lists that mix compounds and strings. The id has to be read before the vector is moved away
  // below.
  const TagId type = elements.empty() ? TagId::End : elements[0].id();
  return NbtTag(NbtList{type, std::move(elements)});
}
NbtTag byte(std::int8_t value) { return NbtTag(value); }

constexpr std::array<std::uint8_t, 3> kRed{0xFF, 0x55, 0x55};
constexpr std::array<std::uint8_t, 3> kGreen{0x55, 0xFF, 0x55};

TextStyle coloured(std::array<std::uint8_t, 3> rgb) { return TextStyle{.has_colour = true, .colour = rgb}; }

// "text|flags" per span: flags b i u s o and #RRGGBB.
std::string describe(const std::optional<std::vector<TextSpan>>& spans) {
  // Keeps "no result" apart from an empty span list, which gives an empty string.
  if (!spans) return "<none>";
  std::string out;
  for (const TextSpan& span : *spans) {
    if (!out.empty()) out += " / ";
    out += span.text;
    std::string flags;
    if (span.style.bold) flags += 'b';
    if (span.style.italic) flags += 'i';
    if (span.style.underlined) flags += 'u';
    if (span.style.strikethrough) flags += 's';
    if (span.style.obfuscated) flags += 'o';
    // Colour bytes count only with has_colour set, so leftover bytes in an uncoloured style do not
    // show.
    if (span.style.has_colour)
      flags += fmt::format("#{:02X}{:02X}{:02X}", span.style.colour[0], span.style.colour[1], span.style.colour[2]);
    if (!flags.empty()) out += "|" + flags;
  }
  return out;
}

// GoogleTest builds a new fixture for each test, so table entries added in one test do not reach
// another, and the language table starts without entries.
class TextComponents : public ::testing::Test {
 protected:
  std::string spans_of(const NbtTag& component, TextStyle style = {}) {
    return describe(text_component::to_spans(component, style, assets));
  }
  GuiAssets assets;
};

TEST_F(TextComponents, StringsAndFormattingCodes) {
  EXPECT_EQ(spans_of(utf8("Hello")), "Hello");
  EXPECT_EQ(spans_of(text_component_compound({{"", utf8("Hello")}})), "Hello");
  // The section sign and the code after it are removed from the text, and a new span starts with
  // the changed style.
  EXPECT_EQ(spans_of(text_component_text(u"a\u00A7cb")), "a / b|#FF5555");
  EXPECT_EQ(spans_of(text_component_text(u"a\u00A7lb\u00A7rc")), "a / b|b / c");
  EXPECT_EQ(spans_of(text_component_text(u"a\u00A7Lb\u00A7zc")), "a / bc|b");  // upper case codes; unknown codes change nothing
  EXPECT_EQ(spans_of(text_component_text(u"\u00A7l\u00A7cx")), "x|#FF5555");   // a colour clears the flags
  // Flags add up from code to code, and describe prints them in its own fixed order: u, then uo,
  // uso and iuso.
  EXPECT_EQ(spans_of(text_component_text(u"\u00A7nx\u00A7ky\u00A7mz\u00A7oq")), "x|u / y|uo / z|uso / q|iuso");
  // A section sign at the very end has no code to read and is dropped.
  EXPECT_EQ(spans_of(text_component_text(u"end\u00A7")), "end");
  // An unpaired surrogate is shown as the replacement character and does not fail the component.
  EXPECT_EQ(spans_of(text_component_text(std::u16string(u"a") + char16_t(0xD800) + u"b")), "a\uFFFDb");
  EXPECT_EQ(spans_of(text_component_text(u"\U0001F600")), "\U0001F600");
  // 'r' returns to the starting style, here the caller's.
  EXPECT_EQ(spans_of(text_component_text(u"\u00A7lx\u00A7ry"), coloured(kGreen)), "x|b#55FF55 / y|#55FF55");
}

TEST_F(TextComponents, NumbersAndOtherTags) {
  EXPECT_EQ(spans_of(NbtTag(std::int32_t{-12})), "-12");
  EXPECT_EQ(spans_of(NbtTag(std::int64_t{1} << 40)), "1099511627776");
  // Numbers are written as plain decimals without a trailing ".0" or an exponent. A float uses the
  // shortest digits for its own precision, so 0.1f is "0.1" and not the longer value it has as a
  // double.
  EXPECT_EQ(spans_of(NbtTag(3.0)), "3");
  EXPECT_EQ(spans_of(NbtTag(0.5f)), "0.5");
  EXPECT_EQ(spans_of(NbtTag(0.0000001)), "0.0000001");
  EXPECT_EQ(spans_of(NbtTag(0.1f)), "0.1");
  // Infinity and NaN have no text form, and neither have the byte, short and array tags below.
  EXPECT_EQ(spans_of(NbtTag(std::numeric_limits<double>::infinity())), "<none>");
  EXPECT_EQ(spans_of(NbtTag(std::numeric_limits<float>::quiet_NaN())), "<none>");
  EXPECT_EQ(spans_of(byte(1)), "<none>");
  EXPECT_EQ(spans_of(NbtTag(std::int16_t{1})), "<none>");
  EXPECT_EQ(spans_of(NbtTag(NbtIntArray{1})), "<none>");
}

TEST_F(TextComponents, CompoundsAndStyles) {
  // The child inherits bold from its parent, so both texts have equal styles and merge into one
  // span.
  EXPECT_EQ(spans_of(text_component_compound({{"text", utf8("x")}, {"bold", byte(1)}, {"extra", list({utf8("y")})}})), "xy|b");
  // Colour names are matched with their case, hex digits in either case. After '#' there must be
  // six characters, so "#12345" fails, and an invalid colour refuses the whole component.
  EXPECT_EQ(spans_of(text_component_compound({{"text", utf8("x")}, {"color", utf8("Red")}})), "<none>");
  EXPECT_EQ(spans_of(text_component_compound({{"text", utf8("x")}, {"color", utf8("#FF5555")}})), "x|#FF5555");
  EXPECT_EQ(spans_of(text_component_compound({{"text", utf8("x")}, {"color", utf8("#ff5555")}})), "x|#FF5555");
  EXPECT_EQ(spans_of(text_component_compound({{"text", utf8("x")}, {"color", utf8("#+12345")}})), "x|#012345");
  EXPECT_EQ(spans_of(text_component_compound({{"text", utf8("x")}, {"color", utf8("#12345")}})), "<none>");
  EXPECT_EQ(spans_of(text_component_compound({{"text", utf8("x")}, {"color", utf8("dark_aqua")}})), "x|#00AAAA");
  // A flag must be a byte holding 0 or 1; the value 2 or an int tag is refused, not read as true.
  EXPECT_EQ(spans_of(text_component_compound({{"text", utf8("x")}, {"bold", byte(2)}})), "<none>");
  EXPECT_EQ(spans_of(text_component_compound({{"text", utf8("x")}, {"italic", NbtTag(std::int32_t{1})}})), "<none>");
  // An explicit 0 switches off a flag inherited from the caller, which is different from leaving
  // the flag out.
  EXPECT_EQ(
      spans_of(text_component_compound({{"text", utf8("x")}, {"bold", byte(1)}, {"italic", byte(0)}}), TextStyle{.italic = true}),
      "x|b");
  // A bare int is valid as a component, but "text" accepts only a string.
  EXPECT_EQ(spans_of(text_component_compound({{"text", NbtTag(std::int32_t{1})}})), "<none>");
  EXPECT_EQ(spans_of(text_component_compound({{"text", utf8("x")}, {"extra", utf8("y")}})), "<none>");
  EXPECT_EQ(spans_of(text_component_compound({{"text", utf8("x")}, {"extra", list({byte(1)})}})), "<none>");
  // A child's own style applies to itself only.
  EXPECT_EQ(spans_of(text_component_compound({{"text", utf8("a")},
                               {"extra", list({text_component_compound({{"text", utf8("b")}, {"color", utf8("red")}}), utf8("c")})}})),
            "a / b|#FF5555 / c");
}

TEST_F(TextComponents, Lists) {
  // The first element acts as the parent of the rest, so its green reaches "b". The style of a
  // later element, as in the next check, stays with that element.
  EXPECT_EQ(spans_of(list({text_component_compound({{"text", utf8("a")}, {"color", utf8("green")}}), utf8("b")})), "ab|#55FF55");
  EXPECT_EQ(spans_of(list({utf8("a"), text_component_compound({{"text", utf8("b")}, {"bold", byte(1)}}), utf8("c")})), "a / b|b / c");
  // A compound whose key is empty stands for the component inside it, so the inner italic still
  // counts as the style of the first element.
  EXPECT_EQ(spans_of(list({text_component_compound({{"", text_component_compound({{"text", utf8("a")}, {"italic", byte(1)}})}}), utf8("b")})),
            "ab|i");
  // With no first element there is no parent, and an empty list nested deeper voids the outer one
  // too.
  EXPECT_EQ(spans_of(list({})), "<none>");
  EXPECT_EQ(spans_of(list({utf8("a"), list({})})), "<none>");
}

TEST_F(TextComponents, TranslatedComponents) {
  assets.language_table.emplace("item.named", "Named %s and %s");
  assets.language_table.emplace("item.broken", "100%");
  // The text comes from the table, then from "fallback", then from the key itself.
  EXPECT_EQ(spans_of(text_component_compound({{"translate", utf8("missing.key")}})), "missing.key");
  EXPECT_EQ(spans_of(text_component_compound(
                {{"translate", utf8("missing.key")}, {"fallback", utf8("a %s b")}, {"with", list({utf8("x")})}})),
            "a x b");
  EXPECT_EQ(spans_of(text_component_compound({{"translate", utf8("missing.key")}, {"fallback", utf8("a %s b")}})), "a %s b");
  // The argument keeps its own bold and takes red from the component around it. "y" has no style
  // of its own, so it merges with the literal " and " before it.
  EXPECT_EQ(spans_of(text_component_compound({{"translate", utf8("item.named")},
                               {"color", utf8("red")},
                               {"with", list({text_component_compound({{"text", utf8("x")}, {"bold", byte(1)}}), utf8("y")})}})),
            "Named |#FF5555 / x|b#FF5555 /  and y|#FF5555");
  // A template that cannot be parsed is shown as it stands, and its arguments are left out.
  EXPECT_EQ(spans_of(text_component_compound({{"translate", utf8("item.broken")}, {"with", list({utf8("x")})}})), "100%");
  EXPECT_EQ(spans_of(text_component_compound({{"translate", utf8("a")}, {"with", utf8("x")}})), "<none>");
  EXPECT_EQ(spans_of(text_component_compound({{"translate", utf8("a")}, {"fallback", NbtTag(std::int32_t{1})}})), "<none>");
  EXPECT_EQ(spans_of(text_component_compound({{"translate", utf8("a")}, {"fallback", utf8("%s")}, {"with", list({byte(1)})}})),
            "<none>");
  // An unpaired surrogate is tolerated in displayed text but not in a key.
  EXPECT_EQ(spans_of(text_component_compound({{"translate", text_component_text(std::u16string(1, char16_t(0xDC00)))}})), "<none>");

  // Titles resolve without assets: these chest keys have built-in English text, and other keys go
  // on to their fallback.
  EXPECT_EQ(describe(text_component::to_spans_for_title(text_component_compound({{"translate", utf8("container.chestDouble")}}), {},
                                                        nullptr)),
            "Large Chest");
  EXPECT_EQ(
      describe(text_component::to_spans_for_title(text_component_compound({{"translate", utf8("container.chest")}}), {}, nullptr)),
      "Chest");
  EXPECT_EQ(describe(text_component::to_spans_for_title(
                text_component_compound({{"translate", utf8("container.other")}, {"fallback", utf8("Box")}}), {}, nullptr)),
            "Box");
}

// Components nested `levels` deep through "extra", the innermost holding `leaf`.
NbtTag nested(int levels, const NbtTag& leaf) {
  NbtTag tag = leaf;
  // Starts at 1 because the leaf is itself a level: nested(65, leaf) wraps it 64 times.
  for (int i = 1; i < levels; ++i) tag = text_component_compound({{"text", utf8("")}, {"extra", list({tag})}});
  return tag;
}

TEST_F(TextComponents, Limits) {
  EXPECT_EQ(spans_of(nested(65, utf8("deep"))), "deep");
  EXPECT_EQ(spans_of(nested(66, utf8("deep"))), "<none>");
  const std::string half(40000, 'x');
  // The limit of 65536 applies to the total: 40000 + 40000 is refused, while 40000 + 25536 fits
  // exactly. Equal styles merge, so the next size has no separators in it.
  EXPECT_EQ(spans_of(list({utf8(half), utf8(half)})), "<none>");
  EXPECT_EQ(spans_of(list({utf8(half), utf8(std::string(25536, 'x'))})).size(), 65536u);
  // A translation that repeats its argument counts the repeated text.
  const NbtTag twice =
      text_component_compound({{"translate", utf8("none")}, {"fallback", utf8("%1$s%1$s")}, {"with", list({utf8(half)})}});
  EXPECT_EQ(spans_of(twice), "<none>");
  EXPECT_EQ(spans_of(list({utf8("ab"), twice})), "<none>");
  // More than 4096 spans already in the list when a component starts.
  std::vector<NbtTag> alternating;
  // Switching bold on and off keeps neighbours from merging, so each element adds one span.
  for (int i = 0; i < 4200; ++i)
    alternating.push_back(text_component_compound({{"text", utf8("a")}, {"bold", byte(static_cast<std::int8_t>(i % 2))}}));
  EXPECT_EQ(spans_of(list(alternating)), "<none>");
  // When element 4097 starts, the list holds 4096 spans, which is not yet more than the limit.
  alternating.resize(4097);
  EXPECT_NE(spans_of(list(alternating)), "<none>");
}

TEST_F(TextComponents, SelfExpandingTranslationIsBounded) {
  // Each level names its argument twice: 2^64 resolutions with empty text, which no other limit sees.
  NbtTag tag = utf8("");
  for (int i = 0; i < 64; ++i)
    tag = text_component_compound({{"translate", utf8("none")}, {"fallback", utf8("%1$s%1$s")}, {"with", list({tag})}});
  EXPECT_EQ(spans_of(tag), "<none>");
  // A tree of fewer components than the bound resolves as before.
  NbtTag small = utf8("z");
  // Ten doublings give 2^10 = 1024 copies of "z", with 1 + 2 + ... + 1024 = 2047 components
  // resolved on the way.
  for (int i = 0; i < 10; ++i)
    small = text_component_compound({{"translate", utf8("none")}, {"fallback", utf8("%1$s%1$s")}, {"with", list({small})}});
  EXPECT_EQ(spans_of(small), std::string(1024, 'z'));
}

TEST(TextSpans, PushSpanMerges) {
  // Empty text adds no span, and equal neighbouring styles share one. "d" and "e" merge although
  // their colour bytes differ, because neither has a colour set.
  std::vector<TextSpan> spans;
  text_component::push_span(spans, "", {});
  EXPECT_TRUE(spans.empty());
  text_component::push_span(spans, "a", coloured(kRed));
  text_component::push_span(spans, "b", coloured(kRed));
  text_component::push_span(spans, "c", coloured(kGreen));
  text_component::push_span(spans, "d", TextStyle{.has_colour = false, .colour = kGreen});
  text_component::push_span(spans, "e", TextStyle{});
  EXPECT_EQ(describe(spans), "ab|#FF5555 / c|#55FF55 / de");
}

}  // namespace
}  // namespace loam
