#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/gui_pack_scratch.h"
#include "fuzz/reach.h"
#include "gui/menu_assets.h"

// The input's parts stand as the files of a resource pack over a complete game folder (gui_pack_scratch.h).
// The whole menu asset set is loaded with the pack selected and the German language chosen, as a change of
// packs or of language loads it. Each load reads every image, font and document of the set afresh, so this
// harness runs far fewer inputs a second than the one of the single loaders (gui_assets_fuzz.cpp).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const loam::fuzz::GuiPackScratch scratch;
  auto reach = loam::fuzz::Reach::input();
  scratch.put(loam::fuzz::bytes(data, size));
  const std::vector<std::filesystem::path> packs = {scratch.pack()};
  if (loam::load_menu_assets(scratch.game(), packs, std::string("de_de"), false, false)) reach.reached();
  return 0;
}
