#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "audio/sound_loading.h"
#include "core/random.h"
#include "fuzz/gated_mutator.h"
#include "fuzz/sound_scratch.h"
#include "resources/sounds.h"

namespace {

// The first part is the pack's "sounds.json", the only document of the input, kept to layers that
// merge on their own; the Ogg file after it is bytes the decoder alone reads.
bool layer_merges(std::span<const std::uint8_t> input) {
  loam::SoundEventMap events;
  const auto layer = loam::fuzz::split(input, loam::fuzz::kPartSeparator, 2)[0];
  return loam::sounds::parse_sounds_json(events, "voxelmoor", layer).has_value();
}

bool same_events(const loam::SoundEventMap& a, const loam::SoundEventMap& b) {
  return std::ranges::equal(a, b, [](const auto& x, const auto& y) {
    return x.first == y.first && x.second.sounds == y.second.sounds && x.second.subtitle == y.second.subtitle;
  });
}

}  // namespace

LOAM_FUZZ_GATED_MUTATOR(layer_merges)

// The input's parts (cut at the seed separator) stand as the "sounds.json" of the "voxelmoor" namespace
// in the upper of two resource packs, over the game's own document (sound_scratch.h), and as the Ogg
// Vorbis file "block/stone/hit1" of that pack. The sound resources are loaded as the audio thread loads
// them for the selected packs, and a few events are played as play requests them: each event resolved
// through the merged events, a file drawn by weight, read from the packs or the asset index and decoded.
// A voice is a whole sound stepping forwards; the same request again is served the same sound from the
// cache.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const loam::fuzz::SoundScratch scratch;
  static const std::filesystem::path sound = scratch.packs()[1] / "assets/voxelmoor/sounds/block/stone/hit1.ogg";
  static constexpr std::array<std::string_view, 4> kEvents = {"voxelmoor:block.stone.hit", "ui.button.click",
                                                              "voxelmoor:custom.event", "Not An Event"};
  loam::fuzz::begin_input();
  const auto parts = loam::fuzz::split(loam::fuzz::bytes(data, size), loam::fuzz::kPartSeparator, 2);
  const std::filesystem::path layer = scratch.packs()[1] / "assets/voxelmoor/sounds.json";
  loam::fuzz::write_file(layer, parts[0]);
  std::error_code ignored;
  std::filesystem::remove(sound, ignored);
  if (parts.size() > 1) loam::fuzz::write_file(sound, parts[1]);

  const loam::ResourceContext context{scratch.game(), {{scratch.packs()[0]}, {scratch.packs()[1]}}};
  // The events of the game and the lower pack alone: a layer the load leaves out gives these.
  static const loam::SoundEventMap kUnlayered = [] {
    auto unlayered = loam::SoundResources::load({scratch.game(), {{scratch.packs()[0]}}});
    if (!unlayered) std::abort();
    return unlayered->events();
  }();
  auto resources = loam::SoundResources::load(context);
  if (!resources) return 0;
  // Past the set-up once the input's layer is merged into the events that play.
  if (!same_events(resources->events(), kUnlayered)) loam::fuzz::reached_reader();
  for (const std::string_view event : kEvents) {
    loam::Lcg48Random first(7);
    const auto voice =
        loam::audio::play_sound(*resources, event, 1.0f, 1.0f, loam::SoundPosition{1, 64, -1}, first, 48000);
    if (!voice || !*voice) continue;
    const loam::DecodedSound& decoded = *(*voice)->sound;
    if (decoded.frames() == 0 || decoded.samples.size() % decoded.channels != 0) std::abort();
    if (!std::isfinite((*voice)->step) || !((*voice)->step > 0)) std::abort();
    loam::Lcg48Random again(7);
    const auto cached = loam::audio::play_sound(*resources, event, 1.0f, 1.0f, std::nullopt, again, 48000);
    if (!cached || !*cached || (*cached)->sound->samples != decoded.samples) std::abort();
  }
  return 0;
}
