#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "resources/game_resources.h"
#include "testing/game_folder.h"
#include "testing/temp_dir.h"

namespace loam::testing {

enum class PackForm : std::uint8_t { Folder, Zip };

// Data files in a synthetic client archive and an ordered stack of world data packs over them, opened as
// the `GameResources` a world opener holds once the packs are installed:
//
//   DataPackFixture data;
//   data.blocks({"stone", "dirt"}).file("data/voxelmoor/tags/block/a.json", R"({"values":["stone"]})");
//   data.pack("extra.zip", PackForm::Zip, R"({"pack":{"description":""},"filter":{...}})")
//       .file("data/voxelmoor/tags/block/a.json", R"({"replace":true,"values":[]})");
//   GameResources resources = data.open();
//
// Failures to build abort the test program, as those of the other builders do.
class DataPackFixture {
 public:
  // Out of line: compiled once rather than in every file that holds one.
  DataPackFixture();
  ~DataPackFixture();
  DataPackFixture(DataPackFixture&&) noexcept;
  DataPackFixture& operator=(DataPackFixture&&) noexcept;

  // An entry of the client archive as it is ("assets/...", "data/...").
  DataPackFixture& client_file(std::string entry, std::string_view contents);
  // Blockstate assets, which make the ids known blocks of the client archive.
  DataPackFixture& blocks(std::initializer_list<std::string_view> paths);
  // Starts a world data pack above the packs before it; `metadata` ("pack.tdmeta") may hold its filters.
  DataPackFixture& pack(std::string name, PackForm form = PackForm::Folder, std::string_view metadata = {});
  // A file of the newest data pack, or of the client archive's own data before the first `pack`.
  DataPackFixture& file(std::string path, std::string_view contents);

  GameResources open();
  const TempDir& dir() const { return *dir_; }

 private:
  struct Pack {
    std::string name;
    PackForm form = PackForm::Folder;
    std::string metadata;
    PackBuilder files;
  };

  std::unique_ptr<TempDir> dir_ = std::make_unique<TempDir>();  // held apart, so the fixture moves
  GameFolderBuilder game_;
  std::vector<Pack> packs_;
  int opened_ = 0;
};

}  // namespace loam::testing
