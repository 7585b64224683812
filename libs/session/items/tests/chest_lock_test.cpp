/*
 * Checks when a saved chest's lock opens for a held stack, through read_lock and
 * custom_data_matches. The suite builds one item registry and one set of item tags, which the
 * fixture's tests share through static pointers and leave unchanged. `opens` wraps a compound in a
 * SavedChest and runs the lock test, and `lock` turns the outcome into text, so a table row can
 * expect "opens", "closed" or an exact error message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamedata/recipes/recipes.h"
#include "resources/client_archive.h"
#include "resources/item_registry.h"
#include "session/items/saved_chest.h"
#include "session/items/tests/item_test_support.h"
#include "testing/game_folder.h"
#include "testing/nbt_builder.h"
#include "testing/registry_archive.h"
#include "testing/result_text.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

using testing::error_of;
using testing::snbt;

// The small registry: air, stone, stick, netherite_ingot, nether_star, zombie_spawn_egg, wool, copper.
class ChestLockTest : public ::testing::Test {
 protected:
  // Writes a small game folder to a temporary directory and reads the registry back from it. The
  // folder has to be written before the archive is opened. The registry is moved to the heap
  // because it must outlive this function's locals.
  static void SetUpTestSuite() {
    testing::TempDir dir;
    testing::GameFolderBuilder game;
    testing::RegistryArchive(testing::RegistryTables::small()).add_to(game);
    game.write(dir.path());
    auto archive = ClientArchive::open(GameFolder{dir.path()});
    // A failed ASSERT returns from this function and leaves both static pointers null; deleting
    // null in the teardown does nothing.
    ASSERT_TRUE(archive) << archive.error().to_string();
    auto registry = ItemRegistry::from_archive(*archive);
    ASSERT_TRUE(registry) << registry.error().to_string();
    registry_ = new ItemRegistry(std::move(*registry));
    recipes_ = new RecipeSet();
    // `keys` is usable. `odd` also names an item that the registry lacks, and `broken` has a good
    // member but is listed among the broken tags; both must give the same error.
    recipes_->item_tags[ResourceId{"voxelmoor", "keys"}] = {"voxelmoor:stick"};
    recipes_->item_tags[ResourceId{"voxelmoor", "odd"}] = {"voxelmoor:stick", "voxelmoor:not_an_item"};
    recipes_->item_tags[ResourceId{"voxelmoor", "broken"}] = {"voxelmoor:stick"};
    recipes_->broken_item_tags.insert(ResourceId{"voxelmoor", "broken"});
  }
  static void TearDownTestSuite() {
    delete registry_;
    delete recipes_;
  }

  // The lock test of a chest whose saved compound is `entity`.
  static Result<bool> opens(const NbtTag& entity, const ItemStack* held, bool with_tags = true,
                            bool with_registry = true) {
    // The chest gets its own shared clone, so the caller's compound stays as it is.
    SavedChest chest;
    chest.block_entity = Shared<NbtTag>::make(entity.clone());
    const ItemTags tags = ItemTags::of(*recipes_);
    // Null tags or a null registry bring out the "unavailable" errors. `tags` is passed by address
    // and lives until the call returns.
    return saved_chest::read_lock(chest, held, false, with_tags ? &tags : nullptr, with_registry ? registry_ : nullptr);
  }
  static std::string lock(const std::string& text, const ItemStack* held) {
    // The text becomes the value of the `lock` field as it stands, so "5" makes a lock that is a
    // number and no compound.
    const auto result = opens(snbt("{lock:" + text + "}"), held);
    return result ? (*result ? "opens" : "closed") : result.error().to_string();
  }

  static inline ItemRegistry* registry_ = nullptr;
  static inline RecipeSet* recipes_ = nullptr;
};

TEST_F(ChestLockTest, Locks) {
  // The counts matter: 3 sticks and 2 stones tell the count rows apart.
  const ItemStack stick = testing::checked_stack("voxelmoor:stick", snbt("{}"), 3);
  const ItemStack stone = testing::checked_stack("voxelmoor:stone", snbt("{}"), 2);
  // Serves both kinds of data test. Under `predicates` a part is enough, so {a:[1]} opens; under
  // `components` the data must be equal, so {a:[1,2]} stays closed for want of b.
  const ItemStack keyed = testing::checked_stack("voxelmoor:stick", snbt("{'voxelmoor:custom_data':{a:[1,2],b:0}}"));
  // A null `held` is the empty hand. It matches the air item and counts as 0 items, so {max:0}
  // opens for it.
  struct Case {
    std::string lock;
    const ItemStack* held;
    std::string expected;
  };
  // 4294967299 is 2^32 + 3 and opens for 3 sticks, as only the low 32 bits count. 2.9 is cut to 2,
  // so it fits the 2 stones and not the 3 sticks. A range with min above max is an error even for
  // the empty hand. A tag works as the whole `items` value, but inside a list it is reported as
  // unsupported. For the empty hand, an empty data predicate opens while empty exact data stays
  // closed.
  const std::vector<Case> cases = {
      {"{}", nullptr, "opens"},
      {"{}", &stone, "opens"},
      {"{items:'voxelmoor:air'}", nullptr, "opens"},
      {"{items:'voxelmoor:air'}", &stone, "closed"},
      {"{items:'stick'}", &stick, "opens"},
      {"{items:['stone','stick']}", &stick, "opens"},
      {"{items:['stone']}", &stick, "closed"},
      {"{items:['#voxelmoor:keys']}", &stick, "item tag locks are unsupported"},
      {"{items:'#keys'}", &stick, "opens"},
      {"{items:'#keys'}", &stone, "closed"},
      {"{items:'#keys'}", nullptr, "closed"},
      {"{items:'#odd'}", &stick, "item tag is unavailable or invalid"},
      {"{items:'#broken'}", &stick, "item tag is unavailable or invalid"},
      {"{items:'#absent'}", &stick, "item tag is unavailable or invalid"},
      {"{items:'Bad Id'}", &stick, "invalid resource path: Bad Id"},
      {"{items:5}", &stick, "unsupported lock item set"},
      {"{items:[1]}", &stick, "unsupported lock item set"},
      {"{count:3}", &stick, "opens"},
      {"{count:3}", &stone, "closed"},
      {"{count:4294967299L}", &stick, "opens"},
      {"{count:2.9d}", &stone, "opens"},
      {"{count:2.9d}", &stick, "closed"},
      {"{count:{min:2,max:3}}", &stick, "opens"},
      {"{count:{min:4}}", &stick, "closed"},
      {"{count:{max:0}}", nullptr, "opens"},
      {"{count:{min:5,max:3}}", &stick, "invalid lock count range"},
      {"{count:{min:5,max:3}}", nullptr, "invalid lock count range"},
      {"{count:{min:1,exact:2}}", &stick, "unsupported lock count field"},
      {"{count:'3'}", &stick, "unsupported lock count"},
      {"{count:{min:'3'}}", &stick, "unsupported lock count"},
      {"{colour:1}", &stick, "unsupported lock predicate field"},
      {"5", &stick, "block entity or item is not a compound"},
      {"{predicates:{'voxelmoor:custom_data':{a:[1]}}}", &keyed, "opens"},
      {"{predicates:{'voxelmoor:custom_data':'{a:[2],b:0}'}}", &keyed, "opens"},
      {"{predicates:{'voxelmoor:custom_data':{a:[3]}}}", &keyed, "closed"},
      {"{predicates:{'voxelmoor:custom_data':{a:[]}}}", &keyed, "closed"},
      {"{predicates:{'voxelmoor:custom_data':{}}}", &stick, "opens"},
      {"{predicates:{'voxelmoor:custom_data':{a:1}}}", nullptr, "closed"},
      {"{predicates:{'voxelmoor:custom_data':{}}}", nullptr, "opens"},
      {"{predicates:{'voxelmoor:custom_data':5}}", &keyed, "invalid custom data predicate"},
      {"{components:{'voxelmoor:custom_data':{b:0,a:[1,2]}}}", &keyed, "opens"},
      {"{components:{'voxelmoor:custom_data':{a:[1,2]}}}", &keyed, "closed"},
      {"{components:{'voxelmoor:custom_data':{}}}", nullptr, "closed"},
      {"{components:{'voxelmoor:custom_data':5}}", &keyed, "invalid exact custom data"},
  };
  // The lock text is printed on failure, since the rows share this one assertion.
  for (const Case& c : cases) EXPECT_EQ(lock(c.lock, c.held), c.expected) << c.lock;

  // An empty list of ids never opens; one without an element type is no list of ids.
  const NbtTag empty_strings =
      testing::Compound{{"lock", testing::Compound{{"items", testing::list(TagId::String, {})}}}};
  EXPECT_EQ(opens(empty_strings, nullptr), false);
  const NbtTag empty_end = testing::Compound{{"lock", testing::Compound{{"items", testing::list(TagId::End, {})}}}};
  EXPECT_EQ(error_of(opens(empty_end, nullptr)), "unsupported lock item set");
}

TEST_F(ChestLockTest, HeldStackChecks) {
  const NbtTag data_lock = snbt("{lock:{predicates:{'voxelmoor:custom_data':{}}}}");
  // An entry and its counterpart with the exclamation mark in the same patch contradict each
  // other; that is an error, and neither wins.
  const ItemStack conflicted =
      testing::checked_stack("voxelmoor:stick", snbt("{'voxelmoor:custom_data':{},'!voxelmoor:custom_data':{}}"));
  EXPECT_EQ(error_of(opens(data_lock, &conflicted)), "conflicting custom data patch");
  const ItemStack not_compound = testing::checked_stack("voxelmoor:stick", snbt("{'voxelmoor:custom_data':5}"));
  EXPECT_EQ(error_of(opens(data_lock, &not_compound)), "invalid item custom data");
  // The small registry has no dirt, and that only shows when the lock looks up the item's
  // prototype.
  const ItemStack unknown = testing::checked_stack("voxelmoor:dirt", snbt("{}"));
  EXPECT_EQ(error_of(opens(data_lock, &unknown)), "unknown item prototype");
  const ItemStack stick = testing::checked_stack("voxelmoor:stick", snbt("{}"));
  // The data lock and the tag lock below word a missing registry differently, so the two messages
  // are not interchangeable.
  EXPECT_EQ(error_of(opens(data_lock, &stick, true, false)), "item registry is unavailable");
  EXPECT_EQ(error_of(opens(snbt("{lock:{items:'#keys'}}"), &stick, false)), "active item tags are unavailable");
  EXPECT_EQ(error_of(opens(snbt("{lock:{items:'#keys'}}"), &stick, true, false)),
            "active item registry is unavailable");
  // Two lock fields are an error even though both are equal and empty. A chest with no lock field
  // at all opens.
  const NbtTag twice = testing::Compound{{"lock", snbt("{}")}, {"lock", snbt("{}")}};
  EXPECT_EQ(error_of(opens(twice, &stick)), "duplicate lock fields");
  EXPECT_EQ(opens(snbt("{}"), &stick), true);

  // Spectators open without the lock being read at all.
  SavedChest chest;
  // Reading this lock would fail, as the "5" row above shows, so the result true proves that the
  // flag is tested first. Tags and registry can then be null.
  chest.block_entity = Shared<NbtTag>::make(snbt("{lock:5}"));
  EXPECT_EQ(saved_chest::read_lock(chest, &stick, true, nullptr, nullptr), true);
}

// The predicate must be contained in the value: compounds may have further keys, and lists further
// elements.
TEST(ChestLock, PartialMatch) {
  const auto matches = [](const std::string& predicate, const std::string& value) {
    // Wrapping under `v` lets lists and bare numbers be compared as well as compounds. The tags
    // are temporaries that live until the end of the full expression, so the lookups and the
    // comparison have to stay in one statement.
    return saved_chest::custom_data_matches(*snbt("{v:" + predicate + "}").compound_get("v"),
                                            *snbt("{v:" + value + "}").compound_get("v"));
  };
  EXPECT_TRUE(matches("{a:[1]}", "{a:[1,2],b:0}"));
  // An empty list is no wildcard: it matches just an empty list.
  EXPECT_FALSE(matches("{a:[]}", "{a:[1,2]}"));
  EXPECT_TRUE(matches("{a:[]}", "{a:[]}"));
  // Both 1s of the predicate may be met by the same element, but a predicate list longer than the
  // value's fails, as the next line shows.
  EXPECT_TRUE(matches("[1,1]", "[1,2]"));
  EXPECT_FALSE(matches("[1,1]", "[1]"));
  EXPECT_FALSE(matches("[1]", "1"));
  EXPECT_TRUE(matches("{a:{b:1}}", "{a:{b:1,c:2}}"));
  EXPECT_FALSE(matches("{a:1}", "{b:1}"));
  // The number's type counts too: an int does not match a byte of equal value.
  EXPECT_FALSE(matches("1", "1b"));
  EXPECT_TRUE(matches("1.5d", "1.5d"));
  // Only the last occurrence of a repeated key counts, in the predicate and in the value.
  const NbtTag predicate = testing::Compound{{"a", NbtTag(1)}, {"a", NbtTag(2)}};
  EXPECT_TRUE(saved_chest::custom_data_matches(predicate, snbt("{a:2}")));
  EXPECT_FALSE(saved_chest::custom_data_matches(predicate, snbt("{a:1}")));
  EXPECT_TRUE(saved_chest::custom_data_matches(snbt("{a:1}"), testing::Compound{{"a", NbtTag(2)}, {"a", NbtTag(1)}}));
}

}  // namespace
}  // namespace loam
