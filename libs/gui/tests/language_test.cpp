/*
 * Follows language data from pack definitions through the choice in the game options to the
 * finished translation table. Definitions fill a list of offered languages, the options text is
 * checked against that list, and JSON layers are then stacked into one table. Bad input is dropped
 * by whole document or whole layer, so the tests check that nothing from a rejected one leaks
 * through.
 */
#include "gui/language.h"

#include <gtest/gtest.h>

#include "testing/test_resources.h"

namespace loam {
namespace {

using test_support::bytes_of;

TEST(LanguageDefinitions, OneBadEntrySpoilsTheDocumentAndFirstDefinitionsStay) {
  LanguageList list;
  read_language_definitions(list, bytes_of(R"({"language":{"en_us":{"name":"English","region":"US"},
      "ar_sa":{"name":"Arabic","region":"Saudi Arabia","bidirectional":true}}})"));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(list.at("ar_sa").bidirectional);
  EXPECT_FALSE(list.at("en_us").bidirectional);

  // The same list is reused for each document, so a leaked fr_fr would stay visible in later
  // rounds. The document with both fr_fr and x holds a valid entry beside a non-object one, and
  // the valid entry must be dropped too.
  for (const char* bad :
       {R"({"language":{"fr_fr":{"name":"Francais"}}})", R"({"language":{"fr_fr":{"name":"","region":"France"}}})",
        R"({"language":{"fr_fr":{"name":"F","region":"F","bidirectional":1}}})",
        R"({"language":{"":{"name":"F","region":"F"}}})",
        R"({"language":{"abcdefghijklmnopq":{"name":"F","region":"F"}}})",
        R"({"language":{"fr_fr":{"name":"F","region":"F"},"x":0}})", R"({"language":[]})", "not json"}) {
    read_language_definitions(list, bytes_of(bad));
    EXPECT_FALSE(list.contains("fr_fr")) << bad;
  }
  // A pack cannot rename a language already offered; a code the options would refuse is left out alone.
  read_language_definitions(list, bytes_of(R"({"language":{"en_us":{"name":"Pirate","region":"Sea"},
      "EN_GB":{"name":"British","region":"UK"},"en_gb":{"name":"British","region":"UK"}}})"));
  EXPECT_EQ(list.at("en_us").name, "English");
  EXPECT_FALSE(list.contains("EN_GB"));
  EXPECT_TRUE(list.contains("en_gb"));
}

TEST(GameOptionsLanguage, FirstLangLineDecides) {
  const LanguageList list{{"de_de", {"Deutsch", "Deutschland", false}}, {"x/y", {"X", "Y", false}}};
  struct Case {
    std::string options;
    std::string code;
  };
  // The first lang line settles the matter even when its value is empty or unknown: the result is
  // then en_us, and later lines are not consulted. The key and the code are case-sensitive, a
  // trailing carriage return is ignored, and a code with a slash passes only in the exact form
  // that the list offers.
  const std::vector<Case> cases = {
      {"lang:de_de", "de_de"},
      {"a:b\r\nlang:de_de\r\nlang:en_us", "de_de"},
      {"lang:\nlang:de_de", "en_us"},
      {"lang:fr_fr", "en_us"},
      {"lang:De_de", "en_us"},
      {"lang:de de", "en_us"},
      {"lang:x/y", "x/y"},
      {"lang:x//y", "en_us"},
      {"lang:x/../y", "en_us"},
      {"Lang:de_de", "en_us"},
      {"", "en_us"},
  };
  for (const Case& c : cases) EXPECT_EQ(game_options_language(c.options, list), c.code) << c.options;
  // The fallback en_us does not have to be in the list.
  EXPECT_EQ(game_options_language("lang:en_us", {}), "en_us");
}

