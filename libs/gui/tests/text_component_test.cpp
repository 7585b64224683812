#include "gui/text_component.h"

#include <gtest/gtest.h>

namespace loam {
namespace {

using text_component::TemplateSegment;

TEST(Templates, FormatArgs) {
  struct Case {
    const char* templ;
    std::vector<std::string_view> args;
    const char* expected;
  };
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
  EXPECT_EQ(text_component::parse_template("a%%b"),
            (std::vector<TemplateSegment>{std::string("a"), std::string("%"), std::string("b")}));
  EXPECT_EQ(text_component::parse_template("%3$s"), (std::vector<TemplateSegment>{std::size_t{2}}));
  EXPECT_EQ(text_component::parse_template("%s-%s"),
            (std::vector<TemplateSegment>{std::size_t{0}, std::string("-"), std::size_t{1}}));
  EXPECT_EQ(text_component::parse_template("%0$s"), std::nullopt);
  EXPECT_EQ(text_component::parse_template("50%"), std::nullopt);
}

TEST(Translate, TableThenBuiltInKoreanThenFallback) {
  constexpr std::string_view key = "voxelmoor_loam.recovery.title";
  constexpr std::string_view fallback = "Restore interrupted save?";
  EXPECT_EQ(text_component::translate(nullptr, key, fallback), fallback);

  GuiAssets korean;
  korean.language_code = "ko_kr";
  EXPECT_EQ(text_component::translate(&korean, key, fallback), "중단된 저장을 복구하시겠습니까?");
  EXPECT_EQ(text_component::translate(&korean, "voxelmoor_loam.recovery.backup", "x"), "원본 백업은 보존됩니다.");
  EXPECT_EQ(text_component::translate(&korean, "menu.quit", "Quit"), "Quit");
  korean.language_table.emplace(std::string(key), "table text");
  EXPECT_EQ(text_component::translate(&korean, key, fallback), "table text");
  korean.language_table[std::string(key)] = "";
  EXPECT_EQ(text_component::translate(&korean, key, fallback), "");

  GuiAssets upper;
  upper.language_code = "ko_KR";
  EXPECT_EQ(text_component::translate(&upper, key, fallback), fallback);
  EXPECT_EQ(text_component::translate_owned(&upper, key, fallback), std::string(fallback));
}

}  // namespace
}  // namespace loam
