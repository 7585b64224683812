#include <optional>
#include <string_view>

#include "fuzz/gated_mutator.h"
#include "fuzz/gui_pack_scratch.h"
#include "gui/language.h"
#include "gui/player_skin.h"
#include "gui/unifont.h"

// The pack's language files, font definition and metadata are JSON; its archive and skin are not.
LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::parts_as("jjj--j"))

// The input's parts stand as the files of a resource pack over a complete game folder (gui_pack_scratch.h).
// The language tables, the unicode font with and without the forced unicode option, and the default skin
// are loaded through the packs as the menu's asset load loads them; menu_assets_fuzz.cpp reads the same
// files through the asset load's document part.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const loam::fuzz::GuiPackScratch scratch;
  loam::fuzz::begin_input();
  scratch.put(loam::fuzz::bytes(data, size));
  const loam::GameFolder folder{scratch.game()};
  if (const auto namespaces = scratch.resources().asset_namespaces()) {
    for (const std::string_view code : {"en_us", "de_de"}) {
      if (auto table = loam::load_language_table(scratch.resources(), *namespaces, code, scratch.index(), folder)) {
        for (auto& [key, value] : *table) (void)loam::rewrite_placeholders(value);
      }
    }
  }
  // Past the set-up when the pack's font or skin was taken.
  for (const bool force : {false, true}) {
    if (loam::load_unifont(scratch.resources(), scratch.index(), folder, force, true)) loam::fuzz::reached_reader();
  }
  if (loam::load_player_skins(scratch.resources(), std::nullopt)) loam::fuzz::reached_reader();
  return 0;
}
