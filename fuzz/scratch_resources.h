#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/error.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/memory_zip.h"
#include "resources/datapacks.h"
#include "resources/game_resources.h"
#include "testing/game_folder.h"
#include "testing/zip_builder.h"

namespace loam::fuzz {

// The game's content as a reader meets it: an installation whose client archive holds the entries a
// harness gives, with one resource pack folder and one world data pack above it. The harness writes its
// input into the packs as one or more of their files, and the files of the input before are removed
// first. The resource pack is read from disk on every read. The data pack is one ZIP archive, written
// afresh for each input: a world opening's loaders ask for hundreds of files a pack does not have, and in
// an archive each is a lookup in its directory rather than a walk of folders on disk.
class ScratchResources {
 public:
  explicit ScratchResources(const std::map<std::string, std::string>& client_entries = {})
      : root_(scratch() / "resources") {
    testing::GameFolderBuilder game;
    for (const auto& [entry, contents] : client_entries) game.client_entry(entry, contents);
    game.write(root_ / "game");
    std::filesystem::create_directories(root_ / "pack");
    resources_.emplace(open_fresh());
  }

  // Another view of the same installation and packs, for a reader that takes the resources as its own.
  GameResources open_fresh() {
    auto opened = GameResources::open(GameFolder{root_ / "game"});
    if (!opened) fatal("scratch resources: " + opened.error().to_string());
    if (!opened->open_pack(root_ / "pack")) fatal("scratch resources: cannot open the resource pack");
    opened->set_data_pack_layers(data_pack_layers());
    return std::move(*opened);
  }

  // A file of the packs that stays for the whole run: what a reader needs beside the input, written once.
  void keep(std::string_view entry, std::string_view contents) {
    if (entry.starts_with("data/")) {
      kept_data_.insert_or_assign(std::string(entry), std::string(contents));
      data_changed_ = true;
    } else {
      write_file(root_ / "pack" / std::string(entry),
                 {reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size()});
    }
  }

  // Removes every file the last input wrote.
  void clear() {
    for (const auto& path : written_) {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    }
    written_.clear();
    if (!input_data_.empty()) data_changed_ = true;
    input_data_.clear();
  }

  // One file of the packs: an "assets/..." entry goes into the resource pack, a "data/..." one into the
  // data pack.
  void put(std::string_view entry, std::span<const std::uint8_t> contents) {
    if (entry.starts_with("data/")) {
      input_data_.insert_or_assign(std::string(entry), text_of(contents));
      data_changed_ = true;
      return;
    }
    auto path = root_ / "pack" / std::string(entry);
    write_file(path, contents);
    written_.push_back(std::move(path));
  }
  void put(std::string_view entry, std::string_view contents) {
    put(entry, {reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size()});
  }

  // The files of one input: its parts (cut at `kPartSeparator`) written to `paths` in order, after the
  // files of the input before are removed. Returns the parts, at most one per path.
  std::vector<std::span<const std::uint8_t>> put_parts(std::span<const std::string_view> paths,
                                                       std::span<const std::uint8_t> input) {
    clear();
    auto parts = split(input, kPartSeparator, paths.size());
    for (std::size_t i = 0; i < parts.size(); ++i) put(paths[i], parts[i]);
    return parts;
  }

  // The resources with the packs as they stand: a data pack changed since the last call is written out
  // and opened again first.
  const GameResources& resources() {
    if (data_changed_) resources_->set_data_pack_layers(data_pack_layers());
    return *resources_;
  }

 private:
  // The data pack as it stands, its archive written out first when it has changed. Each archive takes a
  // name of its own: resources still holding the one before read it unchanged, and where an open file
  // cannot be replaced or removed (Windows) nothing has to be. An archive left behind is removed once
  // nothing holds it any more.
  DataPackLayers data_pack_layers() {
    if (data_changed_ || archive_.empty()) {
      std::map<std::string, std::string> files = kept_data_;
      for (const auto& [entry, contents] : input_data_) files.insert_or_assign(entry, contents);
      MemoryZip zip;
      for (const auto& [entry, contents] : files) zip.add(entry, contents);
      if (!archive_.empty()) stale_.push_back(archive_);
      archive_ = root_ / ("datapack-" + std::to_string(++archives_) + ".zip");
      write_file(archive_, zip.bytes());
      data_changed_ = false;
    }
    std::erase_if(stale_, [](const std::filesystem::path& stale) {
      std::error_code error;
      std::filesystem::remove(stale, error);
      return !error;
    });
    auto data_pack = PackFileSystem::open(archive_);
    if (!data_pack) fatal("scratch resources: " + data_pack.error().to_string());
    DataPackLayers layers;
    layers.packs.emplace_back("vanilla", DataPack{});
    DataPack pack;
    pack.layer = DataPackLayer::on_disk(std::move(*data_pack));
    layers.packs.emplace_back("file/fuzz", std::move(pack));
    return layers;
  }

  std::filesystem::path root_;
  std::optional<GameResources> resources_;
  std::vector<std::filesystem::path> written_;  // the resource pack's files of the last input
  std::map<std::string, std::string> kept_data_;
  std::map<std::string, std::string> input_data_;
  bool data_changed_ = false;
  std::filesystem::path archive_;             // the data pack as it stands
  std::vector<std::filesystem::path> stale_;  // archives before it, removed once nothing holds them
  unsigned archives_ = 0;
};

}  // namespace loam::fuzz
