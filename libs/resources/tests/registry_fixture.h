#pragma once

// Opens a miniature client archive written from registry tables, with single classes replaced.

#include <functional>

#include "resources/client_archive.h"
#include "testing/class_file_builder.h"
#include "testing/registry_archive.h"
#include "testing/temp_dir.h"

namespace loam::testing {

inline constexpr std::string_view kItemsEntry = "net/voxelmoor/world/item/Items.class";
inline constexpr std::string_view kBlocksEntry = "net/voxelmoor/world/level/block/Blocks.class";

// A class with only a static initialiser, its code written by `body` (a return is appended).
inline std::vector<std::uint8_t> initializer_class(std::string_view name, const std::function<void(Bytecode&)>& body) {
  ClassFileBuilder file(name);
  Bytecode code(file);
  body(code);
  file.clinit(code.return_void());
  return file.build();
}

class RegistryFixture {
 public:
  explicit RegistryFixture(const RegistryArchive& classes) {
    GameFolderBuilder game;
    classes.add_to(game);
    game.write(dir_.path());
  }

  Result<ClientArchive> open() const { return ClientArchive::open(GameFolder{dir_.path()}); }
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  TempDir dir_;
};

template <typename Registry>
Result<Registry> build_from(const RegistryArchive& classes) {
  RegistryFixture fixture(classes);
  auto archive = LOAM_TRY(fixture.open());
  return Registry::from_archive(archive);
}

}  // namespace loam::testing
