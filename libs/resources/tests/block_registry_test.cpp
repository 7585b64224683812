/*
 * Feeds generated class files to the code that works out block ids, state templates and entity
 * status from bytecode. `Bytecode` emits instructions into a `ClassFileBuilder`, the built class
 * goes into a `RegistryArchive` under its path, and `build_from` reads the registry out of that
 * archive. The tests first cover the whole registry, then its parts: block key fields, factory
 * lambdas, the walks up the class hierarchy and the table of state templates. Throughout, input
 * that is merely not understood is told apart from input that is refused with an error.
 */
#include "resources/block_registry.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "registry_fixture.h"
#include "resources/item_registry.h"

namespace loam {
namespace {

using testing::BlockForm;
using testing::Bytecode;
using testing::ClassFileBuilder;
using testing::RegistryArchive;
using testing::RegistryTables;
using Status = EntityBlockStatus;
using Bytes = std::vector<std::uint8_t>;

// Class names are in the JVM's internal form, with slashes; as a field or argument type a class is
// written "L...;".
constexpr std::string_view kBlocks = "net/voxelmoor/world/level/block/Blocks";
constexpr std::string_view kBlockItemIds = "net/voxelmoor/references/BlockItemIds";
constexpr std::string_view kBlockIds = "net/voxelmoor/references/BlockIds";
constexpr std::string_view kBlockItemIdType = "Lnet/voxelmoor/references/BlockItemId;";
constexpr std::string_view kKeyType = "Lnet/voxelmoor/resources/ResourceKey;";
constexpr std::string_view kBlockType = "Lnet/voxelmoor/world/level/block/Block;";
// Type of an invokedynamic call site that captures nothing and yields a `Function`, as a lambda or
// constructor reference passed as a block factory does.
constexpr std::string_view kFunction = "()Ltarn/util/function/Function;";
constexpr std::string_view kFactory = class_file::kBlockFactoryDescriptor;
constexpr std::string_view kConstructor = "(Lnet/voxelmoor/world/level/block/state/BlockBehaviour$Properties;)V";
// The three registration shapes differ in what follows the id: properties alone, a factory and
// properties, or a base block. The tests pair these with method names, since both decide how a
// call is read.
constexpr std::string_view kItemWithPropertiesDescriptor =
    "(Lnet/voxelmoor/references/BlockItemId;Lnet/voxelmoor/world/level/block/state/BlockBehaviour$Properties;)"
    "Lnet/voxelmoor/world/level/block/Block;";
constexpr std::string_view kItemWithFactoryDescriptor =
    "(Lnet/voxelmoor/references/BlockItemId;Ltarn/util/function/Function;"
    "Lnet/voxelmoor/world/level/block/state/BlockBehaviour$Properties;)Lnet/voxelmoor/world/level/block/Block;";
constexpr std::string_view kItemFromBaseDescriptor =
    "(Lnet/voxelmoor/references/BlockItemId;Lnet/voxelmoor/world/level/block/Block;)"
    "Lnet/voxelmoor/world/level/block/Block;";

std::string block(std::string_view name) { return fmt::format("net/voxelmoor/world/level/block/{}", name); }
// Success becomes "ok", so one string comparison covers both outcomes in the case tables.
std::string block_registry_error_of(const Result<BlockRegistry>& result) { return result ? "ok" : result.error().to_string(); }

// Each row of the small tables stands for another way to register a block or to reach its state
// definition. A block whose definition cannot be matched to a template is missing from `templates`
// but still listed in `entity_blocks`.
TEST(BlockRegistry, ClassifiesTheSmallTables) {
  auto registry = testing::build_from<BlockRegistry>(RegistryArchive(RegistryTables::small()));
  ASSERT_TRUE(registry) << registry.error().to_string();
  const auto& t = registry->templates;
  const auto& e = registry->entity_blocks;
  EXPECT_EQ(t.at("voxelmoor:stone"), StateTemplate{0});  // plain register: the base class
  EXPECT_EQ(e.at("voxelmoor:stone"), Status::No);
  EXPECT_EQ(t.at("voxelmoor:dirt"), StateTemplate{0});         // a BlockIds key "voxelmoor:dirt"
  EXPECT_EQ(t.at("voxelmoor:air"), StateTemplate{0});          // AirBlock inherits the base definition
  EXPECT_EQ(t.at("voxelmoor:grass_block"), StateTemplate{1});  // static lambda
  EXPECT_EQ(t.at("voxelmoor:oak_log"), StateTemplate{8});      // constructor reference
  EXPECT_EQ(t.at("voxelmoor:stone_slab"), StateTemplate{44});
  EXPECT_EQ(t.at("voxelmoor:chest"), StateTemplate{29});
  EXPECT_EQ(e.at("voxelmoor:chest"), Status::Yes);  // through BaseEntityBlock's interface
  EXPECT_FALSE(t.contains("voxelmoor:furnace"));    // own state definition, not in the table
  EXPECT_EQ(e.at("voxelmoor:furnace"), Status::Undetermined);
  EXPECT_EQ(t.at("voxelmoor:white_wool"), StateTemplate{0});
  EXPECT_EQ(t.at("voxelmoor:black_wool"), StateTemplate{0});
  // The name of a colour family is not a block itself; it is replaced by its sixteen coloured
  // names.
  EXPECT_FALSE(t.contains("voxelmoor:wool"));
  // One copper field likewise stands for eight blocks: four stages of weathering, each plain and
  // waxed.
  for (std::string name :
       {"copper_door", "exposed_copper_door", "weathered_copper_door", "oxidized_copper_door", "waxed_copper_door",
        "waxed_exposed_copper_door", "waxed_weathered_copper_door", "waxed_oxidized_copper_door"}) {
    EXPECT_EQ(t.at("voxelmoor:" + name), StateTemplate{42}) << name;
    EXPECT_EQ(e.at("voxelmoor:" + name), Status::Undetermined) << name;  // door classes are not in the archive
  }
  // Eight single blocks, sixteen wools and eight copper doors make 32 in all; the furnace is the
  // one without a template, which leaves 31.
  EXPECT_EQ(e.size(), 8u + 16 + 8);
  EXPECT_EQ(t.size(), e.size() - 1);
}

// The small tables with a Blocks initialiser written by the test; stone and dirt come first so that
// the final check passes unless a case is about it.
Result<BlockRegistry> with_blocks(const std::function<void(ClassFileBuilder&, Bytecode&)>& body,
                                  bool with_stone_and_dirt = true) {
  // Just the Blocks class is replaced below, so references to item ids, block ids and block
  // classes still resolve against the small tables.
  RegistryArchive classes(RegistryTables::small());
  ClassFileBuilder file(kBlocks);
  Bytecode code(file);
  if (with_stone_and_dirt) {
    code.getstatic(kBlockItemIds, "STONE", kBlockItemIdType)
        .invokestatic(kBlocks, "register", kItemWithPropertiesDescriptor);
    code.putstatic(kBlocks, "STONE", kBlockType);
    // Stone is registered through an item id and dirt through a block key, so both kinds of
    // reference are present. The descriptor still names a `BlockItemId` for dirt: the bytecode is
    // read, not run, and that mismatch does not matter.
    code.getstatic(kBlockIds, "DIRT", kKeyType).invokestatic(kBlocks, "register", kItemWithPropertiesDescriptor);
    code.putstatic(kBlocks, "DIRT", kBlockType);
  }
  body(file, code);
  // The return has to follow the test's own instructions, hence `body` runs before the initialiser
  // is closed.
  file.clinit(code.return_void());
  classes.classes[std::string(testing::kBlocksEntry)] = file.build();
  return testing::build_from<BlockRegistry>(classes);
}

// One whole registration statement: load the reference, call `register`, store the result.
// `reference` and `field` are separate so that a case can make them disagree.
void plain(Bytecode& c, std::string_view owner, std::string_view reference, std::string_view field) {
  c.getstatic(owner, reference, owner == kBlockIds ? kKeyType : kBlockItemIdType);
  c.invokestatic(kBlocks, "register", kItemWithPropertiesDescriptor).putstatic(kBlocks, field, kBlockType);
}

TEST(BlockRegistry, StatementsThatRegisterNothingOrFail) {
  // `expected` is "ok" or the full error text. For "ok", `absent` names a block that must have
  // been skipped without an error.
  struct Case {
    const char* what;
    std::function<void(ClassFileBuilder&, Bytecode&)> body;
    std::string expected;
    std::string absent = {};
  };
  // Statements that do not fit a known pattern are skipped and the build goes on; contradictions
  // such as two registration calls or a repeated block fail the whole registry.
  const std::vector<Case> cases = {
      {"register then registerSlab",
       [](ClassFileBuilder&, Bytecode& c) {
         // No store separates the two calls, so they belong to one statement and it is unclear
         // which of them makes the block.
         c.getstatic(kBlockItemIds, "CHEST", kBlockItemIdType)
             .invokestatic(kBlocks, "register", kItemWithPropertiesDescriptor);
         c.invokestatic(kBlocks, "registerSlab", kItemFromBaseDescriptor);
       },
       "ambiguous block registration"},
      {"two references",
       [](ClassFileBuilder&, Bytecode& c) {
         // The key of dirt is loaded but not used before the chest's reference follows, which
         // leaves two candidates for one store. The statement is dropped rather than guessed at.
         c.getstatic(kBlockIds, "DIRT", kKeyType);
         plain(c, kBlockItemIds, "CHEST", "CHEST");
       },
       "ok", "voxelmoor:chest"},
      {"reference of another field",
       [](ClassFileBuilder&, Bytecode& c) { plain(c, kBlockItemIds, "CHEST", "OAK_LOG"); }, "ok", "voxelmoor:chest"},
      {"no registration call",
       [](ClassFileBuilder&, Bytecode& c) {
         // Copying a reference into a field registers nothing, even when the names match.
         c.getstatic(kBlockItemIds, "CHEST", kBlockItemIdType).putstatic(kBlocks, "CHEST", kBlockType);
       },
       "ok", "voxelmoor:chest"},
      {"constructor taking more than the properties",
       [](ClassFileBuilder& f, Bytecode& c) {
         // Method handle kind 8 is a constructor reference. Its descriptor takes an int and
         // another object instead of the block properties, so it is not accepted as a block
         // factory and the chest stays out.
         c.getstatic(kBlockItemIds, "CHEST", kBlockItemIdType);
         c.invokedynamic(f.lambda(kFunction, 8, block("ChestBlock"), "<init>", "(ILnet/X;)V"));
         c.invokestatic(kBlocks, "register", kItemWithFactoryDescriptor).putstatic(kBlocks, "CHEST", kBlockType);
       },
       "ok", "voxelmoor:chest"},
      {"factory from another class's static method",
       [](ClassFileBuilder& f, Bytecode& c) {
         // Kind 6 is a static method. A lambda body is looked up in the class being read, so a
         // method of another class gives no answer about the block made.
         c.getstatic(kBlockItemIds, "CHEST", kBlockItemIdType);
         c.invokedynamic(f.lambda(kFunction, 6, "net/voxelmoor/Other", "make", kFactory));
         c.invokestatic(kBlocks, "register", kItemWithFactoryDescriptor).putstatic(kBlocks, "CHEST", kBlockType);
       },
       "ok", "voxelmoor:chest"},
      {"same block twice",
       [](ClassFileBuilder&, Bytecode& c) {
         plain(c, kBlockItemIds, "CHEST", "CHEST");
         plain(c, kBlockItemIds, "CHEST", "CHEST");
       },
       "duplicate block registration"},
      {"colour family twice",
       [](ClassFileBuilder&, Bytecode& c) {
         // The first pass adds all sixteen colours; the second meets the same names again and
         // fails, just as a single block does.
         for (int i = 0; i < 2; ++i) {
           c.getstatic(kBlockItemIds, "WOOL", kBlockItemIdType);
           c.invokestatic("net/voxelmoor/world/level/block/ColorCollection", "zipMap",
                          "(Lnet/voxelmoor/world/level/block/ColorCollection;Lnet/voxelmoor/world/level/block/"
                          "ColorCollection;Ltarn/util/function/BiFunction;)Lnet/voxelmoor/world/level/block/"
                          "ColorCollection;");
           c.putstatic(kBlocks, "WOOL", kBlockType);
         }
       },
       "duplicate block registration"},
      {"unknown reference field", [](ClassFileBuilder&, Bytecode& c) { plain(c, kBlockItemIds, "NOPE", "NOPE"); },
       "missing block reference NOPE"},
      {"missing invokedynamic constant",
       [](ClassFileBuilder&, Bytecode& c) { c.getstatic(kBlockItemIds, "CHEST", kBlockItemIdType).invokedynamic(1); },
       "invalid invokedynamic reference"},
  };
  for (const Case& c : cases) {
    auto registry = with_blocks(c.body);
    EXPECT_EQ(block_registry_error_of(registry), c.expected) << c.what;
    // The cases that expect an error leave `absent` empty, and they have no registry to look into.
    if (registry && !c.absent.empty()) {
      EXPECT_FALSE(registry->entity_blocks.contains(c.absent)) << c.what;
    }
  }
  // Without stone and dirt the initialiser is empty. Finding no known blocks is taken as a sign of
  // an unknown format and not as an empty registry.
  EXPECT_EQ(block_registry_error_of(with_blocks([](ClassFileBuilder&, Bytecode&) {}, false)),
            "block registration format is unsupported");
  // A plain registration without a colour call is a single block named after the reference.
  auto wool = with_blocks([](ClassFileBuilder&, Bytecode& c) { plain(c, kBlockItemIds, "WOOL", "WOOL"); });
  ASSERT_TRUE(wool) << wool.error().to_string();
  EXPECT_TRUE(wool->templates.contains("voxelmoor:wool"));
  EXPECT_FALSE(wool->templates.contains("voxelmoor:white_wool"));
}

TEST(BlockRegistry, ShapeRegistrationsNameTheirClass) {
  // F is a float in a descriptor, so these are the base-block shape with one and two extra
  // numbers.
  constexpr std::string_view kItemFromBaseWithOneFloatDescriptor =
      "(Lnet/voxelmoor/references/BlockItemId;Lnet/voxelmoor/world/level/block/Block;F)"
      "Lnet/voxelmoor/world/level/block/Block;";
  constexpr std::string_view kItemFromBaseWithTwoFloatsDescriptor =
      "(Lnet/voxelmoor/references/BlockItemId;Lnet/voxelmoor/world/level/block/Block;FF)"
      "Lnet/voxelmoor/world/level/block/Block;";
  auto registry = with_blocks([&](ClassFileBuilder&, Bytecode& c) {
    // Loads the id and then stone as the base block, in the order of the descriptor's arguments.
    // Stone is already stored by the statements that `with_blocks` puts first.
    const auto shape = [&](std::string_view field, std::string_view method, std::string_view descriptor) {
      c.getstatic(kBlockItemIds, field, kBlockItemIdType).getstatic(kBlocks, "STONE", kBlockType);
      c.invokestatic(kBlocks, method, descriptor).putstatic(kBlocks, field, kBlockType);
    };
    // The fields are borrowed because the small tables have references for them; the method
    // decides the template. A chest registered through `registerSlab` therefore gets 44, the
    // template of `SlabBlock`, and not its usual 29.
    shape("CHEST", "registerSlab", kItemFromBaseWithOneFloatDescriptor);
    shape("FURNACE", "registerSlab", kItemFromBaseWithTwoFloatsDescriptor);
    shape("OAK_LOG", "registerLegacyStair", kItemFromBaseDescriptor);
    shape("AIR", "registerWall", kItemFromBaseDescriptor);
    shape("GRASS_BLOCK", "registerWall", kItemFromBaseWithOneFloatDescriptor);  // not a wall descriptor: skipped
  });
  ASSERT_TRUE(registry) << registry.error().to_string();
  EXPECT_EQ(registry->templates.at("voxelmoor:chest"), StateTemplate{44});
  EXPECT_EQ(registry->templates.at("voxelmoor:furnace"), StateTemplate{44});
  EXPECT_EQ(registry->templates.at("voxelmoor:oak_log"), StateTemplate{45});
  EXPECT_EQ(registry->templates.at("voxelmoor:air"), StateTemplate{40});
  EXPECT_FALSE(registry->entity_blocks.contains("voxelmoor:grass_block"));
}

TEST(BlockRegistry, KeyTextsMatchTheFieldInSmallLettersAndCarryTheirNamespace) {
  // Adds one row to the small tables: a block key whose field is `key_field` and whose text is
  // `literal`.
  const auto key_archive = [](std::string_view literal, std::string_view key_field) {
    RegistryTables tables = RegistryTables::small();
    tables.blocks.push_back({.field = std::string(key_field),
                             .name = std::string(literal),
                             .block_class = {},
                             .form = BlockForm::Plain,
                             .key = true});
    return RegistryArchive(tables);
  };
  // The key field's name differs from the Blocks field: only a text equal to the field in small letters counts.
  for (const auto& [literal, registered] :
       std::vector<std::pair<std::string, bool>>{{"polished_stone", true}, {"voxelmoor:polished_stone", false}}) {
    // The key sits in OTHER_NAME while the Blocks field is POLISHED_STONE, so the field names
    // cannot match and the text has to decide. "polished_stone" equals the field in small letters;
    // with "voxelmoor:" in front it does not, and the block is skipped although the id would be
    // the same.
    RegistryArchive classes = key_archive(literal, "OTHER_NAME");
    ClassFileBuilder file(kBlocks);
    Bytecode code(file);
    plain(code, kBlockItemIds, "STONE", "STONE");
    plain(code, kBlockIds, "DIRT", "DIRT");
    plain(code, kBlockIds, "OTHER_NAME", "POLISHED_STONE");
    file.clinit(code.return_void());
    // Replaces the generated Blocks class, whose field would have been named after the key.
    classes.classes[std::string(testing::kBlocksEntry)] = file.build();
    auto registry = testing::build_from<BlockRegistry>(classes);
    ASSERT_TRUE(registry) << registry.error().to_string();
    EXPECT_EQ(registry->templates.contains("voxelmoor:polished_stone"), registered) << literal;
  }
  {
    // With the generated class kept, the key field and the Blocks field share a name, so the text
    // need not match and merely supplies the id.
    auto registry = testing::build_from<BlockRegistry>(key_archive("polished_stone", "OTHER_NAME"));
    ASSERT_TRUE(registry);  // the generated Blocks field is OTHER_NAME, equal to the reference
    EXPECT_TRUE(registry->templates.contains("voxelmoor:polished_stone"));
  }
  // Here too the field names agree, so the statement is accepted and the text itself is judged:
  // first a foreign namespace, then a path with a capital letter and a space, whose message comes
  // from `ResourceId::parse`.
  EXPECT_EQ(block_registry_error_of(testing::build_from<BlockRegistry>(key_archive("other:stone", "ODD"))),
            "unexpected block reference namespace");
  EXPECT_EQ(block_registry_error_of(testing::build_from<BlockRegistry>(key_archive("Bad Name", "ODD"))),
            "invalid resource path: Bad Name");
}

// Wraps `body` as the static initialiser of a class called `name` and reads its key fields; the
// name matters, as the reader refuses other classes.
Result<ReferenceMap> keys(const std::function<void(Bytecode&)>& body, std::string_view name = kBlockIds) {
  return item_registry::block_key_fields(
      LOAM_TRY(class_file::parse_for_registry(testing::initializer_class(name, body))));
}

TEST(BlockKeyFields, ReadsKeysAndRefusesOddShapes) {
  constexpr std::string_view kKeyCreateDescriptor = "(Ltarn/lang/String;)Lnet/voxelmoor/resources/ResourceKey;";
  // A key takes three steps: load the text, call `create`, store the result in a field. The reader
  // carries the pending text and key from one instruction to the next, and a store ends the
  // statement.
  auto map = keys([&](Bytecode& c) {
    c.ldc("stone").invokestatic(kBlockIds, "create", kKeyCreateDescriptor).putstatic(kBlockIds, "STONE", kKeyType);
    // If the store into COUNT left "x" pending, the next literal would fail as ambiguous, as the
    // first case below does.
    c.ldc("x").putstatic(kBlockIds, "COUNT", "I");  // clears the literal
    c.ldc("dirt").invokestatic(kBlockIds, "create", kKeyCreateDescriptor).putstatic(kBlockIds, "DIRT", kKeyType);
  });
  ASSERT_TRUE(map) << map.error().to_string();
  EXPECT_EQ(map->at("STONE"), "stone");
  EXPECT_EQ(map->at("DIRT"), "dirt");
  struct Case {
    const char* what;
    std::function<void(Bytecode&)> body;
    std::string expected;
  };
  // Each case breaks one link of that chain and expects the message for that link, so a change in
  // the reader's order of checks shows up here.
  const std::vector<Case> cases = {
      {"two literals", [](Bytecode& c) { c.ldc("a").ldc("b"); }, "ambiguous block key literal"},
      {"two keys",
       [&](Bytecode& c) {
         // `create` uses up the first literal, so loading "b" is allowed and the second `create`
         // is what fails, having found a key still waiting to be stored.
         c.ldc("a")
             .invokestatic(kBlockIds, "create", kKeyCreateDescriptor)
             .ldc("b")
             .invokestatic(kBlockIds, "create", kKeyCreateDescriptor);
       },
       "ambiguous block key factory"},
      {"no literal", [&](Bytecode& c) { c.invokestatic(kBlockIds, "create", kKeyCreateDescriptor); },
       "missing block key literal"},
      {"foreign owner", [](Bytecode& c) { c.putstatic("net/voxelmoor/O", "F", kKeyType); },
       "unexpected block key owner"},
      {"other type",
       [&](Bytecode& c) {
         // Storing into an int field was fine above, where no key was pending; a finished key must
         // go into a key field.
         c.ldc("a").invokestatic(kBlockIds, "create", kKeyCreateDescriptor).putstatic(kBlockIds, "F", "I");
       },
       "block key assigned to another field type"},
      {"not created", [](Bytecode& c) { c.ldc("a").putstatic(kBlockIds, "F", kKeyType); },
       "block key was not created directly"},
      {"twice",
       [&](Bytecode& c) {
         // The field is what may not repeat; that the texts differ does not help.
         c.ldc("a").invokestatic(kBlockIds, "create", kKeyCreateDescriptor).putstatic(kBlockIds, "F", kKeyType);
         c.ldc("b").invokestatic(kBlockIds, "create", kKeyCreateDescriptor).putstatic(kBlockIds, "F", kKeyType);
       },
       "duplicate block key"},
      {"unfinished", [&](Bytecode& c) { c.ldc("a").invokestatic(kBlockIds, "create", kKeyCreateDescriptor); },
       "unfinished block key reference"},
  };
  for (const Case& c : cases) {
    auto result = keys(c.body);
    EXPECT_EQ(result ? "ok" : result.error().to_string(), c.expected) << c.what;
  }
  // The class name alone is wrong here, the initialiser being empty.
  EXPECT_EQ(keys([](Bytecode&) {}, kBlockItemIds).error().to_string(), "not a block key reference class");
}

// The answer of the factory reader for a static lambda of `body` (constructing whatever it says).
Result<class_file::BlockFactory> lambda_answer(const std::function<void(ClassFileBuilder&, Bytecode&)>& body) {
  // `body` supplies the instructions of a static method, and the invokedynamic constant made from
  // it is handed to the reader, as if Blocks passed that lambda to `register`.
  ClassFileBuilder file(kBlocks);
  Bytecode code(file);
  body(file, code);
  // 0x1008 is the flags static (0x0008) and synthetic (0x1000).
  file.method(0x1008, "lambda$static$0", kFactory, code.bytes());
  // The constant has to be added before `build` writes out the constant pool; `index` is its place
  // there.
  const std::uint16_t index = file.lambda(kFunction, 6, kBlocks, "lambda$static$0", kFactory);
  const auto parsed = LOAM_TRY(class_file::parse_for_registry(file.build()));
  return class_file::block_factory_lambda(parsed, index);
}

// Folds three outcomes into a text: an error, the class that the factory constructs, or "none"
// when the code is valid but not recognised.
std::string answer_of(const Result<class_file::BlockFactory>& result) {
  if (!result) return result.error().to_string();
  return result->value_or("none");
}

// The usual code of `new X(properties)`: 0x2a is aload_0, the lambda's one argument. The
// constructor uses up one reference, so `dup` leaves the other to be returned. The return is left
// to the caller, which lets cases put something else there.
void construct(Bytecode& c, std::string_view cls) {
  c.new_object(cls).dup().op(0x2a).invokespecial(cls, "<init>", kConstructor);
}

TEST(BlockFactoryLambda, StaticLambdaBodies) {
  const std::string leaves = block("LeavesBlock");
  const std::string chest = block("ChestBlock");
  const std::string other = block("OtherBlock");
  struct Case {
    const char* what;
    std::function<void(ClassFileBuilder&, Bytecode&)> body;
    std::string expected;
  };
  // Well-formed code of an unknown shape gives "none", whereas bytes that end inside an
  // instruction or point at the wrong kind of constant give an error. Opcode 0xbb is `new` and
  // 0x11 is `sipush`; both need two operand bytes, and the cut cases supply one.
  const std::vector<Case> cases = {
      {"plain", [&](ClassFileBuilder&, Bytecode& c) { construct(c, other), c.areturn(); }, other},
      {"with constant int",
       [&](ClassFileBuilder&, Bytecode& c) {
         // 0x10 pushes a byte, here 7. `ConstantInt.of` is a static call allowed among the
         // constructor's arguments; the next case shows that an arbitrary one is not.
         c.new_object(other).dup().op_u8(0x10, 7);
         c.invokestatic("net/voxelmoor/util/valueproviders/ConstantInt", "of",
                        "(I)Lnet/voxelmoor/util/valueproviders/ConstantInt;");
         c.op(0x2a).invokespecial(other, "<init>", "(ILnet/P;)V").areturn();
       },
       other},
      {"other static call",
       [&](ClassFileBuilder&, Bytecode& c) {
         c.new_object(other).dup().invokestatic("net/voxelmoor/Util", "of", "()I");
         c.op(0x2a).invokespecial(other, "<init>", kConstructor).areturn();
       },
       "none"},
      {"noAmbientSound for leaves",
       [&](ClassFileBuilder&, Bytecode& c) {
         // This call is accepted for `LeavesBlock`, and the case after it makes the same call for
         // another class and gets "none".
         c.new_object(leaves).dup();
         c.invokestatic("net/voxelmoor/world/level/block/sounds/AmbientLeavesBlockSoundPlayer", "noAmbientSound",
                        "()Lnet/voxelmoor/world/level/block/sounds/AmbientLeavesBlockSoundPlayer;");
         c.op(0x2a).invokespecial(leaves, "<init>", kConstructor).areturn();
       },
       leaves},
      {"noAmbientSound for another class",
       [&](ClassFileBuilder&, Bytecode& c) {
         c.new_object(other).dup();
         c.invokestatic("net/voxelmoor/world/level/block/sounds/AmbientLeavesBlockSoundPlayer", "noAmbientSound",
                        "()Lnet/voxelmoor/world/level/block/sounds/AmbientLeavesBlockSoundPlayer;");
         c.op(0x2a).invokespecial(other, "<init>", kConstructor).areturn();
       },
       "none"},
      {"argument object constructed first",
       [&](ClassFileBuilder&, Bytecode& c) {
         // An argument may be built in place. The answer is still the class of the first `new`,
         // not the one whose constructor runs first.
         c.new_object(other)
             .dup()
             .new_object("net/voxelmoor/Arg")
             .dup()
             .invokespecial("net/voxelmoor/Arg", "<init>", "()V");
         c.op(0x2a).invokespecial(other, "<init>", kConstructor).areturn();
       },
       other},
      {"constructed twice",
       [&](ClassFileBuilder&, Bytecode& c) {
         // After the block's own constructor a return must follow at once, so a second constructor
         // call ends the match.
         c.new_object(other).dup().op(0x2a).invokespecial(other, "<init>", kConstructor);
         c.invokespecial(other, "<init>", kConstructor).areturn();
       },
       "none"},
      {"instruction after the constructor",
       [&](ClassFileBuilder&, Bytecode& c) { construct(c, other), c.dup().areturn(); }, "none"},
      {"areturn not last", [&](ClassFileBuilder&, Bytecode& c) { construct(c, other), c.areturn().op(0); }, "none"},
      {"no areturn", [&](ClassFileBuilder&, Bytecode& c) { construct(c, other); }, "none"},
      {"not new first", [&](ClassFileBuilder&, Bytecode& c) { c.op(0x2a).areturn(); }, "none"},
      {"no dup", [&](ClassFileBuilder&, Bytecode& c) { c.new_object(other).op(0x2a); }, "none"},
      {"empty", [](ClassFileBuilder&, Bytecode&) {}, "truncated class"},
      {"cut new", [](ClassFileBuilder&, Bytecode& c) { c.op_u8(0xbb, 0); }, "truncated class"},
      {"new of a non-class", [](ClassFileBuilder& f, Bytecode& c) { c.op_u16(0xbb, f.utf8("x")).dup(); },
       "invalid block constructor class"},
      {"cut operand", [&](ClassFileBuilder&, Bytecode& c) { c.new_object(other).dup().op_u8(0x11, 1); },
       "truncated class"},
      {"chest with supplier",
       [&](ClassFileBuilder& f, Bytecode& c) {
         // A chest may take a supplier as an extra argument. "lambda$static$9" is not defined in
         // the class and the case still succeeds, so the call site's shape counts and not the
         // supplier's body.
         c.new_object(chest).dup().op(0x2a);
         c.invokedynamic(f.lambda("()Ltarn/util/function/Supplier;", 6, kBlocks, "lambda$static$9", "()V"));
         c.invokespecial(chest, "<init>", "(Lnet/P;Ltarn/util/function/Supplier;)V").areturn();
       },
       chest},
      {"chest with a non-supplier",
       [&](ClassFileBuilder& f, Bytecode& c) {
         // Same constructor descriptor as before; the call site yields a `Function`, and that
         // alone turns the answer into "none".
         c.new_object(chest).dup().op(0x2a);
         c.invokedynamic(f.lambda("()Ltarn/util/function/Function;", 6, kBlocks, "lambda$static$9", "()V"));
         c.invokespecial(chest, "<init>", "(Lnet/P;Ltarn/util/function/Supplier;)V").areturn();
       },
       "none"},
      {"supplier in another class",
       [&](ClassFileBuilder& f, Bytecode& c) {
         // The allowance for suppliers belongs to the chest class and does not extend to others.
         c.new_object(other).dup().op(0x2a);
         c.invokedynamic(f.lambda("()Ltarn/util/function/Supplier;", 6, kBlocks, "lambda$static$9", "()V"));
         c.invokespecial(other, "<init>", kConstructor).areturn();
       },
       "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(answer_of(lambda_answer(c.body)), c.expected) << c.what;
}

// Covers call sites that name a constructor directly, with no lambda body to read, and ones whose
// parts are missing or of the wrong type.
TEST(BlockFactoryLambda, ConstructorReferencesAndCallSiteShapes) {
  ClassFileBuilder file(kBlocks);
  const std::uint16_t good = file.lambda(kFunction, 8, block("DoorBlock"), "<init>", kConstructor);
  const std::uint16_t other_descriptor = file.lambda(kFunction, 8, block("DoorBlock"), "<init>", "(I)V");
  const std::uint16_t supplier_site =
      file.lambda("()Ltarn/util/function/Supplier;", 8, block("DoorBlock"), "<init>", kConstructor);
  const std::uint16_t missing_lambda = file.lambda(kFunction, 6, kBlocks, "lambda$static$404", kFactory);
  // Bootstrap entry 7 does not exist in this class, so the call site cannot be followed. That is
  // an error, while a lambda method that is missing gives "none".
  const std::uint16_t no_bootstrap = file.invoke_dynamic(7, "apply", kFunction);
  const std::uint16_t no_supplier_bootstrap = file.invoke_dynamic(7, "get", "()Ltarn/util/function/Supplier;");
  const std::uint16_t not_indy = file.utf8("x");
  // Built once all constants are in place, so every index taken above refers to the same parsed
  // class.
  auto parsed = class_file::parse_for_registry(file.build());
  ASSERT_TRUE(parsed) << parsed.error().to_string();
  EXPECT_EQ(answer_of(class_file::block_factory_lambda(*parsed, good)), block("DoorBlock"));
  EXPECT_EQ(answer_of(class_file::block_factory_lambda(*parsed, other_descriptor)), "none");
  EXPECT_EQ(answer_of(class_file::block_factory_lambda(*parsed, supplier_site)), "none");
  EXPECT_EQ(answer_of(class_file::block_factory_lambda(*parsed, missing_lambda)), "none");
  EXPECT_EQ(answer_of(class_file::block_factory_lambda(*parsed, no_bootstrap)), "missing bootstrap entry");
  EXPECT_EQ(answer_of(class_file::block_factory_lambda(*parsed, not_indy)), "invalid invokedynamic reference");
  auto supplier = class_file::lambda_supplier(*parsed, supplier_site);
  ASSERT_TRUE(supplier);
  // The result holds a bool, so success and answer are checked apart: the assertion above says
  // that the site could be read, this line that it yields a supplier.
  EXPECT_TRUE(*supplier);
  EXPECT_FALSE(*class_file::lambda_supplier(*parsed, good));
  // The same constant failed in `block_factory_lambda` with another text; the two readers word
  // their errors separately.
  EXPECT_EQ(class_file::lambda_supplier(*parsed, not_indy).error().message(), "invalid supplier invocation");
  EXPECT_EQ(class_file::lambda_supplier(*parsed, no_supplier_bootstrap).error().message(),
            "missing supplier bootstrap");
}

// Walks over an archive of block classes given as (name, super, interfaces, own state definition).
class HierarchyTest : public ::testing::Test {
 protected:
  // Rows are added to the small tables' own classes, so `Block`, `AirBlock` and the rest can be
  // used as well. `extra` maps archive paths to raw class files and is applied last, which lets it
  // replace a generated class or store one under a path that does not fit its name.
  void write(const std::vector<testing::BlockClassRow>& rows, const std::map<std::string, Bytes>& extra = {}) {
    RegistryTables tables = RegistryTables::small();
    tables.block_classes.insert(tables.block_classes.end(), rows.begin(), rows.end());
    RegistryArchive classes(tables);
    for (const auto& [name, bytes] : extra) classes.classes[name] = bytes;
    fixture_ = std::make_unique<testing::RegistryFixture>(classes);
    auto opened = fixture_->open();
    ASSERT_TRUE(opened) << opened.error().to_string();
    archive_ = std::make_unique<ClientArchive>(std::move(*opened));
  }
  // "true" means that the class ends up with the base block's state definition, "false" that it or
  // a class on the way up declares its own. The set of classes in progress is new for each call,
  // while the cache is kept across the calls of one test.
  std::string state(std::string_view name) {
    BlockRegistry::InProgress in_progress;
    auto answer = BlockRegistry::resolve_class(name, *archive_, state_cache_, in_progress);
    return answer ? (*answer ? "true" : "false") : answer.error().to_string();
  }
  // Gives the status as its number: 0 is No, 1 is Yes and 2 is Undetermined.
  std::string entity(std::string_view name) {
    BlockRegistry::InProgress in_progress;
    auto answer = BlockRegistry::implements_entity_block(name, *archive_, entity_cache_, in_progress);
    return answer ? std::to_string(static_cast<int>(*answer)) : answer.error().to_string();
  }

  // Declared before the archive opened from it, so it is destroyed after that archive.
  std::unique_ptr<testing::RegistryFixture> fixture_;
  std::unique_ptr<ClientArchive> archive_;
  BlockRegistry::StateDefinitionCache state_cache_;
  BlockRegistry::EntityCache entity_cache_;
};

TEST_F(HierarchyTest, StateDefinitionWalk) {
  // A and B name each other as superclass to form a cycle. The file stored as Renamed holds a
  // class called Other, and X lies outside the block package.
  write({{.name = "A", .super_name = "B"},
         {.name = "B", .super_name = "A"},
         {.name = "Own", .super_name = "Missing", .own_state_definition = true},
         {.name = "Lost", .super_name = "Missing"},
         {.name = "Orphan", .super_name = "tarn/lang/Object"}},
        {{block("Renamed") + ".class", ClassFileBuilder(block("Other")).build()},
         {"net/voxelmoor/other/X.class", ClassFileBuilder("net/voxelmoor/other/X").build()}});
  EXPECT_EQ(state(block("Block")), "true");
  EXPECT_EQ(state(block("AirBlock")), "true");
  EXPECT_EQ(state(block("Own")), "false");  // its missing superclass is never read
  EXPECT_EQ(state(block("A")), "cyclic block inheritance");
  // A missing superclass is an error in this walk; the entity walk below answers Undetermined for
  // the same situation.
  EXPECT_EQ(state(block("Lost")), "missing block class " + block("Missing"));
  EXPECT_EQ(state(block("Renamed")), "block class name does not match its path");
  // X exists in the archive, so it is its package that gets it refused.
  EXPECT_EQ(state("net/voxelmoor/other/X"), "invalid block class name");
  EXPECT_EQ(state(block("Bad-Name")), "invalid block class name");
  EXPECT_EQ(state(block("Orphan")), "invalid block class name");  // its superclass is outside the package
}

TEST_F(HierarchyTest, EntityWalk) {
  // Half and Both lack the same superclass. Both names the interface itself, which settles the
  // answer before the gap matters; Half has nothing else to go by.
  write({{.name = "A", .super_name = "B"},
         {.name = "B", .super_name = "A"},
         {.name = "Half", .super_name = "Missing"},
         {.name = "Both", .super_name = "Missing", .interfaces = {"net/voxelmoor/world/level/block/EntityBlock"}}},
        {{"net/voxelmoor/other/X.class", ClassFileBuilder("net/voxelmoor/other/X", block("BaseEntityBlock")).build()},
         {"tarn/lang/Fake.class", ClassFileBuilder("tarn/lang/Fake", block("BaseEntityBlock")).build()}});
  EXPECT_EQ(entity(block("ChestBlock")), "1");
  EXPECT_EQ(entity(block("AirBlock")), "0");
  EXPECT_EQ(entity(block("Half")), "2");
  EXPECT_EQ(entity(block("Both")), "1");
  // A cycle stays an error here, as it can never lead to an answer, unlike a class that is simply
  // absent.
  EXPECT_EQ(entity(block("A")), "invalid or cyclic class inheritance");
  EXPECT_EQ(entity("net/voxelmoor/other/X"), "1");  // no package restriction here
  // The stored class extends `BaseEntityBlock` and would give 1 if it were looked up; names under
  // tarn/lang end the walk with No.
  EXPECT_EQ(entity("tarn/lang/Fake"), "0");         // never read
  EXPECT_EQ(entity("bad name"), "invalid or cyclic class inheritance");
}

TEST_F(HierarchyTest, BaseBlockWithoutItsStateMethod) {
  // Replaces `Block` with a class that has no methods. The walk from `AirBlock` relies on finding
  // the state method at the top, so its absence is reported and not taken for an inherited
  // definition.
  write({}, {{block("Block") + ".class", ClassFileBuilder(block("Block")).build()}});
  EXPECT_EQ(state(block("AirBlock")), "base block state method is missing");
}

TEST(StateTemplates, DefaultPropertiesAndListing) {
  using P = DefaultProperties;
  // Lets the checks below use plain template numbers.
  const auto props = [](int t) { return BlockRegistry::default_properties(StateTemplate(t)); };
  EXPECT_EQ(props(0), P{});
  EXPECT_EQ(props(10), (P{{"age", "0"}}));
  // Different templates may share their defaults, so the properties alone do not identify a
  // template.
  EXPECT_EQ(props(10), props(11));
  EXPECT_EQ(props(13), props(14));
  EXPECT_EQ(props(17), (P{{"facing", "up"}, {"waterlogged", "false"}}));
  EXPECT_EQ(props(40), (P{{"east", "none"},
                          {"north", "none"},
                          {"south", "none"},
                          {"up", "true"},
                          {"waterlogged", "false"},
                          {"west", "none"}}));
  // Template 39 resembles 40, but its sides are "false" instead of "none" and it has no "up".
  EXPECT_EQ(
      props(39),
      (P{{"east", "false"}, {"north", "false"}, {"south", "false"}, {"waterlogged", "false"}, {"west", "false"}}));
  EXPECT_EQ(props(6), (P{{"thickness", "tip"}, {"vertical_direction", "up"}, {"waterlogged", "false"}}));
  EXPECT_EQ(props(19).size(), 6u);
  EXPECT_EQ(props(46), (P{{"facing", "north"}}));
  // Runs over the whole table, so a template added later with another default facing is noticed;
  // 17, which faces up, is the one exception.
  for (int t = 0; t < static_cast<int>(kStateTemplateCount); ++t) {
    for (const auto& [name, value] : props(t)) {
      if (name == "facing" && t != 17) {
        EXPECT_EQ(value, "north") << t;
      }
    }
  }

  EXPECT_EQ(BlockRegistry::template_of_class(block("SlabBlock")), StateTemplate{44});
  EXPECT_EQ(BlockRegistry::template_of_class(block("GlazedTerracottaBlock")), StateTemplate{46});
  // The base class has no entry of its own: its template 0 comes from the hierarchy walk, as for
  // stone in the first test. A short name without its package is not matched either.
  EXPECT_EQ(BlockRegistry::template_of_class(block("Block")), std::nullopt);
  EXPECT_EQ(BlockRegistry::template_of_class(block("StainedGlassBlock")), std::nullopt);
  EXPECT_EQ(BlockRegistry::template_of_class("SlabBlock"), std::nullopt);

  EXPECT_TRUE(BlockRegistry::default_states({}).empty());
  // The list comes out in order of id, oak_log before stone, and a block without properties stays
  // in it with an empty set.
  const auto states =
      BlockRegistry::default_states({{"voxelmoor:stone", StateTemplate{0}}, {"voxelmoor:oak_log", StateTemplate{8}}});
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0], (std::pair<std::string, P>{"voxelmoor:oak_log", {{"axis", "y"}}}));
  EXPECT_EQ(states[1], (std::pair<std::string, P>{"voxelmoor:stone", {}}));
}

}  // namespace
}  // namespace loam
