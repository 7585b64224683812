#include "audio/sound_loading.h"
#include "fuzz/reach.h"
#include "fuzz/sound_scratch.h"

// The input's parts after the first stand as the packs' "sounds.json" layers (sound_scratch.h; the first,
// the game's own document, stays the installation's). The sound resources of the game folder with both
// packs are loaded as a change of packs loads them: the installation is opened afresh by the load, so
// this harness runs far fewer inputs a second than the one of the events merged alone
// (sound_events_fuzz.cpp).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const loam::fuzz::SoundScratch scratch;
  auto reach = loam::fuzz::Reach::input();
  scratch.put_layers(loam::fuzz::split(loam::fuzz::bytes(data, size), loam::fuzz::kPartSeparator, 4));
  loam::ResourceContext context;
  context.game_folder = scratch.game();
  for (const auto& pack : scratch.packs()) context.packs.push_back({pack, 0});
  if (loam::SoundResources::load(context)) reach.reached();
  return 0;
}
