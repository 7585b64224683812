/*
 * Generates Java class files in memory that register items, blocks and entity types as the rows of
 * a RegistryTables describe. The id classes store ids in static fields, and the Items and Blocks
 * classes load those fields by name before their register calls, so a row's `field` is what ties
 * the classes together. The RegistryArchive constructor runs the generators and keeps the bytes in
 * `classes` under their archive names, and `add_to` copies them into a game folder. `small`
 * supplies a table written by hand, and `scaled` enlarges it.
 */
#include "testing/registry_archive.h"

#include <fmt/format.h>

#include <set>

#include "testing/class_file_builder.h"

namespace loam::testing {

namespace {

// Class names are in the JVM's internal form, with slashes and no `.class`; `entry` adds the
// ending for the archive.
constexpr std::string_view kItemIds = "net/voxelmoor/references/ItemIds";
constexpr std::string_view kItemId = "net/voxelmoor/references/ItemId";
constexpr std::string_view kBlockItemIds = "net/voxelmoor/references/BlockItemIds";
constexpr std::string_view kBlockItemId = "net/voxelmoor/references/BlockItemId";
constexpr std::string_view kBlockIds = "net/voxelmoor/references/BlockIds";
constexpr std::string_view kItems = "net/voxelmoor/world/item/Items";
constexpr std::string_view kBlocks = "net/voxelmoor/world/level/block/Blocks";
constexpr std::string_view kEntityTypes = "net/voxelmoor/world/entity/EntityTypes";

// Field descriptors wrap an internal name in `L` and `;`. The two forms can't be swapped:
// instructions take the bare name for the owner and the wrapped one for the type.
constexpr std::string_view kItemIdType = "Lnet/voxelmoor/references/ItemId;";
constexpr std::string_view kBlockItemIdType = "Lnet/voxelmoor/references/BlockItemId;";
constexpr std::string_view kKeyType = "Lnet/voxelmoor/resources/ResourceKey;";
constexpr std::string_view kBlockType = "Lnet/voxelmoor/world/level/block/Block;";
constexpr std::string_view kItemType = "Lnet/voxelmoor/world/item/Item;";
constexpr std::string_view kItemProperties = "net/voxelmoor/world/item/Item$Properties";
constexpr std::string_view kBlockProperties = "net/voxelmoor/world/level/block/state/BlockBehaviour$Properties";
// The call site of a factory: it takes nothing from the stack and leaves a Function.
constexpr std::string_view kFunctionFactory = "()Ltarn/util/function/Function;";
constexpr std::string_view kLambdaDescriptor =
    "(Lnet/voxelmoor/world/level/block/state/BlockBehaviour$Properties;)Lnet/voxelmoor/world/level/block/Block;";
constexpr std::string_view kConstructorDescriptor =
    "(Lnet/voxelmoor/world/level/block/state/BlockBehaviour$Properties;)V";

// This descriptor and the next two belong to methods all named `register`. Only the descriptor
// tells them apart, so it must match what was pushed: an id and properties, an id with a factory
// and properties, or a key with a factory and properties.
constexpr std::string_view kItemWithPropertiesDescriptor =
    "(Lnet/voxelmoor/references/BlockItemId;Lnet/voxelmoor/world/level/block/state/BlockBehaviour$Properties;)"
    "Lnet/voxelmoor/world/level/block/Block;";
constexpr std::string_view kItemWithFactoryDescriptor =
    "(Lnet/voxelmoor/references/BlockItemId;Ltarn/util/function/Function;"
    "Lnet/voxelmoor/world/level/block/state/BlockBehaviour$Properties;)Lnet/voxelmoor/world/level/block/Block;";
constexpr std::string_view kKeyWithFactoryDescriptor =
    "(Lnet/voxelmoor/resources/ResourceKey;Ltarn/util/function/Function;"
    "Lnet/voxelmoor/world/level/block/state/BlockBehaviour$Properties;)Lnet/voxelmoor/world/level/block/Block;";
constexpr std::string_view kItemFromBaseDescriptor =
    "(Lnet/voxelmoor/references/BlockItemId;Lnet/voxelmoor/world/level/block/Block;)"
    "Lnet/voxelmoor/world/level/block/Block;";
constexpr std::string_view kColourRegisterDescriptor =
    "(Lnet/voxelmoor/world/level/block/ColorCollection;Lorg/apache/commons/lang3/function/TriFunction;"
    "Ltarn/util/function/BiFunction;Ltarn/util/function/Function;)Lnet/voxelmoor/world/level/block/ColorCollection;";
constexpr std::string_view kCopperRegisterDescriptor =
    "(Lnet/voxelmoor/world/level/block/WeatheringCopperCollection;Lorg/apache/commons/lang3/function/TriFunction;"
    "Ltarn/util/function/BiFunction;Ltarn/util/function/BiFunction;Ltarn/util/function/Function;)"
    "Lnet/voxelmoor/world/level/block/WeatheringCopperCollection;";

std::string entry(std::string_view class_name) { return fmt::format("{}.class", class_name); }

// A name with a slash is taken as a full internal name and left alone, while a bare one such as
// `AirBlock` gets the block package in front. Table rows can thus name a class outside that
// package.
std::string block_class(std::string_view name) {
  return name.find('/') == std::string_view::npos ? fmt::format("{}{}", kBlockPackage, name) : std::string(name);
}

// Writes one static field for each item that isn't a block item; those that are get their ids from
// `block_item_ids_class`. The bytes are returned in a string, which the archive's constructor
// copies back into a byte vector.
std::string item_ids_class(const RegistryTables& tables) {
  ClassFileBuilder file(kItemIds);
  Bytecode code(file);
  for (const ItemRow& row : tables.items) {
    if (row.block_item) continue;
    // The call takes no argument, so the row's name appears nowhere in this class. Only the field,
    // such as ZOMBIE_SPAWN_EGG, is left to tell which egg it is.
    if (row.generated_name) {
      code.invokestatic(kItemIds, "createSpawnEgg", "()Lnet/voxelmoor/references/ItemId;");
    } else {
      code.ldc(row.name).invokestatic(kItemId, "create", "(Ltarn/lang/String;)Lnet/voxelmoor/references/ItemId;");
    }
    code.putstatic(kItemIds, row.field, kItemIdType);
    file.field(kAccPublicStaticFinal, row.field, kItemIdType);
  }
  // All rows share one static initializer, so the return is added once, after the last of them.
  file.clinit(code.return_void());
  const auto bytes = file.build();
  return std::string(bytes.begin(), bytes.end());
}

// Blocks and block items share this class, and a block and its item normally share a field too.
// Blocks go first, then the items whose field is still free.
std::vector<std::uint8_t> block_item_ids_class(const RegistryTables& tables) {
  ClassFileBuilder file(kBlockItemIds);
  Bytecode code(file);
  std::set<std::string> seen;
  const auto add = [&](const std::string& field, const std::string& name) {
    // A class can't declare the same field twice. In the small table AIR, STONE and WOOL are in
    // both lists; the block's row is used and the item's skipped, so the two should have the same
    // name.
    if (!seen.insert(field).second) return;
    code.ldc(name).invokestatic(kBlockItemId, "create", "(Ltarn/lang/String;)Lnet/voxelmoor/references/BlockItemId;");
    code.putstatic(kBlockItemIds, field, kBlockItemIdType);
    file.field(kAccPublicStaticFinal, field, kBlockItemIdType);
  };
  for (const BlockRow& row : tables.blocks) {
    if (!row.key) add(row.field, row.name);
  }
  for (const ItemRow& row : tables.items) {
    if (row.block_item) add(row.field, row.name);
  }
  file.clinit(code.return_void());
  return file.build();
}

std::vector<std::uint8_t> block_ids_class(const RegistryTables& tables) {
  ClassFileBuilder file(kBlockIds);
  Bytecode code(file);
  for (const BlockRow& row : tables.blocks) {
    // The opposite of the test in `block_item_ids_class`, so a block's id is stored in one of the
    // two classes and not in both. `blocks_class` picks the holder by the same flag.
    if (!row.key) continue;
    code.ldc(row.name).invokestatic(kBlockIds, "create", "(Ltarn/lang/String;)Lnet/voxelmoor/resources/ResourceKey;");
    code.putstatic(kBlockIds, row.field, kKeyType);
  }
  file.clinit(code.return_void());
  return file.build();
}

// Each row becomes one run of instructions: load the id, create the properties, apply the
// modifiers, register, store. The modifiers take the properties from the stack and return them, so
// any number can be chained before the register call.
std::vector<std::uint8_t> items_class(const RegistryTables& tables) {
  ClassFileBuilder file(kItems);
  Bytecode code(file);
  for (const ItemRow& row : tables.items) {
    // The holder and the field type must follow the same flag that decided which class declares
    // the id, or the load would name a field that doesn't exist.
    code.getstatic(row.block_item ? kBlockItemIds : kItemIds, row.field,
                   row.block_item ? kBlockItemIdType : kItemIdType);
    // The constructor uses up one reference, so `dup` leaves a second for the modifiers and the
    // register call.
    code.new_object(kItemProperties).dup().invokespecial(kItemProperties, "<init>", "()V");
    // The rarity is the name of a constant: a row with RARE loads the field Rarity.RARE and passes
    // it to `rarity`.
    if (row.rarity) {
      code.getstatic("net/voxelmoor/world/item/Rarity", *row.rarity, "Lnet/voxelmoor/world/item/Rarity;");
      code.invokevirtual(kItemProperties, "rarity",
                         "(Lnet/voxelmoor/world/item/Rarity;)Lnet/voxelmoor/world/item/Item$Properties;");
    }
    if (row.fire_resistant) {
      code.invokevirtual(kItemProperties, "fireResistant", "()Lnet/voxelmoor/world/item/Item$Properties;");
    }
    // Here the component's own constant is loaded, since the method `component` is general and its
    // name says nothing about damage.
    if (row.damage_resistant) {
      code.getstatic("net/voxelmoor/core/component/DataComponents", "DAMAGE_RESISTANT",
                     "Lnet/voxelmoor/core/component/DataComponentType;");
      code.invokevirtual(
          kItemProperties, "component",
          "(Lnet/voxelmoor/core/component/DataComponentType;)Lnet/voxelmoor/world/item/Item$Properties;");
    }
    if (row.block_description) {
      code.invokevirtual(kItemProperties, "useBlockDescriptionPrefix", "()Lnet/voxelmoor/world/item/Item$Properties;");
    }
    // One descriptor serves all forms, so they differ only in the class and method that are
    // called.
    constexpr std::string_view kRegisterDescriptor =
        "(Ljava/lang/Object;Lnet/voxelmoor/world/item/Item$Properties;)Lnet/voxelmoor/world/item/Item;";
    // There is no default case: a form added to the enum without a case here would get no register
    // call, and the store below would follow the properties directly.
    switch (row.form) {
      case ItemForm::Item: code.invokestatic(kItems, "registerItem", kRegisterDescriptor); break;
      case ItemForm::Block: code.invokestatic(kItems, "registerBlock", kRegisterDescriptor); break;
      case ItemForm::SpawnEgg: code.invokestatic(kItems, "registerSpawnEgg", kRegisterDescriptor); break;
      case ItemForm::Colour:
        code.invokestatic("net/voxelmoor/world/level/block/ColorCollection", "registerItems", kRegisterDescriptor);
        break;
      case ItemForm::ColourBlocks:
        code.invokestatic("net/voxelmoor/world/level/block/ColorCollection", "registerBlockItems", kRegisterDescriptor);
        break;
      case ItemForm::Copper:
        code.invokestatic("net/voxelmoor/world/level/block/WeatheringCopperCollection", "registerItems",
                          kRegisterDescriptor);
        break;
    }
    code.putstatic(kItems, row.field, kItemType);
  }
  file.clinit(code.return_void());
  return file.build();
}

// Like `items_class`, one run of instructions for each row, but here the form decides what stands
// between the id and the store. Some forms pass a factory, some a base block, and the collections
// have register methods of their own.
std::vector<std::uint8_t> blocks_class(const RegistryTables& tables) {
  ClassFileBuilder file(kBlocks);
  Bytecode code(file);
  // Numbers the synthetic methods, so that two lambda rows never define the same method name.
  int lambdas = 0;
  for (const BlockRow& row : tables.blocks) {
    code.getstatic(row.key ? kBlockIds : kBlockItemIds, row.field, row.key ? kKeyType : kBlockItemIdType);
    // For the two forms with a factory, only the first parameter depends on the flag: a key or a
    // block item id.
    const std::string_view register_descriptor = row.key ? kKeyWithFactoryDescriptor : kItemWithFactoryDescriptor;
    // Called inside the cases and not once up front, because the descriptors put the factory
    // before the properties and arguments must be pushed in that order.
    const auto properties = [&] {
      code.invokestatic(kBlockProperties, "of", "()Lnet/voxelmoor/world/level/block/state/BlockBehaviour$Properties;");
    };
    // `block_class` is read only for the Constructor and Lambda forms; for the others it has no
    // effect on the class file.
    switch (row.form) {
      case BlockForm::Plain:
        properties();
        code.invokestatic(kBlocks, "register", kItemWithPropertiesDescriptor);
        break;
      case BlockForm::Constructor:
        // Reference kind 8 is a constructor handle, the form that `AirBlock::new` takes in a class
        // file. The handle itself names the class being built.
        code.invokedynamic(
            file.lambda(kFunctionFactory, 8, block_class(row.block_class), "<init>", kConstructorDescriptor));
        properties();
        code.invokestatic(kBlocks, "register", register_descriptor);
        break;
      // The factory points at a method of Blocks instead of a constructor, so the block's class is
      // found only in that method's body.
      case BlockForm::Lambda: {
        const std::string name = fmt::format("lambda$static${}", lambdas++);
        const std::string constructed = block_class(row.block_class);
        // The body gets its own instruction stream but the same class file, so that its constants
        // and the method end up in the class being built.
        Bytecode body(file);
        // 0x2a is `aload_0`. The method is static, so slot 0 holds its one parameter, the
        // properties, and not `this`.
        body.new_object(constructed).dup().op(0x2a).invokespecial(constructed, "<init>", kConstructorDescriptor);
        // 0x1000 is the synthetic flag that Java gives to lambda bodies.
        file.method(kAccStatic | 0x1000, name, kLambdaDescriptor, body.areturn());
        // Reference kind 6 is a static method. The name and descriptor must be those the method
        // was added with just above.
        code.invokedynamic(file.lambda(kFunctionFactory, 6, kBlocks, name, kLambdaDescriptor));
        properties();
        code.invokestatic(kBlocks, "register", register_descriptor);
        break;
      }
      case BlockForm::Slab:
      case BlockForm::Stair:
      case BlockForm::Wall: {
        const std::string_view method = row.form == BlockForm::Slab    ? "registerSlab"
                                        : row.form == BlockForm::Stair ? "registerStair"
                                                                       : "registerWall";
        // STONE is the base block whatever the row says. The small table lists STONE ahead of its
        // slab, so in the initializer the field is stored before it is read; a table without a
        // STONE row would leave nothing to read.
        code.getstatic(kBlocks, "STONE", kBlockType).invokestatic(kBlocks, method, kItemFromBaseDescriptor);
        break;
      }
      case BlockForm::Colour:
        code.invokestatic("net/voxelmoor/world/level/block/ColorCollection", "registerBlocks",
                          kColourRegisterDescriptor);
        break;
      case BlockForm::Copper:
        code.invokestatic("net/voxelmoor/world/level/block/WeatheringCopperCollection", "registerBlocks",
                          kCopperRegisterDescriptor);
        break;
    }
    code.putstatic(kBlocks, row.field, kBlockType);
  }
  file.clinit(code.return_void());
  return file.build();
}

// Writes a block class with just its ancestry, its interfaces and, where wanted, one method
// declaration. Block is the root, so its superclass is Object and the row's own `super_name` is
// ignored.
std::vector<std::uint8_t> block_class_file(const BlockClassRow& row) {
  const std::string name = block_class(row.name);
  const bool base = row.name == "Block";
  ClassFileBuilder file(name, base ? "tarn/lang/Object" : block_class(row.super_name));
  for (const std::string& interface : row.interfaces) file.interface(interface);
  // The method carries information simply by being declared (4 is the protected flag). The root
  // always has it, so a search up the superclasses for its nearest declaration ends at Block at
  // the latest.
  if (base || row.own_state_definition) {
    file.method(4, "createBlockStateDefinition", "(Lnet/voxelmoor/world/level/block/state/StateDefinition$Builder;)V");
  }
  return file.build();
}

// This class has fields but no initializer. Everything about an entity type is in the declaration
// of its field.
std::vector<std::uint8_t> entity_types_class(const RegistryTables& tables) {
  ClassFileBuilder file(kEntityTypes);
  for (const EntityRow& row : tables.entity_types) {
    // The plain type is the same EntityType for every row; the entity's class appears only in the
    // generic signature. The row ZOMBIE with `monster/Zombie` gives
    // `EntityType<L...monster/Zombie;>`, with the entity package in front of the path.
    file.field(kAccPublicStaticFinal, row.field, "Lnet/voxelmoor/world/entity/EntityType;",
               fmt::format("Lnet/voxelmoor/world/entity/EntityType<L{}{};>;", kEntityPackage, row.entity_class));
  }
  return file.build();
}

// The entity version of `block_class_file`. A row other than the root that has no `super_name`
// passes an empty superclass name on to the builder.
std::vector<std::uint8_t> entity_class_file(const EntityClassRow& row) {
  const bool base = row.name == "Entity";
  std::string super_name = base ? "tarn/lang/Object" : "";
  if (!base && row.super_name) super_name = fmt::format("{}{}", kEntityPackage, *row.super_name);
  ClassFileBuilder file(fmt::format("{}{}", kEntityPackage, row.name), super_name);
  // The root declares the method itself, so for other classes `collides` means that they override
  // it; 1 is the public flag.
  if (base || row.collides) file.method(1, "canBeCollidedWith", "(Lnet/voxelmoor/world/entity/Entity;)Z");
  return file.build();
}

}  // namespace

RegistryArchive::RegistryArchive(const RegistryTables& tables) {
  const std::string item_ids = item_ids_class(tables);
  classes[entry(kItemIds)] = std::vector<std::uint8_t>(item_ids.begin(), item_ids.end());
  classes[entry(kBlockItemIds)] = block_item_ids_class(tables);
  classes[entry(kBlockIds)] = block_ids_class(tables);
  classes[entry(kItems)] = items_class(tables);
  classes[entry(kBlocks)] = blocks_class(tables);
  // The root isn't expected in the table and is added here. Rows come after it, so one named Block
  // would replace this entry.
  classes[entry(block_class("Block"))] = block_class_file({.name = "Block"});
  for (const BlockClassRow& row : tables.block_classes) classes[entry(block_class(row.name))] = block_class_file(row);
  classes[entry(kEntityTypes)] = entity_types_class(tables);
  // As with Block, the root entity class is added ahead of the rows.
  classes[entry(fmt::format("{}Entity", kEntityPackage))] = entity_class_file({.name = "Entity"});
  for (const EntityClassRow& row : tables.entity_classes) {
    classes[entry(fmt::format("{}{}", kEntityPackage, row.name))] = entity_class_file(row);
  }
}

// The archive is left unchanged, so one archive can fill several game folders.
void RegistryArchive::add_to(GameFolderBuilder& game) const {
  for (const auto& [name, bytes] : classes) game.client_entry(name, bytes);
}

RegistryTables RegistryTables::small() {
  RegistryTables t;
  // The rows take different paths through the generators: a name from a constant or generated, ids
  // from either holder, each optional property, and several register methods.
  t.items = {
      {.field = "AIR", .name = "air", .block_item = true},
      {.field = "STONE", .name = "stone", .form = ItemForm::Block, .block_item = true},
      {.field = "STICK", .name = "stick"},
      {.field = "NETHERITE_INGOT", .name = "netherite_ingot", .rarity = "RARE", .fire_resistant = true},
      {.field = "NETHER_STAR", .name = "nether_star", .rarity = "EPIC", .damage_resistant = true},
      {.field = "ZOMBIE_SPAWN_EGG", .name = "zombie_spawn_egg", .form = ItemForm::SpawnEgg, .generated_name = true},
      {.field = "WOOL", .name = "wool", .form = ItemForm::ColourBlocks, .block_item = true},
      {.field = "COPPER_BLOCK", .name = "copper_block", .form = ItemForm::Copper, .block_item = true},
  };
  // DIRT is the one row with a key, so its id goes to BlockIds and its name is written with a
  // namespace, while the others have bare names.
  t.blocks = {
      {.field = "AIR", .name = "air", .block_class = "AirBlock"},
      {.field = "STONE", .name = "stone", .form = BlockForm::Plain},
      {.field = "DIRT", .name = "voxelmoor:dirt", .form = BlockForm::Plain, .key = true},
      {.field = "GRASS_BLOCK", .name = "grass_block", .block_class = "GrassBlock", .form = BlockForm::Lambda},
      {.field = "OAK_LOG", .name = "oak_log", .block_class = "RotatedPillarBlock"},
      {.field = "STONE_SLAB", .name = "stone_slab", .form = BlockForm::Slab},
      {.field = "CHEST", .name = "chest", .block_class = "ChestBlock"},
      {.field = "FURNACE", .name = "furnace", .block_class = "FurnaceBlock"},
      {.field = "WOOL", .name = "wool", .form = BlockForm::Colour},
      {.field = "COPPER_DOOR", .name = "copper_door", .form = BlockForm::Copper},
  };
  // ChestBlock and FurnaceBlock don't list the EntityBlock interface themselves. They get it
  // through BaseEntityBlock, so it shows only to code that follows the superclasses.
  t.block_classes = {
      {.name = "AirBlock"},
      {.name = "BaseEntityBlock", .interfaces = {"net/voxelmoor/world/level/block/EntityBlock"}},
      {.name = "ChestBlock", .super_name = "BaseEntityBlock", .own_state_definition = true},
      {.name = "FurnaceBlock", .super_name = "BaseEntityBlock", .own_state_definition = true},
  };
  t.entity_types = {{"ZOMBIE", "monster/Zombie"}, {"BOAT", "vehicle/Boat"}, {"ITEM", "item/ItemEntity"}};
  // Boat declares the collision method itself, while Zombie has neither the method nor a direct
  // link to the root and reaches it through Mob.
  t.entity_classes = {
      {.name = "Mob"},
      {.name = "monster/Zombie", .super_name = "Mob"},
      {.name = "vehicle/Boat", .collides = true},
      {.name = "item/ItemEntity"},
  };
  return t;
}

// Adds generated rows to the small table and does not replace it: scaled(1000, 500) has 1008 items
// and 510 blocks, and scaled(0, 0) equals `small()`.
RegistryTables RegistryTables::scaled(std::size_t items, std::size_t blocks) {
  RegistryTables t = small();
  for (std::size_t i = 0; i < items; ++i) {
    // These rows set only a field and a name and leave the rest at its defaults. The prefixes
    // ITEM_ and BLOCK_ keep the new fields apart from each other and from the small table's.
    t.items.push_back({.field = fmt::format("ITEM_{}", i), .name = fmt::format("item_{}", i)});
  }
  for (std::size_t i = 0; i < blocks; ++i) {
    // The class alternates every row and the form every third, so six rows in a row cover all four
    // pairings: row 0 is AirBlock by lambda, 1 RotatedPillarBlock by constructor, 2 AirBlock by
    // constructor, 3 RotatedPillarBlock by lambda.
    t.blocks.push_back({.field = fmt::format("BLOCK_{}", i),
                        .name = fmt::format("block_{}", i),
                        .block_class = i % 2 ? "RotatedPillarBlock" : "AirBlock",
                        .form = i % 3 ? BlockForm::Constructor : BlockForm::Lambda});
  }
  return t;
}

}  // namespace loam::testing
