#include <cstdlib>

#include "audio/sound_loading.h"
#include "fuzz/sound_scratch.h"
#include "resources/sounds.h"

// The input's parts after the first stand as the packs' "sounds.json" layers (sound_scratch.h; the first,
// the game's own document, stays the installation's). The sound resources of the game folder with both
// packs are loaded as a change of packs loads them. The load opens the installation and its asset index,
// which no input changes, before it merges the layers: the whole load runs once, when the run starts, and
// each input's layers are merged by the load's own merge over the installation and index opened once.
// The game's own document is fuzzed as well in sound_events_fuzz.cpp.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const loam::fuzz::SoundScratch scratch;
  static const bool loaded = [] {
    loam::ResourceContext context;
    context.game_folder = scratch.game();
    for (const auto& pack : scratch.packs()) context.packs.push_back({pack, 0});
    if (!loam::SoundResources::load(context)) std::abort();
    return true;
  }();
  (void)loaded;
  loam::fuzz::begin_input();
  scratch.put_layers(loam::fuzz::split(loam::fuzz::bytes(data, size), loam::fuzz::kPartSeparator, 4));
  if (loam::sounds::load_sound_events(scratch.index(), loam::GameFolder{scratch.game()}, scratch.resources())) {
    loam::fuzz::reached_reader();
  }
  return 0;
}
