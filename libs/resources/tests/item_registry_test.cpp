/*
 * Checks how ItemRegistry is derived from the bytecode of the game's static initialisers, without
 * running it. Reference classes map field names such as STICK to item names; the walk over Items
 * then pairs each reference with the register call that follows and numbers the items in that
 * order. Tests either generate all classes from RegistryTables or write one initialiser by hand
 * with Bytecode. The failure tests compare exact messages, so a changed wording or a changed order
 * of checks in the readers shows up here. The ReferenceFields tests call the two reference readers
 * directly.
 */
#include "resources/item_registry.h"

#include <gtest/gtest.h>

#include <limits>

#include "registry_fixture.h"

namespace loam {
namespace {

using testing::Bytecode;
using testing::ClassFileBuilder;
using testing::ItemForm;
using testing::RegistryArchive;
using testing::RegistryTables;

// Class names are in the class-file form, with slashes between packages and $ before a nested
// class.
constexpr std::string_view kItems = "net/voxelmoor/world/item/Items";
constexpr std::string_view kItemIds = "net/voxelmoor/references/ItemIds";
constexpr std::string_view kItemRegistryBlockItemIds = "net/voxelmoor/references/BlockItemIds";
constexpr std::string_view kProperties = "net/voxelmoor/world/item/Item$Properties";
// A field descriptor: the class name between L and a semicolon. Methods take the bare name as
// owner and this form as type.
constexpr std::string_view kRef = "Lnet/voxelmoor/references/ItemId;";

// Success becomes "ok", so a table of cases can hold expected successes and failures in one string
// column.
std::string item_registry_error_of(const Result<ItemRegistry>& result) { return result ? "ok" : result.error().to_string(); }

TEST(ItemRegistry, BuildsDenseIdsAndFactsFromTheTables) {
  // Ids follow the order of registration: six single items take 0 to 5, the wool colours 6 to 21
  // and the copper forms 22 to 29.
  auto registry = testing::build_from<ItemRegistry>(RegistryArchive(RegistryTables::small()));
  ASSERT_TRUE(registry) << registry.error().to_string();
  // air, stone, stick, netherite_ingot, nether_star, zombie_spawn_egg, 16 wool, 8 copper
  EXPECT_EQ(registry->size(), 6u + 16 + 8);
  EXPECT_EQ(registry->id_of("voxelmoor:air"), 0);
  EXPECT_EQ(registry->id_of("voxelmoor:stone"), 1);
  EXPECT_EQ(registry->id_of("voxelmoor:zombie_spawn_egg"), 5);
  EXPECT_EQ(registry->id_of("voxelmoor:white_wool"), 6);
  EXPECT_EQ(registry->id_of("voxelmoor:black_wool"), 21);
  // The four unwaxed stages come first, then the same four waxed, so waxed_copper_block at index 4
  // has id 26. The base name copper_block loses _block in its other stages: exposed_copper, not
  // exposed_copper_block.
  const std::vector<std::string> copper = {"copper_block",           "exposed_copper",       "weathered_copper",
                                           "oxidized_copper",        "waxed_copper_block",   "waxed_exposed_copper",
                                           "waxed_weathered_copper", "waxed_oxidized_copper"};
  for (std::size_t i = 0; i < copper.size(); ++i) {
    EXPECT_EQ(registry->id_of("voxelmoor:" + copper[i]), static_cast<std::int32_t>(22 + i)) << copper[i];
    EXPECT_EQ(registry->description_id("voxelmoor:" + copper[i]), "block.voxelmoor." + copper[i]);
  }
  EXPECT_EQ(registry->description_id("voxelmoor:stone"), "block.voxelmoor.stone");  // registerBlock
  EXPECT_EQ(registry->description_id("voxelmoor:stick"), "item.voxelmoor.stick");
  EXPECT_EQ(registry->description_id("voxelmoor:red_wool"), "block.voxelmoor.red_wool");  // registerBlockItems
  EXPECT_EQ(registry->default_rarity_of("voxelmoor:netherite_ingot"), kRarityRare);
  EXPECT_EQ(registry->default_rarity_of("voxelmoor:nether_star"), kRarityEpic);
  EXPECT_EQ(registry->damage_resistance_of("voxelmoor:netherite_ingot"), ItemRegistry::ResistanceClass::Fire);
  EXPECT_EQ(registry->damage_resistance_of("voxelmoor:nether_star"), ItemRegistry::ResistanceClass::Explosion);
  EXPECT_EQ(registry->damage_resistance_of("voxelmoor:stick"), ItemRegistry::ResistanceClass::None);
  // Numbering starts at 0 with air, so 30 distinct ids with 29 as the largest leave no gap.
  std::set<std::int32_t> ids;
  for (const auto& [name, id] : registry->iter()) ids.insert(id);
  EXPECT_EQ(ids.size(), registry->size());
  EXPECT_EQ(*ids.rbegin(), static_cast<std::int32_t>(registry->size() - 1));
}

TEST(ItemRegistry, LookupsOfUnknownNamesAndFixedExceptions) {
  RegistryTables tables = RegistryTables::small();
  // The table gives no rarity here, yet the lookup below answers uncommon: the value comes from a
  // fixed exception, as does epic for light.
  tables.items.push_back({.field = "SNIFFER_EGG", .name = "sniffer_egg"});
  tables.items.push_back({.field = "LIGHT", .name = "light", .rarity = "COMMON"});  // common is not recorded
  tables.items.push_back({.field = "SHELL", .name = "shell", .fire_resistant = true, .damage_resistant = true});
  tables.items.push_back({.field = "SNIFFER_LIGHT", .name = "light_rare", .rarity = "RARE"});
  auto registry = testing::build_from<ItemRegistry>(RegistryArchive(tables));
  ASSERT_TRUE(registry) << registry.error().to_string();
  EXPECT_EQ(registry->default_rarity_of("voxelmoor:sniffer_egg"), kRarityUncommon);
  EXPECT_EQ(registry->default_rarity_of("voxelmoor:light"), kRarityEpic);
  EXPECT_EQ(registry->default_rarity_of("voxelmoor:stick"), kRarityCommon);
  // An unknown name has its own rarity value, so callers can tell it from a known item that is
  // merely common.
  EXPECT_EQ(registry->default_rarity_of("voxelmoor:Stick"), kUnknownItemRarity);
  EXPECT_EQ(registry->damage_resistance_of("voxelmoor:shell"),
            ItemRegistry::ResistanceClass::Undecided);  // damage rule wins over fire
  // Undecided, not None: None is a statement about a known item, as for the stick above.
  EXPECT_EQ(registry->damage_resistance_of("voxelmoor:nothing"), ItemRegistry::ResistanceClass::Undecided);
  EXPECT_EQ(registry->description_id("voxelmoor:nothing"), std::nullopt);
  // Lookups need the namespace, although the tables and insert_id use bare names.
  EXPECT_EQ(registry->id_of("stick"), std::nullopt);
}

TEST(ItemRegistry, InsertIdChecksNamesDuplicatesAndTheCounter) {
  ItemRegistry registry;
  std::int32_t next = 0;
  // insert_id takes the bare name and adds the namespace itself: "air" is stored as voxelmoor:air.
  // A name that already has a namespace is therefore invalid.
  EXPECT_TRUE(ItemRegistry::insert_id(registry, next, "air", false, kRarityCommon));
  EXPECT_EQ(ItemRegistry::insert_id(registry, next, "air", false, kRarityCommon).error().message(),
            "duplicate item registry ID");
  EXPECT_EQ(ItemRegistry::insert_id(registry, next, "voxelmoor:air", false, kRarityCommon).error().message(),
            "invalid item registry ID");
  // The name "last" is valid and new, so the counter alone can cause this failure. At the largest
  // 32-bit value it could not be advanced any more.
  next = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(ItemRegistry::insert_id(registry, next, "last", true, kRarityEpic).error().message(),
            "item registry overflow");
  // The three refused calls left the first entry untouched.
  EXPECT_EQ(registry.id_of("voxelmoor:air"), 0);
}

// The small tables' reference classes with an Items initialiser written by the test.
Result<ItemRegistry> with_items(const std::function<void(Bytecode&)>& body) {
  RegistryArchive classes(RegistryTables::small());
  // Replaces the Items class alone. The reference classes still come from the small tables, so
  // bodies can use fields such as STICK, WOOL and NETHER_STAR.
  classes.classes[std::string(testing::kItemsEntry)] = testing::initializer_class(kItems, body);
  return testing::build_from<ItemRegistry>(classes);
}

// Loads an item reference, which stays pending in the walk until a register call uses it or
// another reference replaces it.
void ref(Bytecode& code, std::string_view field) { code.getstatic(kItemIds, field, kRef); }
void block_ref(Bytecode& code, std::string_view field) {
  code.getstatic(kItemRegistryBlockItemIds, field, "Lnet/voxelmoor/references/BlockItemId;");
}
// Emits a call on the properties builder. No object is pushed for it first: the bytecode is walked
// and never executed, so the bodies need not keep a valid operand stack.
void props(Bytecode& code, std::string_view method) {
  code.invokevirtual(kProperties, method, "()Lnet/voxelmoor/world/item/Item$Properties;");
}
// Reads the constant and no more; it takes props(code, "rarity") afterwards to apply it to the
// pending item.
void rarity(Bytecode& code, std::string_view constant) {
  code.getstatic("net/voxelmoor/world/item/Rarity", constant, "Lnet/voxelmoor/world/item/Rarity;");
}
void reg(Bytecode& code, std::string_view owner = kItems, std::string_view method = "registerItem") {
  code.invokestatic(owner, method, "()V");
}
// Air must be the first registration, so that it gets id 0. Most bodies below start with it to get
// past that rule and reach the failure they are about.
void air(Bytecode& code) {
  block_ref(code, "AIR");
  reg(code);
}

// Owner of registerItems, which registers a whole colour collection from one reference such as
// WOOL.
constexpr std::string_view kColours = "net/voxelmoor/world/level/block/ColorCollection";

TEST(ItemRegistry, WalkIdiomsAndTheirFailures) {
  struct Case {
    const char* what;
    std::function<void(Bytecode&)> body;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"nothing registered", [](Bytecode&) {}, "invalid item registry"},
      {"air second",
       [](Bytecode& c) {
         // The stick would take id 0 and air id 1, so the finished registry is refused.
         ref(c, "STICK");
         reg(c);
         air(c);
       },
       "invalid item registry"},
      {"unknown rarity",
       [](Bytecode& c) {
         air(c);
         // The constant itself is refused; no rarity call is needed to trigger the error.
         rarity(c, "LEGENDARY");
       },
       "unknown item rarity"},
      {"rarity twice",
       [](Bytecode& c) {
         air(c);
         ref(c, "STICK");
         rarity(c, "RARE");
         props(c, "rarity");
         // The first call used up RARE, so the second finds no constant waiting.
         props(c, "rarity");
       },
       "missing rarity initializer"},
      {"fire-resistant without reference",
       [](Bytecode& c) {
         air(c);
         // Registering air consumed its reference, so no item is pending that the property could
         // belong to.
         props(c, "fireResistant");
       },
       "unexpected fire-resistant item initializer"},
      {"fire-resistant twice",
       [](Bytecode& c) {
         air(c);
         ref(c, "STICK");
         props(c, "fireResistant");
         // The property may be set once per item; a repeat is refused rather than ignored.
         props(c, "fireResistant");
       },
       "unexpected fire-resistant item initializer"},
      {"block description twice",
       [](Bytecode& c) {
         air(c);
         ref(c, "STICK");
         props(c, "useBlockDescriptionPrefix");
         props(c, "useBlockDescriptionPrefix");
       },
       "unexpected block description initializer"},
      {"damage resistance without reference",
       [](Bytecode& c) {
         air(c);
         // Reading this constant is already taken as the start of a damage resistance, so it needs
         // a pending item just as fireResistant does.
         c.getstatic("net/voxelmoor/core/component/DataComponents", "DAMAGE_RESISTANT", "I");
       },
       "unexpected resistance initializer"},
      {"unknown register method",
       [](Bytecode& c) {
         air(c);
         ref(c, "STICK");
         // A register method the walk does not know stops it with an error. Skipping the call
         // would shift the id of every later item.
         reg(c, kItems, "registerWeird");
       },
       "unsupported item registration net/voxelmoor/world/item/Items.registerWeird"},
      {"registration without reference",
       [](Bytecode& c) {
         air(c);
         // A reference serves one registration: air's is not used a second time.
         reg(c);
       },
       "item registration has no reference"},
      {"lower-case reference field",
       [](Bytecode& c) {
         air(c);
         // Refused for its spelling, before any lookup; the next case has a well-formed field that
         // the reference class lacks and gets a different message.
         ref(c, "stick");
         reg(c);
       },
       "invalid reference field"},
      {"unknown reference",
       [](Bytecode& c) {
         air(c);
         ref(c, "NOPE");
         reg(c);
       },
       "unknown item reference net/voxelmoor/references/ItemIds.NOPE"},
      {"fire-resistant colour collection",
       [](Bytecode& c) {
         air(c);
         block_ref(c, "WOOL");
         // Properties apply to single items. On a collection they would have to hold for 16 items
         // at once, so this case and the next two expect an error.
         props(c, "fireResistant");
         reg(c, kColours, "registerItems");
       },
       "unsupported fire-resistant collection initializer"},
      {"damage-resistant colour collection",
       [](Bytecode& c) {
         air(c);
         block_ref(c, "WOOL");
         c.getstatic("net/voxelmoor/core/component/DataComponents", "DAMAGE_RESISTANT", "I");
         reg(c, kColours, "registerItems");
       },
       "unsupported damage-resistant collection initializer"},
      {"described colour collection",
       [](Bytecode& c) {
         air(c);
         block_ref(c, "WOOL");
         props(c, "useBlockDescriptionPrefix");
         reg(c, kColours, "registerItems");
       },
       "unsupported collection description initializer"},
      {"same item twice",
       [](Bytecode& c) {
         air(c);
         ref(c, "STICK");
         reg(c);
         // Loading the reference again is legal; the second registration fails because
         // voxelmoor:stick already has an id.
         ref(c, "STICK");
         reg(c);
       },
       "duplicate item registry ID"},
      {"unfinished",
       [](Bytecode& c) {
         air(c);
         // A reference still pending at the end means an item was lost, which is an error. The
         // next case shows that a pending rarity constant is not.
         ref(c, "STICK");
       },
       "unfinished item registration"},
      {"leftover rarity is fine",
       [](Bytecode& c) {
         air(c);
         rarity(c, "RARE");
       },
       "ok"},
  };
  // The label is printed on a mismatch, since the message alone would not tell which body failed.
  for (const Case& c : cases) EXPECT_EQ(item_registry_error_of(with_items(c.body)), c.expected) << c.what;
}

TEST(ItemRegistry, UnusedRarityConstantAndLaterReferenceWin) {
  auto registry = with_items([](Bytecode& c) {
    air(c);
    rarity(c, "EPIC");  // read but never passed to rarity
    ref(c, "NETHER_STAR");
    // The reader keeps one pending reference. NETHER_STAR is dropped without an error and takes no
    // id, so the stick follows air with id 1.
    ref(c, "STICK");  // replaces the earlier reference
    reg(c);
  });
  ASSERT_TRUE(registry) << registry.error().to_string();
  EXPECT_EQ(registry->id_of("voxelmoor:stick"), 1);
  EXPECT_FALSE(registry->id_of("voxelmoor:nether_star"));
  // EPIC was loaded but not applied, so it must not leak into the item registered next.
  EXPECT_EQ(registry->default_rarity_of("voxelmoor:stick"), kRarityCommon);
}

TEST(ItemRegistry, CopperCollectionOfAnotherBaseKeepsIt) {
  RegistryTables tables = RegistryTables::small();
  // The suffix _block is dropped for copper_block; cut_copper has none and is kept whole after
  // each prefix, as in exposed_cut_copper.
  tables.items.push_back({.field = "CUT_COPPER", .name = "cut_copper", .form = ItemForm::Copper, .block_item = true});
  auto registry = testing::build_from<ItemRegistry>(RegistryArchive(tables));
  ASSERT_TRUE(registry) << registry.error().to_string();
  EXPECT_TRUE(registry->id_of("voxelmoor:exposed_cut_copper"));
  EXPECT_TRUE(registry->id_of("voxelmoor:waxed_oxidized_cut_copper"));
  // Eight forms in a row: the base is at offset 0 and waxed_oxidized, the last, at offset 7.
  EXPECT_EQ(*registry->id_of("voxelmoor:waxed_oxidized_cut_copper") - *registry->id_of("voxelmoor:cut_copper"), 7);
}

TEST(ItemRegistry, ReferencedNamesMustBeItemIds) {
  for (std::string name : {"Stick", "stick.2", "a/b", ""}) {
    RegistryTables tables = RegistryTables::small();
    // The field name ODD is well formed, so the error must come from the item name. Item names are
    // narrower than resource paths: neither a dot nor a slash is allowed.
    tables.items.push_back({.field = "ODD", .name = name});
    EXPECT_EQ(item_registry_error_of(testing::build_from<ItemRegistry>(RegistryArchive(tables))), "invalid item registry ID") << name;
  }
}

TEST(ItemRegistry, ReadClassRefusesMissingAndMisnamedClasses) {
  RegistryArchive classes(RegistryTables::small());
  // Three stages of one entry: absent, present with another class inside, and cut short. Each has
  // its own message, and the first two name the class that was wanted.
  classes.classes.erase(std::string(testing::kItemsEntry));
  EXPECT_EQ(item_registry_error_of(testing::build_from<ItemRegistry>(classes)), "missing class net/voxelmoor/world/item/Items");
  // The entry's path is right but the class inside calls itself Other, so the path alone is not
  // enough.
  classes.classes[std::string(testing::kItemsEntry)] = ClassFileBuilder("net/voxelmoor/world/item/Other").build();
  EXPECT_EQ(item_registry_error_of(testing::build_from<ItemRegistry>(classes)),
            "class name does not match net/voxelmoor/world/item/Items");
  // The first two of the four magic bytes that open a class file, and nothing after them.
  classes.classes[std::string(testing::kItemsEntry)] = {0xCA, 0xFE};
  EXPECT_EQ(item_registry_error_of(testing::build_from<ItemRegistry>(classes)), "truncated class");
}

Result<ReferenceMap> item_refs(std::string_view name, const std::function<void(Bytecode&)>& body) {
  // LOAM_TRY hands a parse error on as this function's result, so tests see parser and reader
  // errors in the same way. The class name is a parameter because the item reader accepts both
  // ItemIds and BlockItemIds.
  return item_registry::item_reference_fields(
      LOAM_TRY(class_file::parse_for_registry(testing::initializer_class(name, body))));
}

Result<ReferenceMap> block_refs(const std::function<void(Bytecode&)>& body) {
  // The class name is fixed here, since this reader refuses a class other than BlockItemIds.
  return item_registry::block_item_reference_fields(
      LOAM_TRY(class_file::parse_for_registry(testing::initializer_class(kItemRegistryBlockItemIds, body))));
}

std::string map_error(const Result<ReferenceMap>& result) { return result ? "ok" : result.error().to_string(); }

// Method descriptors of the one-argument and two-argument create; the block reader tells the
// overloads apart by them.
constexpr std::string_view kCreate1 = "(Ltarn/lang/String;)Lnet/voxelmoor/references/BlockItemId;";
constexpr std::string_view kCreate2 = "(Ltarn/lang/String;Ltarn/lang/String;)Lnet/voxelmoor/references/BlockItemId;";
constexpr std::string_view kBlockItemId = "net/voxelmoor/references/BlockItemId";
constexpr std::string_view kBlockRef = "Lnet/voxelmoor/references/BlockItemId;";

TEST(ReferenceFields, ItemReaderTakesLiteralsAndGenerators) {
  auto map = item_refs(kItemIds, [](Bytecode& c) {
    // Without a literal the name is derived from the field: ZOMBIE_SPAWN_EGG becomes
    // zombie_spawn_egg.
    c.invokestatic(kItemIds, "createSpawnEgg", "()V").putstatic(kItemIds, "ZOMBIE_SPAWN_EGG", kRef);
    // A literal wins over the generator: the field APPLE could not have passed as a spawn egg by
    // its name.
    c.ldc("apple").invokestatic(kItemIds, "createSpawnEgg", "()V").putstatic(kItemIds, "APPLE", kRef);
    c.invokestatic(kItemIds, "createMusicDisc", "()V").putstatic(kItemIds, "MUSIC_DISC_CAT", kRef);
  });
  ASSERT_TRUE(map) << map.error().to_string();
  EXPECT_EQ(map->at("ZOMBIE_SPAWN_EGG"), "zombie_spawn_egg");
  EXPECT_EQ(map->at("APPLE"), "apple");
  EXPECT_EQ(map->at("MUSIC_DISC_CAT"), "music_disc_cat");

  EXPECT_EQ(
      map_error(item_refs(kItemIds,
                          [](Bytecode& c) {
                            // The field does not end in _SPAWN_EGG, so no name can be derived for
                            // createSpawnEgg.
                            c.invokestatic(kItemIds, "createSpawnEgg", "()V").putstatic(kItemIds, "ZOMBIE_EGG", kRef);
                          })),
      "unsupported item reference generator for net/voxelmoor/references/ItemIds.ZOMBIE_EGG");
  EXPECT_EQ(map_error(item_refs(kItemIds, [](Bytecode& c) { c.putstatic(kItemIds, "X", kRef); })),
            "unsupported item reference generator for net/voxelmoor/references/ItemIds.X");
  // The field must belong to the class being read, even when a literal is at hand.
  EXPECT_EQ(map_error(item_refs(kItemIds, [](Bytecode& c) { c.ldc("x").putstatic("net/voxelmoor/O", "X", kRef); })),
            "unexpected reference owner");
  EXPECT_EQ(map_error(item_refs(kItemIds,
                                [](Bytecode& c) {
                                  c.ldc("x").putstatic(kItemIds, "X", kRef);
                                  // A second assignment is refused whatever its literal, so the
                                  // first name is not overwritten.
                                  c.ldc("y").putstatic(kItemIds, "X", kRef);
                                })),
            "duplicate reference field");
  // COPPER_BLOCK without a literal is known only in the block-item class.
  auto copper = item_refs(kItemRegistryBlockItemIds, [](Bytecode& c) { c.putstatic(kItemRegistryBlockItemIds, "COPPER_BLOCK", kBlockRef); });
  ASSERT_TRUE(copper);
  EXPECT_EQ(copper->at("COPPER_BLOCK"), "copper_block");
  EXPECT_EQ(
      map_error(item_refs(kItemRegistryBlockItemIds, [](Bytecode& c) { c.putstatic(kItemRegistryBlockItemIds, "IRON_BLOCK", kBlockRef); })),
      "unsupported item reference generator for net/voxelmoor/references/BlockItemIds.IRON_BLOCK");
}

TEST(ReferenceFields, TheTwoReadersSeeDifferentLiteralsOfOneCreateCall) {
  const auto body = [](Bytecode& c) {
    // With two literals the block reader takes the first and the item reader the last: F is
    // "first" in one map and "second" in the other. The same bytecode is given to both readers to
    // pin this down.
    c.ldc("first")
        .ldc("second")
        .invokestatic(kBlockItemId, "create", kCreate2)
        .putstatic(kItemRegistryBlockItemIds, "F", kBlockRef);
    // The store also clears the literal "x". Were it still pending, the one-argument create for G
    // would see two literals and fail as ambiguous.
    c.ldc("x").putstatic(kItemRegistryBlockItemIds, "OTHER_TYPE", "I");  // no created reference pending: accepted
    c.ldc("g").invokestatic(kBlockItemId, "create", kCreate1).putstatic(kItemRegistryBlockItemIds, "G", kBlockRef);
  };
  auto blocks = block_refs(body);
  ASSERT_TRUE(blocks) << blocks.error().to_string();
  EXPECT_EQ(blocks->at("F"), "first");
  EXPECT_EQ(blocks->at("G"), "g");
  EXPECT_FALSE(blocks->contains("OTHER_TYPE"));
  auto items = item_refs(kItemRegistryBlockItemIds, body);
  ASSERT_TRUE(items);
  EXPECT_EQ(items->at("F"), "second");
}

TEST(ReferenceFields, BlockItemReaderFailures) {
  struct Case {
    const char* what;
    std::function<void(Bytecode&)> body;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"two literals, one-argument create",
       [](Bytecode& c) { c.ldc("a").ldc("b").invokestatic(kBlockItemId, "create", kCreate1); },
       "ambiguous block reference arguments"},
      {"create twice",
       [](Bytecode& c) {
         c.ldc("a").invokestatic(kBlockItemId, "create", kCreate1);
         // The first created reference has not been stored yet, so a second create leaves it
         // unclear which one a later store would take.
         c.ldc("b").invokestatic(kBlockItemId, "create", kCreate1);
       },
       "ambiguous block reference arguments"},
      {"other factory", [](Bytecode& c) { c.ldc("a").invokestatic(kBlockItemId, "create", "()V"); },
       "unsupported block reference factory"},
      {"foreign owner", [](Bytecode& c) { c.putstatic("net/voxelmoor/O", "F", kBlockRef); },
       "unexpected block reference owner"},
      {"not created", [](Bytecode& c) { c.ldc("a").putstatic(kItemRegistryBlockItemIds, "F", kBlockRef); },
       "block reference was not created directly"},
      {"other field type",
       [](Bytecode& c) {
         // A store to a field of type int is refused here because a created reference is pending;
         // without one, as for OTHER_TYPE above, it is accepted.
         c.ldc("a").invokestatic(kBlockItemId, "create", kCreate1).putstatic(kItemRegistryBlockItemIds, "F", "I");
       },
       "block reference assigned to another field type"},
      {"twice",
       [](Bytecode& c) {
         c.ldc("a").invokestatic(kBlockItemId, "create", kCreate1).putstatic(kItemRegistryBlockItemIds, "F", kBlockRef);
         // Between the two lines the state is clean, since the store completed the first
         // reference; the repeated field F is what fails.
         c.ldc("b").invokestatic(kBlockItemId, "create", kCreate1).putstatic(kItemRegistryBlockItemIds, "F", kBlockRef);
       },
       "duplicate block reference"},
      {"unfinished", [](Bytecode& c) { c.ldc("a").invokestatic(kBlockItemId, "create", kCreate1); },
       "unfinished block reference"},
  };
  for (const Case& c : cases) EXPECT_EQ(map_error(block_refs(c.body)), c.expected) << c.what;
  // The initialiser is empty, so the refusal rests on the class name alone.
  EXPECT_EQ(map_error(item_registry::block_item_reference_fields(
                *class_file::parse_for_registry(testing::initializer_class(kItemIds, [](Bytecode&) {})))),
            "not a block item reference class");
}

TEST(ReferenceFields, StringConstantWithABrokenUtf8IndexFails) {
  ClassFileBuilder file(kItemIds);
  // Tag 8 is a String constant; the two bytes after it are a big-endian index, 0x7f00 or 32512,
  // far beyond the entries of this small pool.
  const std::uint16_t broken = file.raw_constant({8, 0x7f, 0});
  // 0x13 is ldc_w, which loads a constant by a 16-bit index.
  file.clinit(Bytecode(file).op_u16(0x13, broken).return_void());
  auto parsed = class_file::parse_for_registry(file.build());
  // Parsing accepts the dangling index. It is followed only when the reader resolves the literal,
  // so the error has to come from there.
  ASSERT_TRUE(parsed);
  EXPECT_EQ(map_error(item_registry::item_reference_fields(*parsed)), "invalid UTF-8 reference");
}

}  // namespace
}  // namespace loam
