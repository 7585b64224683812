#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "core/error.h"
#include "core/random.h"
#include "resources/resource_id.h"
#include "resources/sounds.h"

namespace loam {

// Where resolution learns whether a sound file can be played: the decoded sounds already at hand, else
// the file's bytes from the packs, the client archive or the asset index.
class SoundFileSource {
 public:
  virtual ~SoundFileSource() = default;
  virtual bool is_decoded(const ResourceId& file) const = 0;
  virtual Result<Bytes> read_sound_file(const ResourceId& file) const = 0;
};

// The bytes read while checking which files of an event tree can be played, so that the chosen one is
// not read twice. An event with many large entries would otherwise hold all of them at once: bytes past
// the budget are dropped, and the chosen file is read again if its bytes were not kept.
class SoundFileStore {
 public:
  static constexpr std::size_t kMaxKeptBytes = 64 * 1024 * 1024;

  explicit SoundFileStore(std::size_t budget = kMaxKeptBytes) : budget_(budget) {}

  void keep(const ResourceId& file, Bytes bytes);
  // The kept bytes of `file`, moved out; none when they were never kept.
  std::optional<Bytes> take(const ResourceId& file);

  std::size_t kept_bytes() const { return kept_bytes_; }

 private:
  std::map<ResourceId, Bytes> files_;
  std::size_t budget_;
  std::size_t kept_bytes_ = 0;
};

// What resolution reads sound files through, for one play.
struct SoundLookup {
  const SoundFileSource& files;
  SoundFileStore& store;
};

// The total weight of each event met during one play, and whether each sound file can be played.
using SoundWeightMemo = std::map<ResourceId, std::int32_t>;
using SoundAvailabilityMemo = std::map<ResourceId, bool>;

// The result of a pick: the chosen file and the factors met on the way, innermost first.
struct PickedSound {
  ResourceId file;
  std::vector<SoundNumber> volume_factors;
  std::vector<SoundNumber> pitch_factors;
  std::uint32_t attenuation_distance = 16;
  friend bool operator==(const PickedSound&, const PickedSound&) = default;
};

namespace audio {

// Events nest at most this deep, which also bounds the recursion of both walks.
inline constexpr std::size_t kMaxSoundEventDepth = 64;

// The weight of `event` counting only the files that can be played; an event missing from the map
// weighs 0. Fills both memos; `path` holds the events being resolved, outermost first.
Result<std::int32_t> resolve_sound_event(const SoundEventMap& events, const ResourceId& event, SoundLookup lookup,
                                         SoundWeightMemo& weights, SoundAvailabilityMemo& available,
                                         std::vector<ResourceId>& path);

// One file of `event`, drawn by weight from the memos that `resolve_sound_event` filled for it; none
// when the event weighs 0.
Result<std::optional<PickedSound>> pick_weighted_sound(const SoundEventMap& events, const ResourceId& event,
                                                       const SoundWeightMemo& weights,
                                                       const SoundAvailabilityMemo& available, Lcg48Random& random,
                                                       std::uint32_t depth);

}  // namespace audio

}  // namespace loam
