#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/error.h"
#include "resources/asset_index.h"
#include "resources/game_resources.h"
#include "resources/resource_id.h"

namespace loam {

// A number as the document wrote it: an integer stays an integer.
using SoundNumber = std::variant<std::int64_t, std::uint64_t, double>;

enum class SoundType : std::uint8_t { File, Event };

struct SoundEntry {
  ResourceId name;
  SoundNumber volume = 1.0;
  SoundNumber pitch = 1.0;
  std::uint32_t weight = 1;
  bool stream = false;
  bool preload = false;
  std::uint32_t attenuation_distance = 16;
  SoundType type = SoundType::File;

  friend bool operator==(const SoundEntry&, const SoundEntry&) = default;
};

struct SoundEvent {
  std::vector<SoundEntry> sounds;
  std::optional<std::string> subtitle;
};

using SoundEventMap = std::map<ResourceId, SoundEvent>;

namespace sounds {

// The asset index's "voxelmoor/sounds.json", then every layer's "assets/{ns}/sounds.json" merged over it;
// a faulty layer is reported on standard error and skipped.
Result<SoundEventMap> load_sound_events(const AssetIndex& index, const GameFolder& folder,
                                        const GameResources& resources);

// Merges one document into `map`, or fails and leaves it untouched.
Result<void> parse_sounds_json(SoundEventMap& map, std::string_view ns, std::span<const std::uint8_t> bytes);

// The Ogg Vorbis bytes of one sound: resource packs, then the client archive, then the asset index.
Result<Bytes> read_sound_file(const AssetIndex& index, const GameFolder& folder, const GameResources& resources,
                              const ResourceId& name);

}  // namespace sounds

}  // namespace loam
