#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/error.h"
#include "fuzz/fuzz_support.h"
#include "resources/asset_index.h"
#include "resources/game_resources.h"
#include "testing/game_folder.h"

namespace loam::fuzz {

inline std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A game folder whose asset index holds the game's own "sounds.json", with two resource packs above it,
// made once per process. An input's parts (cut at the seed separator) stand as the game's own document,
// the "sounds.json" of the "voxelmoor" namespace in the two packs and that of a pack's own namespace. The
// resources with both packs and the asset index are opened once.
class SoundScratch {
 public:
  static constexpr std::string_view kVanilla =
      R"({"block.stone.hit":{"subtitle":"subtitles.block.generic.hit","sounds":["block/stone/hit1",)"
      R"({"name":"block/stone/hit2","weight":2}]},"ui.button.click":{"sounds":["random/click"]}})";

  SoundScratch()
      : game_(scratch() / "sounds" / "game"), packs_{scratch() / "sounds" / "a", scratch() / "sounds" / "b"} {
    testing::GameFolderBuilder builder;
    builder.asset("voxelmoor/sounds.json", kVanilla);
    builder.write(game_);
    for (const auto& pack : packs_) write_file(pack / "pack.tdmeta", as_bytes(R"({"pack":{"description":""}})"));
    auto resources = GameResources::open(GameFolder{game_});
    if (!resources) fatal("sound scratch: " + resources.error().to_string());
    for (const auto& pack : packs_) {
      if (!resources->open_pack(pack)) fatal("sound scratch: cannot open a pack");
    }
    resources_.emplace(std::move(*resources));
    auto index = AssetIndex::load(GameFolder{game_});
    if (!index) fatal("sound scratch: " + index.error().to_string());
    index_.emplace(std::move(*index));
  }

  // Writes the packs' layers of one input (its parts after the first), removing the ones it does not give.
  void put_layers(std::span<const std::span<const std::uint8_t>> parts) const {
    static constexpr std::array<std::string_view, 3> kLayers = {
        "assets/voxelmoor/sounds.json", "assets/voxelmoor/sounds.json", "assets/fuzz/sounds.json"};
    for (std::size_t i = 0; i < kLayers.size(); ++i) {
      const auto path = packs_[i == 0 ? 0 : 1] / kLayers[i];
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
      if (i + 1 < parts.size()) write_file(path, parts[i + 1]);
    }
  }

  const std::filesystem::path& game() const { return game_; }
  const std::array<std::filesystem::path, 2>& packs() const { return packs_; }
  const GameResources& resources() const { return *resources_; }
  // The game folder's asset index, read once.
  const AssetIndex& index() const { return *index_; }

 private:
  std::filesystem::path game_;
  std::array<std::filesystem::path, 2> packs_;
  std::optional<GameResources> resources_;
  std::optional<AssetIndex> index_;
};

}  // namespace loam::fuzz
