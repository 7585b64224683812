// Class files as a real compiler writes them: tiny Java sources compiled with the JDK on this machine,
// the platform's package names rewritten to the ones the game uses. Skipped without a JDK.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "resources/block_registry.h"
#include "resources/item_registry.h"
#include "testing/game_folder.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

namespace fs = std::filesystem;

const std::vector<std::pair<std::string, std::string>> kSources = {
    {"net/voxelmoor/references/BlockItemId.java", R"(package net.voxelmoor.references;
public final class BlockItemId { public static BlockItemId create(String name) { return new BlockItemId(); } })"},
    {"net/voxelmoor/references/BlockItemIds.java", R"(package net.voxelmoor.references;
public final class BlockItemIds {
  public static final BlockItemId AIR = BlockItemId.create("air");
  public static final BlockItemId STONE = BlockItemId.create("stone");
  public static final BlockItemId OAK_LEAVES = BlockItemId.create("oak_leaves");
})"},
    {"net/voxelmoor/references/ItemId.java", R"(package net.voxelmoor.references;
public final class ItemId { public static ItemId create(String name) { return new ItemId(); } })"},
    {"net/voxelmoor/references/ItemIds.java", R"(package net.voxelmoor.references;
public final class ItemIds {
  public static final ItemId STICK = ItemId.create("stick");
  public static final ItemId ZOMBIE_SPAWN_EGG = createSpawnEgg();
  private static ItemId createSpawnEgg() { return new ItemId(); }
})"},
    {"net/voxelmoor/resources/ResourceKey.java", R"(package net.voxelmoor.resources;
public final class ResourceKey {})"},
    {"net/voxelmoor/references/BlockIds.java", R"(package net.voxelmoor.references;
import net.voxelmoor.resources.ResourceKey;
public final class BlockIds {
  public static final ResourceKey DIRT = create("dirt");
  private static ResourceKey create(String name) { return new ResourceKey(); }
})"},
    {"net/voxelmoor/world/level/block/state/BlockBehaviour.java", R"(package net.voxelmoor.world.level.block.state;
public class BlockBehaviour { public static class Properties { public static Properties of() { return new Properties(); } } })"},
    {"net/voxelmoor/world/level/block/state/StateDefinition.java", R"(package net.voxelmoor.world.level.block.state;
public class StateDefinition { public static class Builder {} })"},
    {"net/voxelmoor/world/level/block/Block.java", R"(package net.voxelmoor.world.level.block;
import net.voxelmoor.world.level.block.state.*;
public class Block extends BlockBehaviour {
  public Block(BlockBehaviour.Properties p) {}
  protected void createBlockStateDefinition(StateDefinition.Builder builder) {}
})"},
    {"net/voxelmoor/world/level/block/LeavesBlock.java", R"(package net.voxelmoor.world.level.block;
public class LeavesBlock extends Block {
  public LeavesBlock(int distance, net.voxelmoor.world.level.block.state.BlockBehaviour.Properties p) { super(p); }
})"},
    {"net/voxelmoor/world/level/block/Blocks.java", R"(package net.voxelmoor.world.level.block;
import java.util.function.Function;
import net.voxelmoor.references.*;
import net.voxelmoor.resources.ResourceKey;
import net.voxelmoor.world.level.block.state.BlockBehaviour;
public class Blocks {
  public static final Block STONE = register(BlockItemIds.STONE, Block::new, BlockBehaviour.Properties.of());
  public static final Block DIRT = register(BlockIds.DIRT, Block::new, BlockBehaviour.Properties.of());
  public static final Block OAK_LEAVES =
      register(BlockItemIds.OAK_LEAVES, p -> new LeavesBlock(3, p), BlockBehaviour.Properties.of());
  private static Block register(BlockItemId id, Function<BlockBehaviour.Properties, Block> f,
                                BlockBehaviour.Properties p) { return f.apply(p); }
  private static Block register(ResourceKey id, Function<BlockBehaviour.Properties, Block> f,
                                BlockBehaviour.Properties p) { return f.apply(p); }
})"},
    {"net/voxelmoor/world/item/Item.java", R"(package net.voxelmoor.world.item;
public class Item {
  public static class Properties {
    public Properties rarity(Rarity r) { return this; }
    public Properties fireResistant() { return this; }
  }
})"},
    {"net/voxelmoor/world/item/Rarity.java", R"(package net.voxelmoor.world.item;
public enum Rarity { COMMON, UNCOMMON, RARE, EPIC })"},
    {"net/voxelmoor/world/item/Items.java", R"(package net.voxelmoor.world.item;
import net.voxelmoor.references.*;
public class Items {
  public static final Item AIR = registerBlock(BlockItemIds.AIR, new Item.Properties());
  public static final Item STONE = registerBlock(BlockItemIds.STONE, new Item.Properties());
  public static final Item STICK = registerItem(ItemIds.STICK, new Item.Properties().rarity(Rarity.RARE).fireResistant());
  public static final Item ZOMBIE_SPAWN_EGG = registerSpawnEgg(ItemIds.ZOMBIE_SPAWN_EGG, new Item.Properties());
  private static Item registerBlock(BlockItemId id, Item.Properties p) { return new Item(); }
  private static Item registerItem(ItemId id, Item.Properties p) { return new Item(); }
  private static Item registerSpawnEgg(ItemId id, Item.Properties p) { return new Item(); }
})"},
};

