#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/reach.h"
#include "fuzz/scratch_resources.h"
#include "gui/language.h"
#include "gui/menu_assets.h"
#include "gui/player_skin.h"
#include "gui/unifont.h"
#include "resources/asset_index.h"
#include "testing/gui_asset_fixture.h"

namespace {

namespace fs = std::filesystem;

// Everything the GUI asset loaders read, at the smallest sizes they accept, and one resource pack over it.
struct GuiScratch {
  fs::path game;
  fs::path pack;
  loam::GameResources resources;
  loam::AssetIndex index;
};

GuiScratch make_scratch() {
  const fs::path root = loam::fuzz::scratch() / "gui";
  loam::testing::GuiAssetFixture().write(root / "game");
  constexpr std::string_view kMetadata = R"({"pack":{"description":"fuzz"}})";
  loam::fuzz::write_file(root / "pack" / "pack.tdmeta",
                         {reinterpret_cast<const std::uint8_t*>(kMetadata.data()), kMetadata.size()});
  const loam::GameFolder folder{root / "game"};
  auto resources = loam::GameResources::open(folder);
  if (!resources) loam::fatal("gui assets: " + resources.error().to_string());
  if (!resources->open_pack(root / "pack")) loam::fatal("gui assets: cannot open the pack");
  auto index = loam::AssetIndex::load(folder);
  if (!index) loam::fatal("gui assets: " + index.error().to_string());
  return {root / "game", root / "pack", std::move(*resources), std::move(*index)};
}

}  // namespace

// The input's parts (cut at the seed separator) stand as files of a resource pack over a complete game
// folder: the English and German language files, the unicode font's definition and a unihex archive it
// may name, the default player skin, and last the pack's metadata with the languages it offers. The
// language table, the unicode font and the skin are loaded from the packs as the menu loads them, and
// then the whole menu asset set with the pack selected, as a change of packs or language loads it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const GuiScratch scratch = make_scratch();
  static constexpr std::array<std::string_view, 6> kFiles = {
      "assets/voxelmoor/lang/en_us.json",
      "assets/voxelmoor/lang/de_de.json",
      "assets/voxelmoor/font/include/unifont.json",
      "assets/voxelmoor/font/fuzz.zip",
      "assets/voxelmoor/textures/entity/player/slim/moss.png",
      "pack.tdmeta",
  };
  auto reach = loam::fuzz::Reach::input();
  const auto parts = loam::fuzz::split(loam::fuzz::bytes(data, size), loam::fuzz::kPartSeparator, kFiles.size());
  // The metadata stays valid unless the input gives its own: the pack is selected either way.
  for (std::size_t i = 0; i + 1 < kFiles.size(); ++i) {
    std::error_code ignored;
    fs::remove(scratch.pack / kFiles[i], ignored);
    if (i < parts.size()) loam::fuzz::write_file(scratch.pack / kFiles[i], parts[i]);
  }
  if (parts.size() == kFiles.size()) {
    loam::fuzz::write_file(scratch.pack / kFiles.back(), parts.back());
  } else {
    constexpr std::string_view kMetadata = R"({"pack":{"description":"fuzz"}})";
    loam::fuzz::write_file(scratch.pack / kFiles.back(),
                           {reinterpret_cast<const std::uint8_t*>(kMetadata.data()), kMetadata.size()});
  }

  const loam::GameFolder folder{scratch.game};
  if (const auto namespaces = scratch.resources.asset_namespaces()) {
    for (const std::string_view code : {"en_us", "de_de"}) {
      if (auto table = loam::load_language_table(scratch.resources, *namespaces, code, scratch.index, folder)) {
        for (auto& [key, value] : *table) (void)loam::rewrite_placeholders(value);
      }
    }
  }
  for (const bool force : {false, true})
    (void)loam::load_unifont(scratch.resources, scratch.index, folder, force, true);
  (void)loam::load_player_skins(scratch.resources, std::nullopt);

  const std::vector<fs::path> packs = {scratch.pack};
  if (loam::load_menu_assets(scratch.game, packs, std::string("de_de"), false, false)) reach.reached();
  return 0;
}
