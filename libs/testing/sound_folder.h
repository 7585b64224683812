#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "testing/game_folder.h"

namespace loam::testing {

// One entry of a sounds.json event; fields at their defaults are left out of the document.
struct SoundSpec {
  std::string name;
  std::uint32_t weight = 1;
  double volume = 1;
  double pitch = 1;
  bool event = false;  // a reference to another event rather than a file
  std::optional<std::uint32_t> attenuation_distance;
};

// The text of one sounds.json:
//   SoundsJson().event("ui.button.click", {{"random/click"}}).text()
class SoundsJson {
 public:
  // `replace` drops what lower layers list for the event.
  SoundsJson& event(std::string name, std::vector<SoundSpec> entries, bool replace = false);
  std::string text() const;

 private:
  struct Event {
    std::vector<SoundSpec> entries;
    bool replace = false;
  };
  std::map<std::string, Event> events_;
};

// A game folder with sounds: the events in the asset index's "voxelmoor/sounds.json", the .ogg files in
// the client archive or the asset index ("assets/voxelmoor/sounds/{path}.ogg" or the index key
// "voxelmoor/sounds/{path}.ogg"):
//   SoundFolderBuilder().events(SoundsJson().event("a", {{"x"}})).client_sound("x", ogg).write(dir.path());
class SoundFolderBuilder {
 public:
  SoundFolderBuilder& events(const SoundsJson& json);
  SoundFolderBuilder& client_sound(const std::string& path, std::span<const std::uint8_t> ogg);
  SoundFolderBuilder& index_sound(const std::string& path, std::span<const std::uint8_t> ogg);

  GameFolderBuilder& game() { return game_; }
  std::filesystem::path write(const std::filesystem::path& root) const;

 private:
  GameFolderBuilder game_;
  std::string sounds_json_ = "{}";
};

// A resource pack holding its own sounds.json and .ogg files under the "voxelmoor" namespace.
PackBuilder sound_pack(const SoundsJson& json, const std::map<std::string, std::vector<std::uint8_t>>& sounds = {});

}  // namespace loam::testing
