#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "audio/sound_events.h"
#include "core/error.h"
#include "core/random.h"
#include "core/shared.h"
#include "resources/asset_index.h"
#include "resources/game_resources.h"
#include "resources/resource_id.h"
#include "resources/sounds.h"

namespace loam {

// One category volume shared between the thread that sets it and the output callback: the bits of a
// 32-bit float behind plain atomic loads and stores. Reached through shared read-only handles, hence
// the mutable bits.
struct VolumeCell {
  mutable std::atomic<std::uint32_t> bits{std::bit_cast<std::uint32_t>(1.0f)};

  float load() const { return std::bit_cast<float>(bits.load()); }
  void store(float value) const { bits.store(std::bit_cast<std::uint32_t>(value)); }
};

// Samples of one sound file, shared by the cache and every voice playing it; never changed.
struct DecodedSound {
  std::vector<std::int16_t> samples;  // interleaved by channel
  std::uint64_t channels = 1;         // 1 or 2
  std::uint32_t sample_rate = 0;      // per channel

  std::uint64_t frames() const { return channels == 0 ? 0 : samples.size() / channels; }
};

struct SoundPosition {
  double x = 0;
  double y = 0;
  double z = 0;
};

struct VoicePosition {
  double x = 0;
  double y = 0;
  double z = 0;
  double range = 0;  // blocks at which the sound fades to silence
};

// One playing sound, owned by the output callback once handed over.
struct Voice {
  std::optional<VoicePosition> position;
  Shared<DecodedSound> sound;
  double play_position = 0;  // in frames of the sound
  double step = 1;           // frames of the sound per output frame
  std::optional<Shared<VolumeCell>> own_cell;
  float volume = 1;  // 0..1
  bool player = false;
};

// One selected resource pack as the menu lists it; the flag byte is the menu's and no concern of sound.
struct SelectedPack {
  std::filesystem::path path;
  std::uint8_t flag = 0;
};

// The game folder and packs a sound is looked up in.
struct ResourceContext {
  std::filesystem::path game_folder;
  std::vector<SelectedPack> packs;

  // Folder and pack paths equal component by component, in the same order; flags are not compared.
  bool same_sources(const ResourceContext& other) const;
};

// The decoded sounds of one resource set. Each file is decoded once while it stays cached; past the
// bound the least recently played sounds are dropped (voices keep their own handles), so a long session
// through many packs cannot grow it without end.
class DecodedSoundCache {
 public:
  static constexpr std::uint64_t kMaxSampleBytes = 256ull * 1024 * 1024;

  explicit DecodedSoundCache(std::uint64_t budget = kMaxSampleBytes) : budget_(budget) {}

  bool contains(const ResourceId& file) const { return entries_.contains(file); }
  // The cached sound, marked as just played; none when absent.
  std::optional<Shared<DecodedSound>> use(const ResourceId& file);
  // Adds a sound (marked as just played), first dropping the least recently played ones until it fits.
  void insert(const ResourceId& file, Shared<DecodedSound> sound);

  std::size_t size() const { return entries_.size(); }
  std::uint64_t sample_bytes() const { return sample_bytes_; }

 private:
  struct Entry {
    Shared<DecodedSound> sound;
    std::uint64_t last_played = 0;
  };
  void drop(std::map<ResourceId, Entry>::iterator entry);

  std::map<ResourceId, Entry> entries_;
  std::map<std::uint64_t, ResourceId> by_last_played_;
  std::uint64_t budget_;
  std::uint64_t clock_ = 0;
  std::uint64_t sample_bytes_ = 0;
};

// Everything the audio thread loads for one resource context: asset index, game resources with the
// packs, the merged sound events and the decoded sounds.
class SoundResources final : public SoundFileSource {
 public:
  static Result<SoundResources> load(const ResourceContext& context);
  SoundResources(ResourceContext context, AssetIndex index, GameResources resources, SoundEventMap events)
      : context_(std::move(context)),
        index_(std::move(index)),
        resources_(std::move(resources)),
        events_(std::move(events)) {}

  const ResourceContext& context() const { return context_; }
  const SoundEventMap& events() const { return events_; }
  DecodedSoundCache& cache() { return cache_; }
  const DecodedSoundCache& cache() const { return cache_; }

  bool is_decoded(const ResourceId& file) const override { return cache_.contains(file); }
  Result<Bytes> read_sound_file(const ResourceId& file) const override;

 private:
  ResourceContext context_;
  AssetIndex index_;
  GameResources resources_;
  SoundEventMap events_;
  DecodedSoundCache cache_;
};

namespace audio {

// One sound holds at most this many samples, all channels counted: 8,000,000 bytes.
inline constexpr std::size_t kMaxSoundSamples = 4'000'000;

// Decodes an Ogg Vorbis stream into interleaved 16-bit samples ending at the stream's final granule.
Result<DecodedSound> decode_sound(std::span<const std::uint8_t> bytes);

// The voice for one request of `event`, or none when the event has nothing playable.
Result<std::optional<Voice>> play_sound(SoundResources& resources, std::string_view event, float volume, float pitch,
                                        const std::optional<SoundPosition>& position, Lcg48Random& random,
                                        std::uint32_t output_rate);

// Keeps, in order, the voices that have frames left to play.
void retain_voices(std::vector<Voice>& voices);

}  // namespace audio

}  // namespace loam
