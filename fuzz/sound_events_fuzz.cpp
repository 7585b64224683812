#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <system_error>

#include "fuzz/gated_mutator.h"
#include "fuzz/sound_scratch.h"
#include "resources/sounds.h"
#include "testing/game_folder.h"

namespace {

namespace fs = std::filesystem;

bool same_events(const loam::SoundEventMap& a, const loam::SoundEventMap& b) {
  if (a.size() != b.size()) return false;
  for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
    if (x->first != y->first || x->second.sounds != y->second.sounds || x->second.subtitle != y->second.subtitle) {
      return false;
    }
  }
  return true;
}

}  // namespace

// The mutations keep to layers that each merge on their own over an empty set of events.
LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::each_part(4, [](std::span<const std::uint8_t> part) {
  loam::SoundEventMap events;
  return loam::sounds::parse_sounds_json(events, "voxelmoor", part).has_value();
}))

// The input's parts stand as the game's own "sounds.json" (an object of the asset index) and the packs'
// layers above it (sound_scratch.h). The sound events are merged from them as the audio thread merges
// them. A layer that does not merge leaves the events as they were. sound_resources_fuzz.cpp merges the same
// layers over the game's own document as the installation holds it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const loam::fuzz::SoundScratch scratch;
  static const std::string kept_object = loam::testing::sha1_hex_of(loam::fuzz::SoundScratch::kVanilla);
  static std::optional<fs::path> last_object;
  loam::fuzz::begin_input();
  const auto parts = loam::fuzz::split(loam::fuzz::bytes(data, size), loam::fuzz::kPartSeparator, 4);
  if (last_object) {
    std::error_code ignored;
    fs::remove(*last_object, ignored);
    last_object.reset();
  }
  scratch.put_layers(parts);

  // The game's own document stands in an index of its own, next to the one on disk.
  const std::string hash = loam::testing::sha1_hex_of(parts[0]);
  if (hash != kept_object) {
    last_object = scratch.game() / "assets" / "objects" / hash.substr(0, 2) / hash;
    loam::fuzz::write_file(*last_object, parts[0]);
  }
  const auto index = loam::AssetIndex::from_objects(
      nlohmann::json{{"voxelmoor/sounds.json", {{"hash", hash}, {"size", parts[0].size()}}}});
  if (!index) std::abort();
  const loam::GameFolder folder{scratch.game()};
  if (loam::sounds::load_sound_events(*index, folder, scratch.resources())) loam::fuzz::reached_reader();

  // Each document merged alone over the game's own events: a refused one changes nothing.
  loam::SoundEventMap base;
  if (!loam::sounds::parse_sounds_json(base, "voxelmoor", loam::fuzz::as_bytes(loam::fuzz::SoundScratch::kVanilla))) {
    std::abort();
  }
  for (const auto part : parts) {
    loam::SoundEventMap merged = base;
    if (!loam::sounds::parse_sounds_json(merged, "fuzz", part) && !same_events(merged, base)) std::abort();
  }
  return 0;
}
