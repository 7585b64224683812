#include <array>
#include <string>

#include "fuzz/fuzz_support.h"
#include "resources/block_registry.h"
#include "resources/client_archive.h"
#include "resources/entity_types.h"
#include "resources/item_registry.h"
#include "testing/game_folder.h"
#include "testing/registry_archive.h"

// A small but complete registry archive with one class replaced by the input (its first byte picks
// which), read by the three registries as play start reads them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::reached_reader();
  static constexpr std::array<std::string_view, 6> kClasses = {
      "net/voxelmoor/world/item/Items.class",         "net/voxelmoor/world/level/block/Blocks.class",
      "net/voxelmoor/world/entity/EntityTypes.class", "net/voxelmoor/references/ItemIds.class",
      "net/voxelmoor/references/BlockItemIds.class",  "net/voxelmoor/references/BlockIds.class",
  };
  if (size == 0) return 0;
  loam::testing::RegistryArchive archive(loam::testing::RegistryTables::small());
  archive.classes[std::string(kClasses[data[0] % kClasses.size()])] = {data + 1, data + size};
  loam::testing::GameFolderBuilder game;
  archive.add_to(game);
  const loam::GameFolder folder{game.write(loam::fuzz::scratch() / "game")};
  auto client = loam::ClientArchive::open(folder);
  if (!client) return 0;
  (void)loam::BlockRegistry::from_archive(*client);
  (void)loam::ItemRegistry::from_archive(*client);
  (void)loam::EntityTypes::from_archive(*client);
  return 0;
}
