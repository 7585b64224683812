#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/gated_mutator.h"
#include "fuzz/gui_pack_scratch.h"
#include "gui/menu_assets.h"

// The pack's language files, font definition and metadata are JSON; its archive and skin are not.
LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::parts_as("jjj--j"))

// The input's parts stand as the files of a resource pack over a complete game folder (gui_pack_scratch.h).
// The menu asset set is loaded with the pack selected and the German language chosen, as a change of packs
// or of language loads it. The pack holds none of the set's images, so every load reads the same images of
// the game folder: the whole load runs once, when the run starts, and each input is read by the part of the
// load that reads the packs' documents (fonts, languages, skin) through the same resources and asset index.
// The single loaders are fuzzed alone in gui_assets_fuzz.cpp.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const loam::fuzz::GuiPackScratch scratch;
  static const std::string kLanguage = "de_de";
  static const bool loaded = [] {
    const std::vector<std::filesystem::path> packs = {scratch.pack()};
    if (!loam::load_menu_assets(scratch.game(), packs, kLanguage, false, false)) std::abort();
    // And once with a pack whose documents the load refuses (empty language files, a skin that is no image),
    // as the load of many inputs ended before.
    std::string refused;
    for (int i = 0; i < 4; ++i) refused += loam::fuzz::kPartSeparator;
    refused += "no image";
    scratch.put(loam::fuzz::bytes(reinterpret_cast<const std::uint8_t*>(refused.data()), refused.size()));
    if (loam::load_menu_assets(scratch.game(), packs, kLanguage, false, false)) std::abort();
    return true;
  }();
  (void)loaded;
  loam::fuzz::begin_input();
  scratch.put(loam::fuzz::bytes(data, size));
  loam::GuiAssets assets;
  if (loam::menu_assets::load_documents(assets, scratch.resources(), scratch.index(), scratch.game(), kLanguage, false,
                                        false)) {
    loam::fuzz::reached_reader();
  }
  return 0;
}
