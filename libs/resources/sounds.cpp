/*
 * Turns sounds.json documents into one map of sound events and fetches the audio bytes that the
 * events' ids name. Loading starts with the asset index's document, whose faults end the load, and
 * then merges the resource layers over it namespace by namespace, so the effect of a document
 * depends on what earlier ones left in the map. A document is read in two passes, first every
 * event aside and then the merge, which keeps a faulty one from changing the map. Reading a sound
 * goes from an id back to a path and tries the resources before the index.
 */
#include "resources/sounds.h"

#include <fmt/format.h>

#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

#include "resources/json_record.h"

namespace loam::sounds {

namespace {

using nlohmann::json;

// Held in 64 bits so that a parsed value can be compared with it before being narrowed.
constexpr std::uint64_t kMaxU32 = std::numeric_limits<std::uint32_t>::max();

// Tests the number as a float but returns it as written: 1e-50 is above zero as a double, narrows
// to 0.0f and is refused, while 2 passes and stays an integer.
Result<SoundNumber> read_positive(const json& value, std::string_view key) {
  if (!value.is_number()) return fail(fmt::format("sound {} must be a number", key));
  // NaN cannot come out of JSON text, but values that narrow to zero can.
  const float narrowed = value.get<float>();
  if (!(narrowed > 0.0f)) return fail(fmt::format("sound {} must be positive", key));
  // nlohmann counts unsigned values as integers too, so the unsigned case has to come first; in
  // the other order a value above the signed 64-bit maximum would be misread.
  if (value.is_number_unsigned()) return SoundNumber(value.get<std::uint64_t>());
  if (value.is_number_integer()) return SoundNumber(value.get<std::int64_t>());
  return SoundNumber(value.get<double>());
}

// A non-negative JSON integer within 32 bits; `invalid` and `too_large` are the field's messages.
Result<std::uint32_t> read_u32(const json& value, std::string_view invalid, std::string_view too_large) {
  // nlohmann stores a non-negative integer literal as unsigned, so -1 and 3.0 both end at
  // `invalid`.
  if (!value.is_number_unsigned()) {
    if (value.is_number_integer() && value.get<std::int64_t>() == 0) return 0u;  // "-0"
    return fail(std::string(invalid));
  }
  const auto number = value.get<std::uint64_t>();
  // 4294967295 still fits; 4294967296 would wrap to 0 in the cast below.
  if (number > kMaxU32) return fail(std::string(too_large));
  return static_cast<std::uint32_t>(number);
}

// A bare string is shorthand for an object with just a name and leaves the other fields at the
// defaults of `SoundEntry`. The name is parsed last, so a bad volume is reported before a
// malformed id.
Result<SoundEntry> read_entry(const json& element) {
  SoundEntry entry;
  std::string name;
  if (element.is_string()) {
    name = element.get<std::string>();
  } else if (element.is_object()) {
    auto name_value = element.find("name");
    if (name_value == element.end() || !name_value->is_string()) return fail("sound entry needs a name");
    name = name_value->get<std::string>();
    if (auto type = element.find("type"); type != element.end()) {
      if (!type->is_string()) return fail("sound type must be a string");
      const auto& text = type->get_ref<const std::string&>();
      if (text == "file") {
        entry.type = SoundType::File;
      } else if (text == "event") {
        entry.type = SoundType::Event;
      } else {
        return fail(fmt::format("unsupported sound type {}", text));
      }
    }
    if (auto volume = element.find("volume"); volume != element.end())
      entry.volume = LOAM_TRY(read_positive(*volume, "volume"));
    if (auto pitch = element.find("pitch"); pitch != element.end())
      entry.pitch = LOAM_TRY(read_positive(*pitch, "pitch"));
    if (auto weight = element.find("weight"); weight != element.end()) {
      entry.weight = LOAM_TRY(read_u32(*weight, "invalid sound weight", "sound weight is too large"));
      // Zero is refused here but accepted for the attenuation distance, which goes through the
      // same `read_u32`.
      if (entry.weight == 0) return fail("sound weight must be positive");
    }
    if (auto stream = element.find("stream"); stream != element.end()) {
      if (!stream->is_boolean()) return fail("invalid sound stream flag");
      entry.stream = stream->get<bool>();
    }
    if (auto preload = element.find("preload"); preload != element.end()) {
      if (!preload->is_boolean()) return fail("invalid sound preload flag");
      entry.preload = preload->get<bool>();
    }
    if (auto distance = element.find("attenuation_distance"); distance != element.end()) {
      entry.attenuation_distance =
          LOAM_TRY(read_u32(*distance, "invalid attenuation distance", "attenuation distance is too large"));
    }
  } else {
    return fail("sound entry must be a string or object");
  }
  entry.name = LOAM_TRY(ResourceId::parse(name));
  return entry;
}

// An event read but not yet merged; `replace` steers the merge and does not reach the map.
struct ParsedEvent {
  ResourceId id;
  bool replace = false;
  SoundEvent event;
};

}  // namespace

Result<void> parse_sounds_json(SoundEventMap& map, std::string_view ns, std::span<const std::uint8_t> bytes) {
  // A probe id checks the namespace up front, so a bad one fails even when the document has no
  // events.
  LOAM_TRY(ResourceId::parse(fmt::format("{}:sound", ns)));
  auto document = LOAM_TRY(with_context(json_record::parse_value(bytes), "invalid sounds.json"));
  if (!document.is_object()) return fail("sounds.json must be an object");
  // nlohmann keeps the last of repeated keys and iterates keys in byte order.
  std::vector<ParsedEvent> parsed;
  for (const auto& [key, value] : document.items()) {
    // A key with a colon fails: namespace "a" and key "b:c" give "a:b:c", which splits at the
    // first colon and leaves "b:c", no valid path. A document thus cannot define events of another
    // namespace.
    ParsedEvent event{LOAM_TRY(ResourceId::parse(fmt::format("{}:{}", ns, key))), false, {}};
    if (!value.is_object()) return fail(fmt::format("sound event {} must be an object", key));
    if (auto replace = value.find("replace"); replace != value.end()) {
      if (!replace->is_boolean()) return fail("sound replace must be a boolean");
      event.replace = replace->get<bool>();
    }
    if (auto subtitle = value.find("subtitle"); subtitle != value.end()) {
      if (!subtitle->is_string()) return fail("sound subtitle must be a string");
      event.event.subtitle = subtitle->get<std::string>();
    }
    if (auto list = value.find("sounds"); list != value.end()) {
      if (!list->is_array()) return fail("sounds must be an array");
      for (const json& element : *list) event.event.sounds.push_back(LOAM_TRY(read_entry(element)));
    }
    parsed.push_back(std::move(event));
  }
  // No step from here on returns an error, so a document is merged whole once its last event has
  // been read.
  for (ParsedEvent& event : parsed) {
    auto existing = map.find(event.id);
    if (event.replace || existing == map.end()) {
      map.insert_or_assign(std::move(event.id), std::move(event.event));
    } else {
      // Appending keeps the subtitle already in the map; two sounds there and one here make three.
      auto& sounds = existing->second.sounds;
      sounds.insert(sounds.end(), std::make_move_iterator(event.event.sounds.begin()),
                    std::make_move_iterator(event.event.sounds.end()));
    }
  }
  return {};
}

Result<SoundEventMap> load_sound_events(const AssetIndex& index, const GameFolder& folder,
                                        const GameResources& resources) {
  SoundEventMap map;
  auto vanilla = LOAM_TRY(index.read_object(folder, "voxelmoor/sounds.json"));
  LOAM_TRY(parse_sounds_json(map, kDefaultNamespace, vanilla));
  for (const std::string& ns : LOAM_TRY(resources.asset_namespaces())) {
    auto layers = LOAM_TRY(resources.read_asset_layers(fmt::format("assets/{}/sounds.json", ns)));
    for (std::size_t layer = 0; layer < layers.size(); ++layer) {
      // A failed parse leaves the map as it was, so the loop can go on with the next layer. A
      // failure to list or read the layers ends the load instead.
      if (auto merged = parse_sounds_json(map, ns, layers[layer]); !merged) {
        std::fprintf(
            stderr, "%s\n",
            fmt::format("Ignoring invalid {} sounds.json layer {}: {}", ns, layer, merged.error().to_string()).c_str());
      }
    }
  }
  return map;
}

Result<Bytes> read_sound_file(const AssetIndex& index, const GameFolder& folder, const GameResources& resources,
                              const ResourceId& name) {
  // The fields of a `ResourceId` can be set without `parse`, so the id is checked again before it
  // becomes part of a path.
  const auto id = LOAM_TRY(ResourceId::parse(name.to_string()));
  // For "voxelmoor:dig/stone1" the key is "voxelmoor/sounds/dig/stone1.ogg"; the index takes it as
  // it is, the resources with "assets/" in front.
  const std::string key = fmt::format("{}/sounds/{}.ogg", id.ns, id.path);
  const std::string asset_path = fmt::format("assets/{}", key);
  LOAM_TRY(pack_fs::check_entry_path(asset_path, "assets/"));
  if (auto copy = LOAM_TRY(resources.read_asset(asset_path))) return std::move(*copy);
  return index.read_object(folder, key);
}

}  // namespace loam::sounds
