// Class files as a real compiler writes them: the tiny Java sources in javac_realism/, compiled once by
// the build with the build machine's JDK into files the Linux and the Windows test alike read as data,
// the platform's package names rewritten to the ones the game uses.

#include <gtest/gtest.h>

#include <filesystem>

#include "resources/block_registry.h"
#include "resources/item_registry.h"
#include "testing/game_folder.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

namespace fs = std::filesystem;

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
  const fs::path classes = LOAM_JAVAC_CLASSES_DIR;
  testing::TempDir dir;
  testing::GameFolderBuilder game;
  for (const auto& file : fs::recursive_directory_iterator(classes)) {
    if (!file.is_regular_file()) continue;
    auto bytes = testing::read_file(file.path());
    rewrite_platform_packages(bytes);
    game.client_entry(fs::relative(file.path(), classes).generic_string(), bytes);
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
