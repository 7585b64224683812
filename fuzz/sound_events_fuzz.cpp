#include <array>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <system_error>

#include "audio/sound_loading.h"
#include "fuzz/reach.h"
#include "fuzz/scratch_resources.h"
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

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

constexpr std::string_view kVanilla =
    R"({"block.stone.hit":{"subtitle":"subtitles.block.generic.hit","sounds":["block/stone/hit1",)"
    R"({"name":"block/stone/hit2","weight":2}]},"ui.button.click":{"sounds":["random/click"]}})";

struct SoundScratch {
  fs::path game;
  std::array<fs::path, 2> packs;
  loam::GameResources resources;
};

SoundScratch make_scratch() {
  const fs::path root = loam::fuzz::scratch() / "sounds";
  loam::testing::GameFolderBuilder builder;
  builder.asset("voxelmoor/sounds.json", kVanilla);
  builder.write(root / "game");
  const std::array<fs::path, 2> packs = {root / "a", root / "b"};
  for (const fs::path& pack : packs) {
    loam::fuzz::write_file(pack / "pack.tdmeta", as_bytes(R"({"pack":{"description":""}})"));
  }
  auto resources = loam::GameResources::open(loam::GameFolder{root / "game"});
  if (!resources) loam::fatal("sound events: " + resources.error().to_string());
  for (const fs::path& pack : packs) {
    if (!resources->open_pack(pack)) loam::fatal("sound events: cannot open a pack");
  }
  return {root / "game", packs, std::move(*resources)};
}

}  // namespace

// The input's parts (cut at the seed separator) stand as the game's own "sounds.json" (an object of the
// asset index), the "sounds.json" of the "voxelmoor" namespace in two resource packs and that of a pack's
// own namespace. The sound events are merged from them as the audio thread merges them, and the sound
// resources of the game folder with both packs are loaded as a change of packs loads them. A layer that
// does not merge leaves the events as they were.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const SoundScratch scratch = make_scratch();
  static const std::string kept_object = loam::testing::sha1_hex_of(kVanilla);
  static std::optional<fs::path> last_object;
  static constexpr std::array<std::string_view, 3> kLayers = {
      "assets/voxelmoor/sounds.json", "assets/voxelmoor/sounds.json", "assets/fuzz/sounds.json"};
  auto reach = loam::fuzz::Reach::input();
  const auto parts = loam::fuzz::split(loam::fuzz::bytes(data, size), loam::fuzz::kPartSeparator, 4);
  if (last_object) {
    std::error_code ignored;
    fs::remove(*last_object, ignored);
    last_object.reset();
  }
  for (std::size_t i = 0; i < kLayers.size(); ++i) {
    const fs::path path = scratch.packs[i == 0 ? 0 : 1] / kLayers[i];
    std::error_code ignored;
    fs::remove(path, ignored);
    if (i + 1 < parts.size()) loam::fuzz::write_file(path, parts[i + 1]);
  }

  // The game's own document stands in an index of its own, next to the one on disk.
  const std::string hash = loam::testing::sha1_hex_of(parts[0]);
  if (hash != kept_object) {
    last_object = scratch.game / "assets" / "objects" / hash.substr(0, 2) / hash;
    loam::fuzz::write_file(*last_object, parts[0]);
  }
  const auto index = loam::AssetIndex::from_objects(
      nlohmann::json{{"voxelmoor/sounds.json", {{"hash", hash}, {"size", parts[0].size()}}}});
  if (!index) std::abort();
  const loam::GameFolder folder{scratch.game};
  if (loam::sounds::load_sound_events(*index, folder, scratch.resources)) reach.reached();

  // Each document merged alone over the game's own events: a refused one changes nothing.
  loam::SoundEventMap base;
  if (!loam::sounds::parse_sounds_json(base, "voxelmoor", as_bytes(kVanilla))) std::abort();
  for (const auto part : parts) {
    loam::SoundEventMap merged = base;
    if (!loam::sounds::parse_sounds_json(merged, "fuzz", part) && !same_events(merged, base)) std::abort();
  }

  loam::ResourceContext context;
  context.game_folder = scratch.game;
  for (const fs::path& pack : scratch.packs) context.packs.push_back({pack, 0});
  (void)loam::SoundResources::load(context);
  return 0;
}