TEST(LanguageLayer, ValuesBecomeTextAndPlaceholdersAreRewritten) {
  LanguageTable table;
  // Numbers keep their source spelling, so 1.50 does not become 1.5. Placeholders lose type, width
  // and precision but keep their position index: %1$.3f becomes %1$s and %5d becomes %s, while %%
  // stays. For a repeated key the last value wins, unlike language definitions, where the first
  // stays.
  ASSERT_TRUE(apply_language_layer(table, bytes_of(R"({"n":2,"f":1.50,"t":true,"s":"a\u00e9",
      "p1":"%s %% %1$s","p2":"%1$.3f","p3":"%5d of %d","p4":"%2$d","dup":"first","dup":"second"})")));
  EXPECT_EQ(table.at("n"), "2");
  EXPECT_EQ(table.at("f"), "1.50");
  EXPECT_EQ(table.at("t"), "true");
  EXPECT_EQ(table.at("s"), "a\u00e9");
  EXPECT_EQ(table.at("p1"), "%s %% %1$s");
  EXPECT_EQ(table.at("p2"), "%1$s");
  EXPECT_EQ(table.at("p3"), "%s of %s");
  EXPECT_EQ(table.at("p4"), "%2$s");
  EXPECT_EQ(table.at("dup"), "second");

  // In the first three documents a comes before the unusable b, so the table may change only after
  // the whole layer has been read. The others fail on a lone surrogate, a top-level array, content
  // after the object, and a cut-off document.
  for (const char* unusable : {R"({"a":"x","b":null})", R"({"a":"x","b":[1]})", R"({"a":"x","b":{}})",
                               R"({"a":"\ud800"})", R"(["a"])", R"({"a":"x"} {})", "{"}) {
    LanguageTable untouched{{"a", "kept"}};
    EXPECT_FALSE(apply_language_layer(untouched, bytes_of(unusable))) << unusable;
    EXPECT_EQ(untouched.at("a"), "kept") << unusable;
    EXPECT_EQ(untouched.size(), 1u) << unusable;
  }
}

TEST(LanguageTable, LayersStackByCodeNamespaceAndPack) {
  testing::TempDir dir;
  testing::GameFolderBuilder game;
  // Each key isolates one stacking rule. For a, the zeta namespace is laid over voxelmoor; for b
  // and c, the archive beats the asset index; for d, the pack beats both. German lies on top of
  // English, so a and c still show through in the German table.
  game.client_entry("assets/voxelmoor/lang/en_us.json", R"({"a":"archive en","b":"archive en","c":"en only"})")
      .client_entry("assets/zeta/lang/en_us.json", R"({"a":"zeta en"})")
      .client_entry("assets/voxelmoor/lang/de_de.json", R"({"b":"archive de"})")
      .asset("voxelmoor/lang/de_de.json", R"({"b":"index de","d":"index de"})")
      .asset("voxelmoor/lang/en_us.json", R"({"c":"index en"})");
  const auto pack = testing::PackBuilder()
                        .metadata(R"({"pack":{}})")
                        .file("assets/voxelmoor/lang/de_de.json", R"({"d":"pack de"})")
                        .file("assets/voxelmoor/lang/en_us.json", R"({"e":"x","f":null})")
                        .write_folder(dir / "pack");
  // The folder is written by this call, so the asset index below can only be loaded afterwards.
  const GameResources resources = test_support::open_resources(dir, game, {pack});
  const GameFolder folder{dir / "game"};
  const auto index = AssetIndex::load(folder);
  ASSERT_TRUE(index);
  const auto namespaces = resources.asset_namespaces();
  ASSERT_TRUE(namespaces);

  const auto german = load_language_table(resources, *namespaces, "de_de", *index, folder);
  ASSERT_TRUE(german) << german.error().to_string();
  EXPECT_EQ(german->at("a"), "zeta en");
  EXPECT_EQ(german->at("b"), "archive de");
  EXPECT_EQ(german->at("c"), "en only") << "the client archive lies above the asset index";
  EXPECT_EQ(german->at("d"), "pack de");
  EXPECT_FALSE(german->contains("e")) << "a layer with a null value adds nothing";

  const auto english = load_language_table(resources, *namespaces, "en_us", *index, folder);
  ASSERT_TRUE(english);
  EXPECT_EQ(english->at("b"), "archive en");
  // German layers must not enter the English table, and d is defined only in German.
  EXPECT_FALSE(english->contains("d"));
}

}  // namespace
}  // namespace loam
