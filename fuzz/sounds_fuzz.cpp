#include "fuzz/fuzz_support.h"
#include "resources/sounds.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  loam::fuzz::reached_reader();
  loam::SoundEventMap map;
  (void)loam::sounds::parse_sounds_json(map, "voxelmoor", loam::fuzz::bytes(data, size));
  // A pack's document merges over what the game's own gave.
  (void)loam::sounds::parse_sounds_json(map, "pack", loam::fuzz::bytes(data, size));
  return 0;
}
