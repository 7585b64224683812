#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/memory_zip.h"
#include "resources/block_registry.h"
#include "resources/client_archive.h"
#include "resources/entity_types.h"
#include "resources/item_registry.h"
#include "testing/game_folder.h"
#include "testing/registry_archive.h"

namespace {

// One class the input may replace, and the registries that read it.
struct Replaced {
  std::string_view name;
  bool blocks;
  bool items;
  bool entities;
};

constexpr std::array<Replaced, 6> kClasses = {{
    {"net/voxelmoor/world/item/Items.class", false, true, false},
    {"net/voxelmoor/world/level/block/Blocks.class", true, false, false},
    {"net/voxelmoor/world/entity/EntityTypes.class", false, false, true},
    {"net/voxelmoor/references/ItemIds.class", false, true, false},
    {"net/voxelmoor/references/BlockItemIds.class", true, true, false},
    {"net/voxelmoor/references/BlockIds.class", true, false, false},
}};

// The installation, written once; each input writes only the client archive and the version document,
// whose checksum of the archive is the one thing in it that changes.
struct Installation {
  loam::testing::RegistryArchive archive{loam::testing::RegistryTables::small()};
  loam::GameFolder folder{loam::fuzz::scratch() / "game"};
  std::string version_document;
  std::string written_sha1;

  Installation() {
    loam::testing::GameFolderBuilder game;
    game.jar_bytes(jar_with({}, {}));
    game.write(folder.path);
    std::ifstream in(folder.version_document(), std::ios::binary);
    version_document.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    written_sha1 = loam::testing::sha1_hex_of(jar_with({}, {}));
    if (version_document.find(written_sha1) == std::string::npos) std::abort();
  }

  // The archive with the class `replaced` holding `bytes`. Its entries are stored: deflating the classes
  // that stay would cost an input more than reading them does.
  std::vector<std::uint8_t> jar_with(std::string_view replaced, std::span<const std::uint8_t> bytes) const {
    loam::fuzz::MemoryZip jar;
    jar.add("version.json", loam::testing::GameFolderBuilder::default_version_json());
    for (const auto& [name, contents] : archive.classes) {
      jar.add(name, name == replaced ? bytes : std::span<const std::uint8_t>(contents));
    }
    return jar.bytes();
  }

  void write(std::string_view replaced, std::span<const std::uint8_t> bytes) const {
    const std::vector<std::uint8_t> jar = jar_with(replaced, bytes);
    loam::fuzz::write_file(folder.client_jar(), jar);
    std::string document = version_document;
    document.replace(document.find(written_sha1), written_sha1.size(), loam::testing::sha1_hex_of(jar));
    loam::fuzz::write_file(folder.version_document(),
                           {reinterpret_cast<const std::uint8_t*>(document.data()), document.size()});
  }
};

}  // namespace

// A small but complete registry archive with one class replaced by the input (its first byte picks
// which), read by the registries that read that class, as play start reads them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  static const Installation installation;
  if (size == 0) return 0;
  const Replaced& replaced = kClasses[data[0] % kClasses.size()];
  installation.write(replaced.name, loam::fuzz::bytes(data + 1, size - 1));
  auto client = loam::ClientArchive::open(installation.folder);
  if (!client) return 0;
  loam::fuzz::reached_reader();
  if (replaced.blocks) (void)loam::BlockRegistry::from_archive(*client);
  if (replaced.items) (void)loam::ItemRegistry::from_archive(*client);
  if (replaced.entities) (void)loam::EntityTypes::from_archive(*client);
  return 0;
}
