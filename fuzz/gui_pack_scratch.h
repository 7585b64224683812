#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/error.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/scratch_resources.h"
#include "resources/asset_index.h"
#include "resources/game_resources.h"
#include "testing/gui_asset_fixture.h"

namespace loam::fuzz {

// Everything the GUI asset loaders read, at the smallest sizes they accept, and one resource pack over it
// that an input fills: the English and German language files, the unicode font's definition and a unihex
// archive it may name, the default player skin, and last the pack's metadata with the languages it
// offers. The game folder, its asset index and the resources with the pack are made once; the pack is a
// folder, read afresh on every read.
class GuiPackScratch {
 public:
  static constexpr std::array<std::string_view, 6> kFiles = {
      "assets/voxelmoor/lang/en_us.json",
      "assets/voxelmoor/lang/de_de.json",
      "assets/voxelmoor/font/include/unifont.json",
      "assets/voxelmoor/font/fuzz.zip",
      "assets/voxelmoor/textures/entity/player/slim/moss.png",
      "pack.tdmeta",
  };

  GuiPackScratch() : game_(scratch() / "gui" / "game"), pack_(scratch() / "gui" / "pack") {
    testing::GuiAssetFixture().write(game_);
    write_metadata();
    auto resources = GameResources::open(GameFolder{game_});
    if (!resources) fatal("gui scratch: " + resources.error().to_string());
    if (!resources->open_pack(pack_)) fatal("gui scratch: cannot open the pack");
    resources_.emplace(std::move(*resources));
    auto index = AssetIndex::load(GameFolder{game_});
    if (!index) fatal("gui scratch: " + index.error().to_string());
    index_.emplace(std::move(*index));
  }

  // The input's parts (cut at the seed separator) as the pack's files, in the order of `kFiles`; the
  // files it does not give are removed, but the metadata stays valid unless the input gives its own, so
  // that the pack can be selected either way.
  // A file whose contents are those of the input before is left as it is: most inputs differ from the one
  // before in one part, and writing the others again cost as much as reading them.
  void put(std::span<const std::uint8_t> input) const {
    const auto parts = split(input, kPartSeparator, kFiles.size());
    for (std::size_t i = 0; i + 1 < kFiles.size(); ++i) {
      put_file(i, i < parts.size() ? std::optional(parts[i]) : std::nullopt);
    }
    put_file(kFiles.size() - 1, parts.size() == kFiles.size() ? parts.back() : as_span(kMetadata));
  }

  const std::filesystem::path& game() const { return game_; }
  const std::filesystem::path& pack() const { return pack_; }
  const GameResources& resources() const { return *resources_; }
  const AssetIndex& index() const { return *index_; }

 private:
  static constexpr std::string_view kMetadata = R"({"pack":{"description":"fuzz"}})";

  static std::span<const std::uint8_t> as_span(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
  }

  void write_metadata() const { put_file(kFiles.size() - 1, as_span(kMetadata)); }

  // Makes file `i` hold `contents`, or removes it for none.
  void put_file(std::size_t i, std::optional<std::span<const std::uint8_t>> contents) const {
    auto& last = written_[i];
    if (contents && last && std::ranges::equal(*contents, *last)) return;
    if (!contents && !last) return;
    if (contents) {
      write_file(pack_ / kFiles[i], *contents);
      last.emplace(contents->begin(), contents->end());
    } else {
      std::error_code ignored;
      std::filesystem::remove(pack_ / kFiles[i], ignored);
      last.reset();
    }
  }

  std::filesystem::path game_;
  std::filesystem::path pack_;
  std::optional<GameResources> resources_;
  std::optional<AssetIndex> index_;
  // What each of `kFiles` holds now, none where it is absent.
  mutable std::array<std::optional<std::vector<std::uint8_t>>, kFiles.size()> written_;
};

}  // namespace loam::fuzz
