/*
 * Chooses which sound file an event plays, in two walks over the event tree. resolve_sound_event
 * goes first, computing total weights from the playable files and recording them in two memos;
 * pick_weighted_sound then draws from those memos without touching files. Both must see the same
 * event map and weigh entries alike, or the draw would not match the totals. Bytes read during the
 * first walk wait in SoundFileStore for whoever loads the chosen file.
 */
#include "audio/sound_events.h"

#include <algorithm>
#include <limits>

namespace loam {

void SoundFileStore::keep(const ResourceId& file, Bytes bytes) {
  // Kept bytes never exceed the budget, so the subtraction cannot wrap, whereas adding the sizes
  // first could overflow.
  if (bytes.size() > budget_ - kept_bytes_) return;
  kept_bytes_ += bytes.size();
  files_.insert_or_assign(file, std::move(bytes));
}

std::optional<Bytes> SoundFileStore::take(const ResourceId& file) {
  auto found = files_.find(file);
  if (found == files_.end()) return std::nullopt;
  Bytes bytes = std::move(found->second);
  // The size comes from the local copy because the map's entry has already been moved from.
  kept_bytes_ -= bytes.size();
  files_.erase(found);
  return bytes;
}

namespace audio {

namespace {

// Held in 64 bits so that a sum of two values up to this limit can be compared with it without
// overflowing.
constexpr std::int64_t kMaxWeight = std::numeric_limits<std::int32_t>::max();

bool can_play(const ResourceId& file, SoundLookup lookup, SoundAvailabilityMemo& available) {
  if (auto known = available.find(file); known != available.end()) return known->second;
  // A decoded file needs no read, and so leaves no bytes in the store.
  bool playable = lookup.files.is_decoded(file);
  if (!playable) {
    // An absent or unreadable file only makes the entry unplayable; its error is not the play's.
    if (auto bytes = lookup.files.read_sound_file(file)) {
      playable = true;
      lookup.store.keep(file, std::move(*bytes));
    }
  }
  available.emplace(file, playable);
  return playable;
}

Result<std::int64_t> file_weight(const SoundEntry& entry, bool playable) {
  // Tested before the limit, so an oversized weight on an unplayable file is no error.
  if (!playable) return 0;
  if (entry.weight > kMaxWeight) return fail("sound weight is too large");
  return entry.weight;
}

}  // namespace

Result<std::int32_t> resolve_sound_event(const SoundEventMap& events, const ResourceId& event, SoundLookup lookup,
                                         SoundWeightMemo& weights, SoundAvailabilityMemo& available,
                                         std::vector<ResourceId>& path) {
  if (auto known = weights.find(event); known != weights.end()) return known->second;
  if (path.size() >= kMaxSoundEventDepth) return fail("sound event nesting is too deep");
  // An event enters the memo only once finished, so in a loop such as A, B, A the second A is
  // found here on the path [A, B].
  if (std::ranges::find(path, event) != path.end()) return fail("cyclic sound event reference");
  path.push_back(event);
  std::int64_t total = 0;
  if (auto found = events.find(event); found != events.end()) {
    for (const SoundEntry& entry : found->second.sounds) {
      std::int64_t weight = 0;
      if (entry.type == SoundType::Event) {
        // A nested event counts with its own total; the entry's weight field is not used.
        weight = LOAM_TRY(resolve_sound_event(events, entry.name, lookup, weights, available, path));
      } else {
        weight = LOAM_TRY(file_weight(entry, can_play(entry.name, lookup, available)));
      }
      total += weight;
      // Checked after each addition: two entries of 2,000,000,000 fail here instead of wrapping in
      // the 32-bit result.
      if (total > kMaxWeight) return fail("sound event weight overflow");
    }
  }
  // The failing returns above skip this, so after an error the path still holds unfinished events
  // and should not be reused.
  path.pop_back();
  weights.emplace(event, static_cast<std::int32_t>(total));
  return static_cast<std::int32_t>(total);
}

Result<std::optional<PickedSound>> pick_weighted_sound(const SoundEventMap& events, const ResourceId& event,
                                                       const SoundWeightMemo& weights,
                                                       const SoundAvailabilityMemo& available, Lcg48Random& random,
                                                       std::uint32_t depth) {
  if (depth >= kMaxSoundEventDepth) return fail("sound event nesting is too deep");
  const auto total_of = [&](const ResourceId& id) -> std::int32_t {
    auto found = weights.find(id);
    return found == weights.end() ? 0 : found->second;
  };
  const std::int32_t total = total_of(event);
  if (total <= 0) return std::nullopt;
  std::int64_t r = random.next_int(total);
  if (r < 0 || r >= total) return fail("sound random value out of range");
  auto found = events.find(event);
  if (found == events.end()) return fail("weighted sound event missing");
  for (const SoundEntry& entry : found->second.sounds) {
    std::int64_t weight = 0;
    if (entry.type == SoundType::Event) {
      weight = total_of(entry.name);
    } else {
      auto known = available.find(entry.name);
      weight = LOAM_TRY(file_weight(entry, known != available.end() && known->second));
    }
    // With weights 3, 0 and 5 and a draw of 3, r goes 0, 0, -5 and the third entry is chosen. An
    // entry of weight 0 can never turn r negative.
    r -= weight;
    if (r >= 0) continue;
    if (entry.type == SoundType::File) {
      return PickedSound{entry.name, {entry.volume}, {entry.pitch}, entry.attenuation_distance};
    }
    // The nested event makes a fresh draw over its own total instead of reusing what remains of r.
    auto inner = LOAM_TRY(pick_weighted_sound(events, entry.name, weights, available, random, depth + 1));
    if (!inner) return fail("selected empty nested sound event");
    // Appended after the inner pick returns, which puts the file's own factors first and the
    // outermost event's last.
    inner->volume_factors.push_back(entry.volume);
    inner->pitch_factors.push_back(entry.pitch);
    return inner;
  }
  return fail("weighted sound event had no matching entry");
}

}  // namespace audio

}  // namespace loam
