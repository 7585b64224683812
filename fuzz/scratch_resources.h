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
#include "resources/datapacks.h"
#include "resources/game_resources.h"
#include "testing/game_folder.h"

namespace loam::fuzz {

// Splits an input into parts at each occurrence of `separator`, so that one input can stand as several
// files of a pack; the seeds are written the same way.
inline std::vector<std::span<const std::uint8_t>> split(std::span<const std::uint8_t> input, std::string_view separator,
                                                        std::size_t max_parts) {
  std::vector<std::span<const std::uint8_t>> parts;
  const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
  std::size_t start = 0;
  while (parts.size() + 1 < max_parts) {
    const std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) break;
    parts.push_back(input.subspan(start, at - start));
    start = at + separator.size();
  }
  parts.push_back(input.subspan(start));
  return parts;
}

// What a seed writes between the parts of an input that `split` reads.
inline constexpr std::string_view kPartSeparator = "\n--8<--\n";

// The game's content as a reader meets it: an installation whose client archive holds the entries a
// harness gives, with one resource pack folder and one world data pack folder above it. The harness
// writes its input into the packs as one or more of their files; the packs are read from disk on every
// read, so each input is seen afresh, and the files of the input before are removed first.
class ScratchResources {
 public:
  explicit ScratchResources(const std::map<std::string, std::string>& client_entries = {})
      : root_(scratch() / "resources") {
    testing::GameFolderBuilder game;
    for (const auto& [entry, contents] : client_entries) game.client_entry(entry, contents);
    game.write(root_ / "game");
    std::filesystem::create_directories(root_ / "pack");
    std::filesystem::create_directories(root_ / "datapack");
    resources_.emplace(open_fresh());
  }

  // Another view of the same installation and packs, for a reader that takes the resources as its own.
  GameResources open_fresh() const {
    auto opened = GameResources::open(GameFolder{root_ / "game"});
    if (!opened) fatal("scratch resources: " + opened.error().to_string());
    if (!opened->open_pack(root_ / "pack")) fatal("scratch resources: cannot open the resource pack");
    auto data_pack = PackFileSystem::open(root_ / "datapack");
    if (!data_pack) fatal("scratch resources: " + data_pack.error().to_string());
    DataPackLayers layers;
    layers.packs.emplace_back("vanilla", DataPack{});
    DataPack pack;
    pack.layer = DataPackLayer::on_disk(std::move(*data_pack));
    layers.packs.emplace_back("file/fuzz", std::move(pack));
    opened->set_data_pack_layers(std::move(layers));
    return std::move(*opened);
  }

  // Removes every file the last input wrote.
  void clear() {
    for (const auto& path : written_) {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    }
    written_.clear();
  }

  // One file of the packs: an "assets/..." entry goes into the resource pack, a "data/..." one into the
  // data pack.
  void put(std::string_view entry, std::span<const std::uint8_t> contents) {
    auto path = root_ / (entry.starts_with("data/") ? "datapack" : "pack") / std::string(entry);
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

  const GameResources& resources() const { return *resources_; }

 private:
  std::filesystem::path root_;
  std::optional<GameResources> resources_;
  std::vector<std::filesystem::path> written_;
};

}  // namespace loam::fuzz
