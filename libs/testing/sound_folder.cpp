/*
 * Turns sound specs into sounds.json text and puts that text, with .ogg bytes, into a game folder
 * or a resource pack. One helper builds the file path for the client archive, the asset index and
 * the pack, so a sound is placed the same way in each.
 */
#include "testing/sound_folder.h"

#include <nlohmann/json.hpp>

namespace loam::testing {

namespace {

nlohmann::json entry_json(const SoundSpec& spec) {
  nlohmann::json entry = {{"name", spec.name}};
  if (spec.weight != 1) entry["weight"] = spec.weight;
  if (spec.volume != 1) entry["volume"] = spec.volume;
  if (spec.pitch != 1) entry["pitch"] = spec.pitch;
  if (spec.event) entry["type"] = "event";
  if (spec.attenuation_distance) entry["attenuation_distance"] = *spec.attenuation_distance;
  return entry;
}

// For random/click this gives voxelmoor/sounds/random/click.ogg, an asset index key as it stands;
// archive and pack entries need assets/ in front.
std::string sound_path(const std::string& path) { return "voxelmoor/sounds/" + path + ".ogg"; }

}  // namespace

SoundsJson& SoundsJson::event(std::string name, std::vector<SoundSpec> entries, bool replace) {
  // A second call with the same name replaces the earlier entries instead of adding to them.
  events_[std::move(name)] = Event{std::move(entries), replace};
  return *this;
}

std::string SoundsJson::text() const {
  nlohmann::json document = nlohmann::json::object();
  for (const auto& [name, event] : events_) {
    nlohmann::json list = nlohmann::json::array();
    for (const SoundSpec& spec : event.entries) list.push_back(entry_json(spec));
    document[name] = {{"sounds", std::move(list)}};
    if (event.replace) document[name]["replace"] = true;
  }
  return document.dump();
}

SoundFolderBuilder& SoundFolderBuilder::events(const SoundsJson& json) {
  // The text is taken now, so events added to json later do not reach the folder.
  sounds_json_ = json.text();
  return *this;
}

SoundFolderBuilder& SoundFolderBuilder::client_sound(const std::string& path, std::span<const std::uint8_t> ogg) {
  game_.client_entry("assets/" + sound_path(path), ogg, ZipMethod::Stored);
  return *this;
}

SoundFolderBuilder& SoundFolderBuilder::index_sound(const std::string& path, std::span<const std::uint8_t> ogg) {
  game_.asset(sound_path(path), std::string_view(reinterpret_cast<const char*>(ogg.data()), ogg.size()));
  return *this;
}

std::filesystem::path SoundFolderBuilder::write(const std::filesystem::path& root) const {
  // The copy lets a const method add an entry. The index gets the text of the last events call, or
  // {} when there was none.
  GameFolderBuilder game = game_;
  game.asset("voxelmoor/sounds.json", sounds_json_);
  return game.write(root);
}

PackBuilder sound_pack(const SoundsJson& json, const std::map<std::string, std::vector<std::uint8_t>>& sounds) {
  PackBuilder pack;
  pack.metadata(R"({"pack":{"description":"sounds"}})").file("assets/voxelmoor/sounds.json", json.text());
  for (const auto& [path, ogg] : sounds) pack.file("assets/" + sound_path(path), ogg);
  return pack;
}

}  // namespace loam::testing
