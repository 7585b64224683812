#pragma once

// How the back ends keep the staging memory that no queue write holds any more: for the next writes,
// or given back.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace loam::gpu::backend {

using StagingClock = std::chrono::steady_clock;

// Idle staging up to this many bytes is always kept: what the writes of ordinary frames take.
inline constexpr std::uint64_t kKeptIdleStagingBytes = std::uint64_t{64} << 20;
// Idle staging beyond it is kept this long. A burst of writes over many frames (a world opening, a
// view filling in) then reuses memory whose pages are already in, where freeing it at every frame had
// the next frame fault fresh memory in; once the burst is over, the excess goes.
inline constexpr std::chrono::milliseconds kIdleStagingHold{2000};

// `idle` holds the chunks no write holds, in the order they became idle, each with its `size` and the
// `idle_since` of that moment. The latest up to `kept` bytes stay; each chunk beyond them goes once it
// has been idle for `hold`, `give_back` called on it before it leaves the list.
template <typename Chunk, typename GiveBack>
void trim_idle_staging(std::vector<Chunk>& idle, StagingClock::time_point now, GiveBack&& give_back,
                       std::uint64_t kept = kKeptIdleStagingBytes, StagingClock::duration hold = kIdleStagingHold) {
  std::uint64_t newer = 0;
  // From the latest back, so the chunks the next writes take first are the ones kept.
  const auto stays = std::remove_if(idle.rbegin(), idle.rend(), [&](Chunk& c) {
    newer += c.size;
    if (newer <= kept || now - c.idle_since < hold) return false;
    give_back(c);
    return true;
  });
  idle.erase(idle.begin(), stays.base());
}

// The latest idle chunk of at least `size` bytes, or `idle.end()`: taking the latest first keeps the
// same few chunks in use under a steady load and lets the rest age out.
template <typename Chunk>
typename std::vector<Chunk>::iterator latest_idle_fitting(std::vector<Chunk>& idle, std::uint64_t size) {
  const auto fits = std::find_if(idle.rbegin(), idle.rend(), [&](const Chunk& c) { return c.size >= size; });
  return fits == idle.rend() ? idle.end() : std::prev(fits.base());
}

}  // namespace loam::gpu::backend