// "java/" and "tarn/" are of one length, so the constant pool's lengths stay right.
void rewrite_platform_packages(std::vector<std::uint8_t>& bytes) {
  constexpr std::string_view kFrom = "java/", kTo = "tarn/";
  for (std::size_t i = 0; i + kFrom.size() <= bytes.size(); ++i) {
    if (std::equal(kFrom.begin(), kFrom.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i))) {
      std::copy(kTo.begin(), kTo.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

TEST(JavacRealism, RegistriesFromCompiledClasses) {
  if (std::system("javac -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no JDK on this machine";
  testing::TempDir dir;
  std::string command = fmt::format("javac -nowarn -d '{}'", (dir / "out").string());
  for (const auto& [path, source] : kSources) command += " '" + dir.write("src/" + path, source).string() + "'";
  ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;

  testing::GameFolderBuilder game;
  for (const auto& file : fs::recursive_directory_iterator(dir / "out")) {
    if (!file.is_regular_file()) continue;
    auto bytes = testing::read_file(file.path());
    rewrite_platform_packages(bytes);
    game.client_entry(fs::relative(file.path(), dir / "out").generic_string(), bytes);
  }
  game.write(dir / "game");
  auto archive = ClientArchive::open(GameFolder{dir / "game"});
  ASSERT_TRUE(archive) << archive.error().to_string();

  auto blocks = BlockRegistry::from_archive(*archive);
  ASSERT_TRUE(blocks) << blocks.error().to_string();
  EXPECT_EQ(blocks->templates, (std::map<std::string, StateTemplate>{{"voxelmoor:dirt", StateTemplate{0}},
                                                                     {"voxelmoor:oak_leaves", StateTemplate{16}},
                                                                     {"voxelmoor:stone", StateTemplate{0}}}));
  EXPECT_EQ(blocks->entity_blocks.at("voxelmoor:stone"), EntityBlockStatus::No);

  auto items = ItemRegistry::from_archive(*archive);
  ASSERT_TRUE(items) << items.error().to_string();
  EXPECT_EQ(items->id_of("voxelmoor:air"), 0);
  EXPECT_EQ(items->id_of("voxelmoor:zombie_spawn_egg"), 3);
  EXPECT_EQ(items->description_id("voxelmoor:stone"), "block.voxelmoor.stone");
  EXPECT_EQ(items->default_rarity_of("voxelmoor:stick"), kRarityRare);
  EXPECT_EQ(items->damage_resistance_of("voxelmoor:stick"), ItemRegistry::ResistanceClass::Fire);
}

}  // namespace
}  // namespace loam
