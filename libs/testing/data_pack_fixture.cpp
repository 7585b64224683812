/*
 * Collects client archive entries and data packs, then writes them out and reads them back as
 * `GameResources`. The writing is left to `open`, so content has to be added before it. Call order
 * matters: `pack` changes where later `file` calls go, and the packs become layers in the order
 * they were added. A failure to open or parse ends in `fatal`.
 */
#include "testing/data_pack_fixture.h"

#include <fmt/format.h>

#include "core/error.h"
#include "resources/pack_metadata.h"

namespace loam::testing {

DataPackFixture::DataPackFixture() = default;
DataPackFixture::~DataPackFixture() = default;
DataPackFixture::DataPackFixture(DataPackFixture&&) noexcept = default;
DataPackFixture& DataPackFixture::operator=(DataPackFixture&&) noexcept = default;

DataPackFixture& DataPackFixture::client_file(std::string entry, std::string_view contents) {
  game_.client_entry(std::move(entry), contents);
  return *this;
}

DataPackFixture& DataPackFixture::blocks(std::initializer_list<std::string_view> paths) {
  for (std::string_view path : paths) client_file(fmt::format("assets/voxelmoor/blockstates/{}.json", path), "{}");
  return *this;
}

DataPackFixture& DataPackFixture::pack(std::string name, PackForm form, std::string_view metadata) {
  packs_.push_back({std::move(name), form, std::string(metadata), {}});
  return *this;
}

DataPackFixture& DataPackFixture::file(std::string path, std::string_view contents) {
  if (packs_.empty()) return client_file(std::move(path), contents);
  packs_.back().files.file(std::move(path), contents);
  return *this;
}

GameResources DataPackFixture::open() {
  // Numbering the roots gives a second `open` on the same fixture its own tree, open1 beside
  // open0, so it does not write over the files of the first.
  const auto root = *dir_ / fmt::format("open{}", opened_++);
  game_.write(root / "game");
  auto archive = ClientArchive::open(GameFolder{root / "game"});
  if (!archive) fatal("data pack fixture: " + archive.error().to_string());
  GameResources resources(std::move(*archive));

  DataPackLayers layers;
  // The "vanilla" entry goes in first, so the packs added by the test come after it in the stack.
  layers.packs.emplace_back("vanilla", DataPack{});
  for (const Pack& pack : packs_) {
    const auto path = root / "datapacks" / pack.name;
    if (pack.form == PackForm::Zip) {
      std::filesystem::create_directories(path.parent_path());
      pack.files.write_zip(path);
    } else {
      pack.files.write_folder(path);
    }
    auto opened = PackFileSystem::open(path);
    if (!opened) fatal("data pack fixture: " + opened.error().to_string());
    DataPack data_pack;
    data_pack.layer = DataPackLayer::on_disk(std::move(*opened));
    // Metadata is parsed straight from the string and is not added to the pack's files here. When
    // it is empty, filters and overlays keep their defaults.
    if (!pack.metadata.empty()) {
      auto metadata = parse_pack_metadata_bytes(
          std::span(reinterpret_cast<const std::uint8_t*>(pack.metadata.data()), pack.metadata.size()));
      if (!metadata) fatal("data pack fixture: " + metadata.error().to_string());
      data_pack.filters = std::move(metadata->filters);
      data_pack.overlays = std::move(metadata->overlays);
    }
    layers.packs.emplace_back("file/" + pack.name, std::move(data_pack));
  }
  resources.set_data_pack_layers(std::move(layers));
  return resources;
}

}  // namespace loam::testing
