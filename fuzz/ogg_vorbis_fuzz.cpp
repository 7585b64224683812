#include "audio/sound_loading.h"
#include "fuzz/fuzz_support.h"

// Every sound file of the game or a pack is decoded here before it is played.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  loam::fuzz::reached_reader();
  (void)loam::audio::decode_sound(loam::fuzz::bytes(data, size));
  return 0;
}
