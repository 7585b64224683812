#include "persistence/world_creation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/symlinks.h"
#include "testing/temp_dir.h"

namespace loam::saves {
namespace {

std::string choose(const testing::TempDir& saves, std::string_view title, std::string_view fallback = "New World") {
  auto chosen = choose_folder(saves.path(), title, fallback);
  EXPECT_TRUE(chosen) << chosen.error().to_string();
  return chosen.value_or("");
}

TEST(ChooseFolder, TitlesBecomeWindowsFolderNames) {
  testing::TempDir saves;
  struct Case {
    std::string_view title;
    std::string_view expected;
  };
  const Case cases[] = {
      {"  My World  ", "My World"},
      {"a.b:c", "a_b_c"},
      {"con", "_con_"},
      {"Com1", "_Com1_"},
      {"com10", "com10"},
      {"lpt0", "lpt0"},
      {"COM", "_COM_"},
      {"LPT", "LPT"},
      {"clock$", "_clock$_"},
      {"tab\there", "tab_here"},
      {"\xC2\xA0nbsp\xC2\xA0", "\xC2\xA0nbsp\xC2\xA0"},  // only characters up to U+0020 are trimmed
      {"   ", "New World"},
      {"", "New World"},
      {"bad\x01name", "World"},  // a control character that is not replaced makes the name invalid
  };
  for (const Case& c : cases) EXPECT_EQ(choose(saves, c.title), c.expected) << c.title;
  EXPECT_EQ(choose(saves, "", ""), "World");
}

TEST(ChooseFolder, TakenNamesGetACounter) {
  testing::TempDir saves;
  std::filesystem::create_directory(saves / "World");
  std::filesystem::create_directory(saves / "World (1)");
  EXPECT_EQ(choose(saves, "World"), "World (2)");
  saves.write("World (2)", "a file counts as taken");
  EXPECT_EQ(choose(saves, "World"), "World (3)");
  testing::symlink(saves / "nowhere", saves / "World (3)");
  EXPECT_EQ(choose(saves, "World"), "World (4)");
}

// A folder name beyond ASCII is looked up as the name the player sees, on every system's encoding.
TEST(ChooseFolder, ATakenNameBeyondAsciiGetsACounter) {
  testing::TempDir saves;
  const std::string name = "W\xC3\xB6rld \xE2\x98\x83";  // Wörld ☃
  std::filesystem::create_directory(saves.path() / std::filesystem::path(std::u8string(name.begin(), name.end())));
  EXPECT_EQ(choose(saves, name), name + " (1)");
}

TEST(ChooseFolder, LongTitlesAreCutToTheLimitCounterIncluded) {
  testing::TempDir saves;
  const std::string a300(300, 'a');
  EXPECT_EQ(choose(saves, a300), std::string(255, 'a'));
  std::filesystem::create_directory(saves / std::string(255, 'a'));
  EXPECT_EQ(choose(saves, a300), std::string(251, 'a') + " (1)");

  // The cut would fall inside a character above U+FFFF, so the last resort is used.
  EXPECT_EQ(choose(saves, std::string(254, 'a') + "\xF0\x9F\x98\x80"), "World");
  // A space as the 255th unit stays: only the title itself is trimmed.
  EXPECT_EQ(choose(saves, std::string(254, 'b') + " cut"), std::string(254, 'b') + " ");
}

TEST(ChooseFolder, SavesFolderStates) {
  testing::TempDir dir;
  auto missing = choose_folder(dir / "no-saves-yet", "Fresh", "x");
  ASSERT_TRUE(missing);
  EXPECT_EQ(*missing, "Fresh");

  const auto file = dir.write("saves", "");
  auto not_dir = choose_folder(file, "Fresh", "x");
  ASSERT_FALSE(not_dir);
  EXPECT_EQ(not_dir.error().to_string(), "saves path is not a directory");
}

TEST(TruncateFolderName, CountsUtf16Units) {
  EXPECT_EQ(truncate_folder_name("abc", 2).value(), "ab");
  EXPECT_EQ(truncate_folder_name("\xC3\xA9\xC3\xA9", 1).value(), "\xC3\xA9");  // U+00E9 is one unit
  EXPECT_EQ(truncate_folder_name("a\xF0\x9F\x98\x80", 3).value(), "a\xF0\x9F\x98\x80");
  auto split = truncate_folder_name("a\xF0\x9F\x98\x80", 2);
  ASSERT_FALSE(split);
  EXPECT_EQ(split.error().to_string(), "folder truncation splits a UTF-16 surrogate pair");
}

}  // namespace
}  // namespace loam::saves
